/*
 * Turns engine result codes into the user-facing error kinds and builds the Chinese messages shown
 * for them: fileFault for failures on a whole file, statementFailed for a single statement. Both
 * choose their wording by Kind, so kindOfEngineCode decides which advice the user sees.
 */
#include "db/DbError.h"

#include <QDir>

#include <sqlite3.h>

namespace qv {

DbError::Kind DbError::kindOfEngineCode(int code)
{
    // Masking with 0xff reduces an extended result code to its primary code, e.g.
    // SQLITE_IOERR_READ (266) & 0xff gives 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return Kind::ReadWrite;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Kind::Damaged;
    // Any other code lands here, including the 0 that statementFailed takes by default.
    default:
        return Kind::Other;
    }
}

QString DbError::fileFault(Kind kind, const QString &file, const QString &engineText)
{
    // The path is shown with the platform's own separators.
    const QString shown = QDir::toNativeSeparators(file);
    switch (kind) {
    case Kind::DiskFull:
        return QStringLiteral("磁盘空间不足，无法使用数据库文件 %1（%2）。\n"
                              "请腾出磁盘空间后再试；文件本身没有损坏。")
            .arg(shown, engineText);
    case Kind::ReadWrite:
        return QStringLiteral("无法读写数据库文件 %1（%2）。\n"
                              "请检查文件的权限和所在的磁盘，然后再试；文件本身未必有问题。")
            .arg(shown, engineText);
    case Kind::Busy:
        return QStringLiteral("数据库文件 %1 正在被其他程序使用（%2），请稍后再试。").arg(shown, engineText);
    case Kind::Damaged:
        return QStringLiteral("数据库文件 %1 已损坏或不是本系统的数据文件（%2）。\n"
                              "请从备份恢复这个文件，或把它移走后重新启动程序。")
            .arg(shown, engineText);
    // Other breaks out to the plain message after the switch.
    case Kind::Other:
        break;
    }
    return QStringLiteral("无法打开数据库文件 %1：%2").arg(shown, engineText);
}

DbError DbError::statementFailed(const QString &why, const QString &sql, int engineCode)
{
    const Kind kind = kindOfEngineCode(engineCode);
    QString lead;
    switch (kind) {
    case Kind::DiskFull:
        lead = QStringLiteral("磁盘空间不足，操作没有完成：");
        break;
    case Kind::ReadWrite:
        lead = QStringLiteral("无法读写数据库文件，操作没有完成：");
        break;
    case Kind::Busy:
        lead = QStringLiteral("数据库正在被其他程序使用，操作没有完成，请稍后再试：");
        break;
    default:
        lead = QStringLiteral("数据库操作失败：");
        break;
    }
    // The statement is collapsed to single spaces and cut to its first 200 characters, so only its
    // start appears; the kind stays on the error for callers to test.
    return DbError(lead + QStringLiteral("%1\n（%2）").arg(why, sql.simplified().left(200)), kind);
}

} // namespace qv
