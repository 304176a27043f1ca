#include "sets/Backup.h"

#include "changelog/ChangeLog.h"

#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/AppContext.h"
#include "session/Logon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qv::backup {

namespace {

const QString kDone = QStringLiteral("备份完成！");
const QString kRestored = QStringLiteral("恢复完成！");

// A failure that ends the operation with its message; everything written so far is removed.
struct Failure {
    QString message;
};

QByteArray nativePath(const QString &path) { return QFile::encodeName(QFileInfo(path).absoluteFilePath()); }

// One plain SQLite handle, closed when it leaves scope.
class RawDb {
public:
    RawDb() = default;
    ~RawDb() { close(); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    bool open(const QString &path, int flags)
    {
        close();
        const int rc = sqlite3_open_v2(nativePath(path).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);
        // The checks read every page; mapped reads save a copy per page.
        if (rc == SQLITE_OK)
            exec("PRAGMA mmap_size=1073741824");
        return rc == SQLITE_OK;
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    sqlite3 *handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }

    // Runs a statement; false on an engine error.
    bool exec(const char *sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of every row as text (one text argument bound, if given); false on an error.
    bool column(const char *sql, QStringList &out, const QString &arg = QString())
    {
        out.clear();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return false;
        QByteArray bound;
        if (!arg.isNull()) {
            bound = arg.toUtf8();
            sqlite3_bind_text(stmt, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3 *m_db = nullptr;
};

sqlite3 *handleOf(SqlConnection &connection)
{
    try {
        return connection.handle();
    } catch (const DbError &e) {
        throw Failure{e.message()};
    }
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Write bits count as well as access(): a file or folder marked read-only is honoured even for
// a user (root) the system would let write it.
bool isWritable(const QFileInfo &info)
{
    return info.isWritable() && (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

// Maps [0,1] of one phase into [from,to] of the whole operation.
Progress phase(const Progress &progress, double from, double to)
{
    return [progress, from, to](double f) {
        if (progress)
            progress(from + (to - from) * f);
    };
}

// Copies the main database of `source` into a new file under a temporary name in `folder`,
// from one read snapshot of the source, then checks the copy: a backup in full (integrity_check);
// a copy of a file that has just passed that check, or of the open books, by its structure
// (quick_check), which keeps a restore of large books within a couple of seconds. Returns the
// temporary file.
enum class Check { Full, Structure };
QString writeCheckedCopy(sqlite3 *source, const QString &folder, const Progress &progress, Check check)
{
    const QString temp = QDir(folder).absoluteFilePath(
        QStringLiteral(".qv-%1.part").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    try {
        RawDb target;
        if (!target.open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            throw Failure{QStringLiteral("无法在 %1 写入文件：%2").arg(QDir::toNativeSeparators(folder), target.error())};
        // One read transaction on the source for the whole copy: the copy is the books as of its
        // start, and writers (in the write-ahead log) go on meanwhile without restarting it.
        const bool ownSnapshot = sqlite3_get_autocommit(source) != 0;
        if (ownSnapshot && (sqlite3_exec(source, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
                            || sqlite3_exec(source, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
                                   != SQLITE_OK)) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(source));
            if (!sqlite3_get_autocommit(source))
                sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
            throw Failure{QStringLiteral("无法读取数据库：%1").arg(why)};
        }
        sqlite3_backup *copy = sqlite3_backup_init(target.handle(), "main", source, "main");
        int rc = copy ? SQLITE_OK : SQLITE_ERROR;
        int waits = 0;
        while (copy && (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)) {
            rc = sqlite3_backup_step(copy, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (++waits > 250)
                    break;
                sqlite3_sleep(20);
                continue;
            }
            const int total = sqlite3_backup_pagecount(copy);
            if (progress && total > 0)
                progress(0.9 * double(total - sqlite3_backup_remaining(copy)) / total);
        }
        const QString why = target.error();
        if (copy)
            sqlite3_backup_finish(copy);
        if (ownSnapshot)
            sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_DONE)
            throw Failure{QStringLiteral("复制数据库失败：%1").arg(
                rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? QStringLiteral("数据库正忙，请稍后再试") : why)};
        // A copy of books kept in the write-ahead log is switched back to one self-contained file.
        QStringList answer;
        if (!target.exec("PRAGMA journal_mode=DELETE")
            || !target.column(check == Check::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check", answer)
            || answer != QStringList{QStringLiteral("ok")})
            throw Failure{QStringLiteral("复制的文件没有通过检查：%1").arg(
                answer.isEmpty() ? target.error() : answer.join(QLatin1Char(' ')).left(200))};
        target.close();
        if (progress)
            progress(1.0);
        return temp;
    } catch (...) {
        removeDatabaseFile(temp);
        throw;
    }
}

// Moves the checked temporary file to `path` without ever replacing a file there: false when
// `path` exists.
bool placeWithoutReplacing(const QString &temp, const QString &path)
{
    const QByteArray from = nativePath(temp);
    const QByteArray to = nativePath(path);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // File systems without the no-replace rename: a hard link fails on an existing name too.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Neither (a FAT stick): check, then rename.
    if (QFileInfo::exists(path))
        return false;
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    throw Failure{QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path),
                                                          QString::fromLocal8Bit(strerror(errno)))};
}

// Places the copy under `baseName` + ".DAT", or the first free "_2", "_3", ... variant.
QString placeUnique(const QString &temp, const QString &folder, const QString &baseName)
{
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? baseName + QStringLiteral(".DAT")
                                    : QStringLiteral("%1_%2.DAT").arg(baseName).arg(n);
        const QString path = QDir(folder).absoluteFilePath(name);
        if (placeWithoutReplacing(temp, path)) {
            syncFolder(folder);
            return path;
        }
    }
    throw Failure{QStringLiteral("备份位置 %1 中同名文件太多。").arg(QDir::toNativeSeparators(folder))};
}

QString stampOf(const QDateTime &when) { return when.toString(QStringLiteral("yy_MM_dd_hh_mm_ss")); }

QString checkFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return QStringLiteral("备份路径必须填写！");
    const QFileInfo info(folder.trimmed());
    if (!info.exists() || !info.isDir())
        return QStringLiteral("备份位置 %1 不存在，请重新选择。").arg(QDir::toNativeSeparators(folder.trimmed()));
    if (!isWritable(info))
        return QStringLiteral("备份位置 %1 不能写入（只读），请重新选择。")
            .arg(QDir::toNativeSeparators(folder.trimmed()));
    return QString();
}

// Copies the books open on `source` into `folder` as a backup named after `setName`.
QString writeBackup(sqlite3 *source, const QString &folder, const QString &setName, const QDateTime &when,
                    const Progress &progress)
{
    const QString temp = writeCheckedCopy(source, folder, progress, Check::Full);
    try {
        return placeUnique(temp, folder, backupFileName(setName, when).chopped(4));
    } catch (...) {
        removeDatabaseFile(temp);
        throw;
    }
}

BackupResult backupFromFile(const QString &path, const QString &folder, const QString &setName,
                            const QDateTime &when, const Progress &progress)
{
    RawDb source;
    if (!QFileInfo::exists(path) || !source.open(path, SQLITE_OPEN_READONLY))
        throw Failure{QStringLiteral("找不到帐套数据库文件 %1。").arg(QDir::toNativeSeparators(path))};
    return {Outcome::success(kDone), writeBackup(source.handle(), folder, setName, when, progress)};
}

bool hasLiveLog(const QString &path)
{
    const QFileInfo wal(path + QStringLiteral("-wal"));
    return wal.exists() && wal.size() > 0;
}

// The restore records itself in the books it brings back, before they take the set's place:
// restored books always carry the row, and books that were not restored never do.
void recordRestore(const QString &copyFile, const QString &operatorName, const QString &chosen, const QString &kept)
{
    SqlConnection copy(QStringLiteral("qv_restore_log_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    copy.open(copyFile);
    Transaction tx(copy, Transaction::Immediate);
    changelog::record(copy, operatorName, changelog::Kind::BooksRestored, QFileInfo(chosen).fileName(),
                      kept.isEmpty() ? QString()
                                     : QStringLiteral("恢复前的帐套保存为 %1").arg(QFileInfo(kept).fileName()));
    tx.commit();
    copy.close();
}

RestoreResult restoreInto(DataModule &dm, const QString &dbName, const QString &file, bool isOpen,
                          const QString &operatorName, const Progress &progress)
{
    if (file.trimmed().isEmpty())
        return {Outcome::refuse(QStringLiteral("恢复路径必须填写！")), QString()};
    if (!datahome::isSafeDbName(dbName))
        return {Outcome::refuse(QStringLiteral("帐套数据库文件名“%1”无效。").arg(dbName)), QString()};
    const QString chosen = QFileInfo(file.trimmed()).absoluteFilePath();
    const QString target = QFileInfo(datahome::accountSetPath(dm.home(), dbName)).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    if (QFileInfo(chosen).canonicalFilePath() == QFileInfo(target).canonicalFilePath()
        && QFileInfo::exists(target))
        return {Outcome::refuse(QStringLiteral("所选文件就是该帐套自己的数据库文件，不能用它恢复。")), QString()};

    const Outcome check = checkBackupFile(chosen);
    if (!check.ok)
        return {check, QString()};
    const Progress report = phase(progress, 0.0, 0.1);
    report(1.0);

    const bool targetExists = QFileInfo::exists(target);
    if (!isWritable(QFileInfo(folder)))
        return {Outcome::refuse(QStringLiteral("帐套所在的文件夹 %1 不能写入（只读），不能恢复。")
                                    .arg(QDir::toNativeSeparators(folder))),
                QString()};
    if (targetExists && !isWritable(QFileInfo(target)))
        return {Outcome::refuse(QStringLiteral("帐套文件 %1 是只读的，不能恢复。").arg(QDir::toNativeSeparators(target))),
                QString()};
    if (isOpen && dm.account().transactionDepth() > 0)
        return {Outcome::refuse(QStringLiteral("帐套正在写入数据，请稍后再恢复。")), QString()};

    // The replaced books are kept beside them, so a wrong restore can be undone.
    QString kept;
    if (targetExists) {
        const QString keptBase = QFileInfo(dbName).completeBaseName() + QStringLiteral("_恢复前")
                                 + stampOf(QDateTime::currentDateTime());
        auto keep = [&](sqlite3 *books) {
            const QString temp = writeCheckedCopy(books, folder, phase(progress, 0.1, 0.45), Check::Structure);
            try {
                kept = placeUnique(temp, folder, keptBase);
            } catch (...) {
                removeDatabaseFile(temp);
                throw;
            }
        };
        if (isOpen) {
            keep(handleOf(dm.account()));
        } else {
            // A normal connection, not a read-only one: its close writes back and removes a
            // log left beside the file, which must not meet the new file.
            SqlConnection current(QStringLiteral("qv_restore_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
            current.open(target);
            keep(handleOf(current));
        }
    }

    // The books were not replaced: their kept copy would only be clutter beside them.
    const auto notReplaced = [&](const QString &message) {
        if (!kept.isEmpty())
            QFile::remove(kept);
        return RestoreResult{Outcome::refuse(message), QString()};
    };
    QString temp;
    try {
        RawDb source;
        if (!source.open(chosen, SQLITE_OPEN_READONLY))
            throw Failure{QStringLiteral("无法打开所选文件：%1").arg(source.error())};
        temp = writeCheckedCopy(source.handle(), folder, phase(progress, 0.45, 0.95), Check::Structure);
    } catch (const Failure &f) {
        return notReplaced(f.message);
    }
    try {
        recordRestore(temp, operatorName, chosen, kept);
    } catch (const DbError &e) {
        removeDatabaseFile(temp);
        return notReplaced(e.message());
    }

    if (isOpen)
        dm.closeAccountDb();
    if (hasLiveLog(target)) {
        removeDatabaseFile(temp);
        if (isOpen)
            dm.openAccountDb(dbName);
        return notReplaced(QStringLiteral("帐套正被其他程序使用，请先关闭使用它的程序再恢复。"));
    }
    QFile::remove(target + QStringLiteral("-shm"));
    if (::rename(nativePath(temp).constData(), nativePath(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        removeDatabaseFile(temp);
        if (isOpen)
            dm.openAccountDb(dbName);
        return notReplaced(QStringLiteral("无法替换帐套文件 %1：%2").arg(QDir::toNativeSeparators(target), why));
    }
    syncFolder(folder);
    if (isOpen)
        dm.openAccountDb(dbName);
    if (progress)
        progress(1.0);
    return {Outcome::success(kRestored), kept};
}

} // namespace

QString backupFileName(const QString &setName, const QDateTime &when)
{
    QString name = setName.trimmed();
    for (QChar &c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name + stampOf(when) + QStringLiteral(".DAT");
}

SetNames setNames(DataModule &dm, const QString &dbName)
{
    CatalogScope scope(dm);
    QSqlQuery q = dm.catalog().openSelect(QStringLiteral("select zt_name,dw_name from zw_ztxx where zt_dbname=?"),
                                          {dbName});
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

QString defaultBackupFolder(const QString &home) { return QDir(home).absoluteFilePath(QStringLiteral("backup")); }

BackupResult backupSet(DataModule &dm, const QString &dbName, const QString &folder, const Progress &progress,
                       const QDateTime &when)
{
    const QString problem = checkFolder(folder);
    if (!problem.isEmpty())
        return {Outcome::refuse(problem), QString()};
    if (!datahome::isSafeDbName(dbName))
        return {Outcome::refuse(QStringLiteral("帐套数据库文件名“%1”无效。").arg(dbName)), QString()};
    try {
        QString setName = setNames(dm, dbName).name;
        if (setName.trimmed().isEmpty())
            setName = QFileInfo(dbName).completeBaseName();
        if (dm.accountDbName() == dbName && dm.account().isOpen())
            return {Outcome::success(kDone),
                    writeBackup(handleOf(dm.account()), folder.trimmed(), setName, when, progress)};
        return backupFromFile(datahome::accountSetPath(dm.home(), dbName), folder.trimmed(), setName, when, progress);
    } catch (const Failure &f) {
        return {Outcome::refuse(f.message), QString()};
    } catch (const DbError &e) {
        return {Outcome::refuse(e.message()), QString()};
    }
}

BackupResult backupOpenSet(const AppContext &ctx, const QString &folder, const Progress &progress,
                           const QDateTime &when)
{
    return backupSet(ctx.dm(), ctx.dm().accountDbName(), folder, progress, when);
}

Outcome checkBackupFile(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists() || !info.isFile())
        return Outcome::refuse(QStringLiteral("找不到文件 %1。").arg(shown));
    const QString notDatabase = QStringLiteral("所选文件 %1 不是数据库文件，不能用来恢复帐套。").arg(shown);
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return Outcome::refuse(QStringLiteral("无法读取文件 %1。").arg(shown));
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return Outcome::refuse(notDatabase);
    }
    const QString damaged = QStringLiteral("所选备份文件 %1 已损坏（没有通过数据库完整性检查），不能用来恢复帐套。").arg(shown);
    RawDb db;
    if (!db.open(path, SQLITE_OPEN_READONLY))
        return Outcome::refuse(damaged);
    QStringList tables;
    if (!db.column("SELECT name FROM sqlite_master WHERE type='table'", tables))
        return Outcome::refuse(damaged);
    QStringList answer;
    if (!db.column("PRAGMA integrity_check", answer) || answer != QStringList{QStringLiteral("ok")})
        return Outcome::refuse(damaged);
    for (const char *needed : {"zw_kmzh", "zw_pz", "zw_user"})
        if (!tables.contains(QLatin1String(needed)))
            return Outcome::refuse(
                QStringLiteral("所选文件 %1 不是本系统的帐套备份（缺少帐套数据表），不能用来恢复帐套。").arg(shown));
    QStringList version;
    if (!db.column("PRAGMA user_version", version) || version.value(0).toInt() > kKnownLayoutVersion)
        return Outcome::refuse(
            QStringLiteral("所选备份 %1 由较新版本的程序写成，本程序不能读取它的数据结构，不能用来恢复帐套。").arg(shown));
    return Outcome::success();
}

RestoreResult restoreOpenSet(const AppContext &ctx, const QString &file, const Progress &progress)
{
    DataModule &dm = ctx.dm();
    const QString dbName = dm.accountDbName();
    if (dbName.isEmpty())
        return {Outcome::refuse(QStringLiteral("没有打开的帐套。")), QString()};
    RestoreResult result;
    try {
        result = restoreInto(dm, dbName, file, true, ctx.session().operatorName, progress);
    } catch (const Failure &f) {
        result = {Outcome::refuse(f.message), QString()};
    } catch (const DbError &e) {
        result = {Outcome::refuse(e.message()), QString()};
    }
    if (!dm.account().isOpen())
        dm.openAccountDb(dbName);
    if (result.outcome.ok) {
        SessionState &s = ctx.session();
        logon::loadAccountSetInfo(dm, s);
        schemaupgrade::upgradeFully(dm.account(), s.codeLevels());
    }
    return result;
}

RestoreResult restoreSet(DataModule &dm, const QString &dbName, const QString &file, const QString &operatorName,
                         const Progress &progress)
{
    if (dm.accountDbName() == dbName && dm.account().isOpen())
        return {Outcome::refuse(QStringLiteral("该帐套为当前正在使用帐套，请在软件“系统维护”窗口，\n\n"
                                               "打开“备份恢复数据”窗口进行恢复操作！")),
                QString()};
    try {
        return restoreInto(dm, dbName, file, false, operatorName, progress);
    } catch (const Failure &f) {
        return {Outcome::refuse(f.message), QString()};
    } catch (const DbError &e) {
        return {Outcome::refuse(e.message()), QString()};
    }
}

} // namespace qv::backup
