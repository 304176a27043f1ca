#include "sets/Backup.h"

#include "changelog/ChangeLog.h"

#include "common/CodeLevels.h"
#include "common/PlainFile.h"
#include "db/BooksLock.h"
#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/DatabaseCopy.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SchemaUpgrade.h"
#include "db/ServerLocation.h"
#include "db/ServerSession.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/AppContext.h"
#include "session/Logon.h"
#include "session/Rights.h"
#include "sets/AccountSets.h"
#include "sets/BooksCopy.h"
#include "sets/SetMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QSet>
#include <QUuid>

#include <algorithm>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::backup {

namespace {

const QString kDone = QStringLiteral("备份完成！");
const QString kRestored = QStringLiteral("恢复完成！");

// A failure that ends the operation with its message; everything written so far is removed.
struct Failure {
    QString message;
};

// Copies being written: dbcopy::partialCopyName(). The books kept by a restore between the
// swap and their final name: ".qv-kept-<inode of the books they were>-<books file>".
const QString kKeptPrefix = QStringLiteral(".qv-kept-");
const QString kKeptMark = QStringLiteral("_恢复前");

// The descriptors holding the "being written" mark of this program's partial files.
struct PartHold {
    static QHash<QString, int> &held()
    {
        static QHash<QString, int> fds;
        return fds;
    }
    static void add(const QString &path, int fd) { held().insert(path, fd); }
    static void drop(const QString &path)
    {
        const auto it = held().constFind(path);
        if (it == held().cend())
            return;
        ::close(it.value());
        held().erase(it);
    }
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
    PartHold::drop(path);
}

// Why a copy could not be written, by the engine's result code: a full disk and a failing
// device or folder are named as such.
QString copyFailure(int code, const QString &folder)
{
    const QString engine = QString::fromUtf8(sqlite3_errstr(code));
    const QString shown = QDir::toNativeSeparators(folder);
    switch (DbError::kindOfEngineCode(code)) {
    case DbError::Kind::DiskFull:
        return QStringLiteral("复制数据库失败：%1 所在的磁盘空间不足（%2）。请腾出空间或换一个位置后再试。").arg(shown, engine);
    case DbError::Kind::ReadWrite:
        return QStringLiteral("复制数据库失败：无法读写 %1 或帐套文件（%2）。请检查磁盘和文件权限后再试。").arg(shown, engine);
    case DbError::Kind::Busy:
        return QStringLiteral("复制数据库失败：数据库正忙，请稍后再试。");
    case DbError::Kind::Damaged:
        return QStringLiteral("复制数据库失败：帐套文件没有通过检查（%1）。").arg(engine);
    case DbError::Kind::Other:
        break;
    }
    return QStringLiteral("复制数据库失败：%1").arg(engine);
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
    const QString temp = QDir(folder).absoluteFilePath(dbcopy::partialCopyName());
    try {
        // The partial file is marked as being written for as long as this program lives: a
        // sweep removes only partial files whose writer is gone.
        const int held = ::open(nativePath(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (held < 0)
            throw Failure{QStringLiteral("无法在 %1 写入文件：%2")
                              .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(strerror(errno)))};
        ::flock(held, LOCK_EX);
        PartHold::add(temp, held);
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
        if (copy)
            sqlite3_backup_finish(copy);
        if (ownSnapshot)
            sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_DONE)
            throw Failure{copyFailure(rc, folder)};
        // A copy of books kept in the write-ahead log is switched back to one self-contained file.
        QStringList answer;
        if (!target.exec("PRAGMA journal_mode=DELETE"))
            throw Failure{copyFailure(sqlite3_extended_errcode(target.handle()), folder)};
        if (!target.column(check == Check::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check", answer)
            || answer != QStringList{QStringLiteral("ok")}) {
            const int code = sqlite3_extended_errcode(target.handle());
            if (answer.isEmpty() && DbError::kindOfEngineCode(code) != DbError::Kind::Damaged
                && DbError::kindOfEngineCode(code) != DbError::Kind::Other)
                throw Failure{copyFailure(code, folder)};
            throw Failure{QStringLiteral("复制的文件没有通过检查：%1").arg(
                answer.isEmpty() ? target.error() : answer.join(QLatin1Char(' ')).left(200))};
        }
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
            PartHold::drop(temp);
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
void recordRestore(SqlConnection &copy, const QString &operatorName, const QString &chosen, const QString &kept)
{
    Transaction tx(copy, Transaction::Immediate);
    changelog::record(copy, operatorName, changelog::Kind::BooksRestored, QFileInfo(chosen).fileName(),
                      kept.isEmpty() ? QString()
                                     : QStringLiteral("恢复前的帐套保存为 %1").arg(QFileInfo(kept).fileName()));
    tx.commit();
}

// Every table this release reads, with every column, in the books open on `db`; the refusal
// names what is missing.
QString missingLayout(SqlConnection &db)
{
    QStringList missing;
    for (const QString &name : schema::fullCreationOrder()) {
        if (!db.tableExists(name)) {
            missing << name;
            continue;
        }
        QSet<QString> present;
        QSqlQuery q = db.openSelect(QStringLiteral("PRAGMA table_info(") + name + QLatin1Char(')'));
        while (q.next())
            present << q.value(1).toString().toLower();
        for (const schema::Column &c : schema::table(name).columns)
            if (!present.contains(c.name.toLower()))
                missing << name + QLatin1Char('.') + c.name;
    }
    return missing.mid(0, 6).join(QStringLiteral("、")) + (missing.size() > 6 ? QStringLiteral(" 等") : QString());
}

// Brings the copy of the chosen file to the current layout and checks it as this release will
// read it; then records the restore in it. The copy is left one self-contained file.
void prepareCopy(const QString &temp, const QString &chosen, const CodeLevels &levels, const QString &operatorName,
                 const QString &keptName)
{
    const QString shown = QDir::toNativeSeparators(chosen);
    SqlConnection copy(QStringLiteral("qv_restore_copy_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    try {
        copy.open(temp);
        schemaupgrade::upgradeFully(copy, levels);
    } catch (const DbError &e) {
        copy.close();
        if (e.kind() == DbError::Kind::DiskFull || e.kind() == DbError::Kind::ReadWrite)
            throw Failure{e.message()};
        throw Failure{QStringLiteral("所选备份 %1 不能升级到本程序的数据结构（%2），不能用来恢复帐套。")
                          .arg(shown, e.message().section(QLatin1Char('\n'), 0, 0))};
    }
    const QString missing = missingLayout(copy);
    if (!missing.isEmpty()) {
        copy.close();
        throw Failure{QStringLiteral("所选备份 %1 缺少本系统需要的数据表或字段（%2），不能用来恢复帐套。").arg(shown, missing)};
    }
    if (copy.lookupValue(QStringLiteral("PRAGMA integrity_check")) != QLatin1String("ok")) {
        copy.close();
        throw Failure{QStringLiteral("所选备份 %1 升级后没有通过数据库完整性检查，不能用来恢复帐套。").arg(shown)};
    }
    recordRestore(copy, operatorName, chosen, keptName);
    copy.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
    copy.close();
}

QString keptBaseName(const QString &dbName)
{
    return QFileInfo(dbName).completeBaseName() + kKeptMark + stampOf(QDateTime::currentDateTime());
}

// The first free name for the kept books.
QString freeKeptName(const QString &folder, const QString &base)
{
    for (int n = 1; n < 1000; ++n) {
        const QString path = QDir(folder).absoluteFilePath(
            n == 1 ? base + QStringLiteral(".DAT") : QStringLiteral("%1_%2.DAT").arg(base).arg(n));
        if (!QFileInfo::exists(path))
            return path;
    }
    throw Failure{QStringLiteral("帐套文件夹中同名的恢复前副本太多。")};
}

quint64 inodeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(nativePath(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Writes the books at `target` back and removes their log: closes a connection of our own,
// which (as the last one) leaves the file self-contained.
void settleBooks(const QString &target)
{
    SqlConnection settle(QStringLiteral("qv_restore_settle_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    settle.open(target);
    settle.close();
}

// Keeps the books at `target` under the in-between name (a second name of the same file, or a
// checked copy where the file system has no such names). Until the swap it names the same
// file as the books, and a sweep after a crash can tell the two cases apart by that.
QString keepInBetween(const QString &target, const QString &folder, const QString &dbName)
{
    const QString kept = QDir(folder).absoluteFilePath(
        QStringLiteral("%1%2-%3").arg(kKeptPrefix).arg(inodeOf(target)).arg(dbName));
    QFile::remove(kept);
    if (::link(nativePath(target).constData(), nativePath(kept).constData()) == 0)
        return kept;
    RawDb books;
    if (!books.open(target, SQLITE_OPEN_READONLY))
        throw Failure{QStringLiteral("无法读取帐套文件：%1").arg(books.error())};
    const QString temp = writeCheckedCopy(books.handle(), folder, {}, Check::Structure);
    if (::rename(nativePath(temp).constData(), nativePath(kept).constData()) != 0) {
        removeDatabaseFile(temp);
        throw Failure{QStringLiteral("无法保存恢复前的帐套：%1").arg(QString::fromLocal8Bit(strerror(errno)))};
    }
    PartHold::drop(temp);
    return kept;
}

// Restores a server set: the chosen file is checked, copied and brought to this release's
// layout in the data folder as for a file set; the books on the server are kept as a books
// file there (a kept copy); then, while no other program has the set open, every table of the
// set is replaced by the copy's in one server transaction.
RestoreResult restoreIntoServer(DataModule &dm, const QString &dbName, const QString &chosen,
                                const QString &operatorName, const CodeLevels &levels, const Progress &progress)
{
    const ServerLocation location = serverlocation::parse(dbName);
    const QString folder = datahome::dataDir(dm.home());
    const Outcome check = checkBackupFile(chosen);
    if (!check.ok)
        return {check, QString()};
    sweepLeftovers(folder);
    const QString keptName = freeKeptName(folder, location.schema + kKeptMark + stampOf(QDateTime::currentDateTime()));
    QString temp;
    const auto cleanUp = [&] {
        if (!temp.isEmpty())
            removeDatabaseFile(temp);
    };
    try {
        {
            RawDb source;
            if (!source.open(chosen, SQLITE_OPEN_READONLY))
                throw Failure{QStringLiteral("无法打开所选文件：%1").arg(source.error())};
            temp = writeCheckedCopy(source.handle(), folder, phase(progress, 0.1, 0.5), Check::Structure);
        }
        prepareCopy(temp, chosen, levels, operatorName, keptName);
        SqlConnection target(QStringLiteral("qv_restore_server_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
        target.openServer(location);
        if (server::otherDesksOpen(target)) {
            cleanUp();
            return {Outcome::refuse(QStringLiteral("该帐套正在被其他程序使用，请先退出后再恢复！")), QString()};
        }
        setmove::writeServerSetToFile(dm, dbName, keptName);
        SqlConnection copy(QStringLiteral("qv_restore_copy_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
        copy.open(temp);
        Transaction tx(target, Transaction::Immediate);
        bookscopy::copyBooks(copy, target);
        tx.commit();
    } catch (const Failure &f) {
        cleanUp();
        return {Outcome::refuse(f.message), QString()};
    } catch (const DbError &e) {
        cleanUp();
        return {Outcome::refuse(e.message()), QString()};
    }
    cleanUp();
    if (progress)
        progress(1.0);
    return {Outcome::success(QStringLiteral("恢复完成！")), keptName};
}

RestoreResult restoreInto(DataModule &dm, const QString &dbName, const QString &file, bool isOpen,
                          const QString &operatorName, const CodeLevels &levels, const Progress &progress)
{
    if (file.trimmed().isEmpty())
        return {Outcome::refuse(QStringLiteral("恢复路径必须填写！")), QString()};
    if (serverlocation::isServerUrl(dbName)) {
        if (isOpen)
            dm.closeAccountDb();
        return restoreIntoServer(dm, dbName, QFileInfo(file.trimmed()).absoluteFilePath(), operatorName, levels,
                                 progress);
    }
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

    if (!isWritable(QFileInfo(folder)))
        return {Outcome::refuse(QStringLiteral("帐套所在的文件夹 %1 不能写入（只读），不能恢复。")
                                    .arg(QDir::toNativeSeparators(folder))),
                QString()};
    if (QFileInfo::exists(target) && !isWritable(QFileInfo(target)))
        return {Outcome::refuse(QStringLiteral("帐套文件 %1 是只读的，不能恢复。").arg(QDir::toNativeSeparators(target))),
                QString()};
    if (isOpen && dm.account().transactionDepth() > 0)
        return {Outcome::refuse(QStringLiteral("帐套正在写入数据，请稍后再恢复。")), QString()};
    sweepLeftovers(folder);

    // 1. The chosen file is copied beside the books and brought to this release's layout;
    //    only a copy that opens, upgrades, holds every table and passes the checks goes on.
    QString temp;
    const QString keptName = QFileInfo::exists(target) ? freeKeptName(folder, keptBaseName(dbName)) : QString();
    try {
        RawDb source;
        if (!source.open(chosen, SQLITE_OPEN_READONLY))
            throw Failure{QStringLiteral("无法打开所选文件：%1").arg(source.error())};
        temp = writeCheckedCopy(source.handle(), folder, phase(progress, 0.1, 0.6), Check::Structure);
        source.close();
        prepareCopy(temp, chosen, levels, operatorName, keptName);
    } catch (const Failure &f) {
        if (!temp.isEmpty())
            removeDatabaseFile(temp);
        return {Outcome::refuse(f.message), QString()};
    } catch (const DbError &e) {
        if (!temp.isEmpty())
            removeDatabaseFile(temp);
        return {Outcome::refuse(e.message()), QString()};
    }
    phase(progress, 0.6, 0.8)(1.0);

    // 2. No other program may have the books open: one that has only read would go on
    //    writing into the replaced file.
    const auto giveUp = [&](const QString &message) {
        removeDatabaseFile(temp);
        if (isOpen && !dm.account().isOpen())
            dm.openAccountDb(dbName);
        return RestoreResult{Outcome::refuse(message), QString()};
    };
    if (isOpen)
        dm.closeAccountDb();
    BooksLock::Exclusive use(target);
    if (!use.taken())
        return giveUp(QStringLiteral("该帐套正在被其他程序使用，请先退出后再恢复！"));

    // 3. The current books are kept under an in-between name, then the copy takes their place.
    QString inBetween;
    try {
        if (QFileInfo::exists(target)) {
            settleBooks(target);
            if (hasLiveLog(target))
                return giveUp(QStringLiteral("该帐套正在被其他程序使用，请先退出后再恢复！"));
            inBetween = keepInBetween(target, folder, dbName);
        }
    } catch (const Failure &f) {
        return giveUp(f.message);
    } catch (const DbError &e) {
        return giveUp(e.message());
    }
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1String(suffix));
    if (::rename(nativePath(temp).constData(), nativePath(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        if (!inBetween.isEmpty())
            QFile::remove(inBetween);
        return giveUp(QStringLiteral("无法替换帐套文件 %1：%2").arg(QDir::toNativeSeparators(target), why));
    }
    PartHold::drop(temp);
    syncFolder(folder);
    QString kept;
    if (!inBetween.isEmpty()) {
        kept = keptName;
        if (!placeWithoutReplacing(inBetween, kept))
            kept = placeUnique(inBetween, folder, keptBaseName(dbName));
        syncFolder(folder);
    }
    if (progress)
        progress(0.9);

    // 4. The books in place must open as books; if anything fails now, the previous books
    //    go back where they were.
    try {
        SqlConnection opened(QStringLiteral("qv_restore_check_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
        opened.open(target);
        const QString missing = missingLayout(opened);
        opened.close();
        if (!missing.isEmpty())
            throw Failure{QStringLiteral("缺少 %1").arg(missing)};
        if (isOpen)
            dm.openAccountDb(dbName);
    } catch (...) {
        if (isOpen)
            dm.closeAccountDb();
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(target + QLatin1String(suffix));
        bool back = false;
        if (!kept.isEmpty())
            back = ::rename(nativePath(kept).constData(), nativePath(target).constData()) == 0;
        else
            back = QFile::remove(target);
        syncFolder(folder);
        if (isOpen && back)
            dm.openAccountDb(dbName);
        return {Outcome::refuse(back ? QStringLiteral("恢复后的帐套无法打开，原来的帐套已自动放回，数据没有变化。")
                                     : QStringLiteral("恢复后的帐套无法打开，原来的帐套保存在 %1，请用它再次恢复。")
                                           .arg(QDir::toNativeSeparators(kept))),
                QString()};
    }
    if (progress)
        progress(1.0);
    return {Outcome::success(kRestored), kept};
}

} // namespace

QString notARegularFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return QStringLiteral("找不到文件 %1。").arg(shown);
    if (const QString problem = notAPlainFile(path, shown); !problem.isEmpty())
        return problem;
    if (!QFileInfo::exists(path))
        return QStringLiteral("找不到文件 %1。").arg(shown);
    return QString();
}

void sweepLeftovers(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({kKeptPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(kKeptPrefix))
            continue;
        // ".qv-kept-<inode>-<books file>": the books a restore kept before its swap.
        const QString path = dir.absoluteFilePath(name);
        const QString rest = name.mid(kKeptPrefix.size());
        const QString inode = rest.section(QLatin1Char('-'), 0, 0);
        const QString dbName = rest.section(QLatin1Char('-'), 1);
        if (!datahome::isSafeDbName(dbName))
            continue;
        const QString books = dir.absoluteFilePath(dbName);
        BooksLock::Exclusive use(books);
        if (!use.taken())
            continue; // a restore of those books may be under way
        if (inodeOf(books) == inode.toULongLong()) {
            QFile::remove(path); // no swap took place: the books are still the same file
        } else {
            try {
                placeUnique(path, folder, keptBaseName(dbName));
            } catch (const Failure &) {
            }
        }
    }
    // Partial copies whose writer is gone, of a backup, a restore or any other copy.
    dbcopy::sweepAbandonedCopies(folder);
}

QList<KeptCopy> keptCopies(const QString &home)
{
    QList<KeptCopy> out;
    const QDir dir(datahome::dataDir(home));
    for (const QFileInfo &info : dir.entryInfoList({QLatin1Char('*') + kKeptMark + QStringLiteral("*.DAT")}, QDir::Files,
                                                   QDir::Name)) {
        const QString name = info.fileName();
        const qsizetype mark = name.indexOf(kKeptMark);
        KeptCopy k;
        k.file = info.absoluteFilePath();
        k.dbName = name.left(mark) + QStringLiteral(".mdb");
        QDateTime when = QDateTime::fromString(name.mid(mark + kKeptMark.size(), 17), QStringLiteral("yy_MM_dd_hh_mm_ss"));
        if (when.isValid() && when.date().year() < 1970)
            when = when.addYears(100);
        k.time = when.isValid() ? when : info.lastModified();
        k.size = info.size();
        out << k;
    }
    std::sort(out.begin(), out.end(), [](const KeptCopy &a, const KeptCopy &b) { return a.time > b.time; });
    return out;
}

Outcome deleteKeptCopy(const QString &home, const QString &file)
{
    const QFileInfo info(file);
    const bool ours = info.absolutePath() == QFileInfo(datahome::dataDir(home)).absoluteFilePath()
                      && info.fileName().contains(kKeptMark) && info.fileName().endsWith(QLatin1String(".DAT"));
    if (!ours)
        return Outcome::refuse(QStringLiteral("%1 不是恢复前保存的帐套副本。").arg(QDir::toNativeSeparators(file)));
    if (!info.exists())
        return Outcome::refuse(QStringLiteral("找不到文件 %1。").arg(QDir::toNativeSeparators(file)));
    removeDatabaseFile(info.absoluteFilePath());
    if (QFileInfo::exists(info.absoluteFilePath()))
        return Outcome::refuse(QStringLiteral("无法删除文件 %1，请检查文件权限。").arg(QDir::toNativeSeparators(file)));
    return Outcome::success(QStringLiteral("已删除恢复前的帐套副本 %1。").arg(info.fileName()));
}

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

BackupResult copySetToFolder(DataModule &dm, const QString &dbName, const QString &folder, const Progress &progress,
                             const QDateTime &when)
{
    const QString problem = checkFolder(folder);
    if (!problem.isEmpty())
        return {Outcome::refuse(problem), QString()};
    const bool onServer = serverlocation::isServerUrl(dbName);
    if (!onServer && !datahome::isSafeDbName(dbName))
        return {Outcome::refuse(QStringLiteral("帐套数据库文件名“%1”无效。").arg(dbName)), QString()};
    sweepLeftovers(folder.trimmed());
    try {
        QString setName = setNames(dm, dbName).name;
        if (setName.trimmed().isEmpty())
            setName = onServer ? serverlocation::parse(dbName).schema : QFileInfo(dbName).completeBaseName();
        if (onServer) {
            // A server set's backup is an ordinary books file: the books are copied out of the
            // server into a file first, which then takes the path of every backup.
            const QString outOfServer = QDir(folder.trimmed()).absoluteFilePath(
                QStringLiteral(".qv-server-copy-%1.db").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
            try {
                setmove::writeServerSetToFile(dm, dbName, outOfServer);
                BackupResult done = backupFromFile(outOfServer, folder.trimmed(), setName, when, progress);
                removeDatabaseFile(outOfServer);
                return done;
            } catch (...) {
                removeDatabaseFile(outOfServer);
                throw;
            }
        }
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

BackupResult backupSet(DataModule &dm, const QString &dbName, const QString &folder, const QString &operatorName,
                       const Progress &progress, const QDateTime &when)
{
    try {
        if (const Outcome allowed = rights::require(dm.account(), operatorName, Function::AccountSets); !allowed.ok)
            return {allowed, QString()};
    } catch (const DbError &e) {
        return {Outcome::refuse(e.message()), QString()};
    }
    return copySetToFolder(dm, dbName, folder, progress, when);
}

BackupResult backupOpenSet(const AppContext &ctx, const QString &folder, const Progress &progress,
                           const QDateTime &when)
{
    const Outcome allowed = rights::require(ctx.db(), ctx.session().operatorName, Function::Backup);
    if (!allowed.ok)
        return {allowed, QString()};
    return copySetToFolder(ctx.dm(), ctx.dm().accountDbName(), folder, progress, when);
}

Outcome checkBackupFile(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (const QString problem = notARegularFile(path); !problem.isEmpty())
        return Outcome::refuse(problem);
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
    if (const Outcome allowed = rights::require(dm.account(), ctx.session().operatorName, Function::Restore);
        !allowed.ok)
        return {allowed, QString()};
    RestoreResult result;
    try {
        result = restoreInto(dm, dbName, file, true, ctx.session().operatorName, ctx.session().codeLevels(), progress);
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
        if (const Outcome allowed = rights::require(dm.account(), operatorName, Function::AccountSets); !allowed.ok)
            return {allowed, QString()};
        accountsets::AccountSet listed;
        const CodeLevels levels = accountsets::find(dm, dbName, &listed) ? CodeLevels(listed.levels) : CodeLevels();
        return restoreInto(dm, dbName, file, false, operatorName, levels, progress);
    } catch (const Failure &f) {
        return {Outcome::refuse(f.message), QString()};
    } catch (const DbError &e) {
        return {Outcome::refuse(e.message()), QString()};
    }
}

} // namespace qv::backup
