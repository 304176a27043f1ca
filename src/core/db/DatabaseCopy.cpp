/*
 * Copies an open SQLite database either into another open connection or out to a standalone file,
 * always through the engine's online backup so that a database in write-ahead-log mode is captured
 * as one consistent picture. runBackup does the page stepping and the busy retries for both paths.
 * copyDatabaseToFile wraps it in a partial-copy protocol: it sweeps abandoned part files, creates
 * a new uniquely named part, holds an exclusive flock on it while writing, switches the copy to a
 * rollback journal, renames it over the target and syncs the folder. sweepAbandonedCopies relies
 * on that same flock to tell a dead writer's leftovers from a copy still under way.
 */
#include "db/DatabaseCopy.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace qv::dbcopy {

namespace {

// Reads the connection's last engine message, so it must be called right after the failing call on
// that same connection.
QString errorOf(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// Copies page by page; a writer holding the source's lock only makes a step wait and retry.
void runBackup(sqlite3 *source, sqlite3 *target)
{
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    // sqlite3_backup_init returns null on failure and records the reason on the target connection,
    // which is why errorOf reads the target here.
    if (!backup)
        throw DbError(QStringLiteral("无法复制数据库：%1").arg(errorOf(target)));
    int rc = SQLITE_OK;
    int waits = 0;
    do {
        // Each step copies up to 256 pages; SQLITE_OK means pages remain and SQLITE_DONE means the
        // copy is complete.
        rc = sqlite3_backup_step(backup, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // waits counts every busy or locked step of the whole copy and is never reset, so a
            // copy that is interrupted often can give up before any single wait lasted long.
            if (++waits > 500) // about ten seconds
                break;
            sqlite3_sleep(20);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Finish runs on every path so the backup object is freed; its own return code is ignored, and
    // the last step's rc alone decides success.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw DbError(QStringLiteral("无法复制数据库：%1").arg(
            rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? QStringLiteral("数据库正忙，请稍后再试") : errorOf(target)));
}

// An fsync on the directory makes the rename itself durable; a folder that cannot be opened is
// skipped without error.
void syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

const QString kPartPrefix = QStringLiteral(".qv-");
const QString kPartSuffix = QStringLiteral(".part");

} // namespace

QString partialCopyName()
{
    // Id128 gives 32 hex digits with no braces or dashes, and the first 12 are kept, giving ".qv-"
    // plus 12 hex digits plus ".part"; the leading dot hides the file on Unix.
    return kPartPrefix + QUuid::createUuid().toString(QUuid::Id128).left(12) + kPartSuffix;
}

void sweepAbandonedCopies(const QString &folder)
{
    const QDir dir(folder);
    // QDir::Hidden is needed because the names begin with a dot; the pattern also matches the
    // journal, WAL and shared-memory files beside a part.
    const QStringList names =
        dir.entryList({kPartPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        QString part = dir.absoluteFilePath(name);
        // A side file is mapped back to its main part's name, so one part can come up several
        // times in a sweep; on the later passes its files are already gone.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            if (part.endsWith(QLatin1String(suffix)))
                part.chop(int(qstrlen(suffix)));
        // A prefixed name that does not end in ".part" once the side suffix is stripped is left
        // alone.
        if (!part.endsWith(kPartSuffix))
            continue;
        // The lock is taken on an open file of our own: a writer's lock, in this program or
        // another, makes it fail; a missing main file (only its journal left) is abandoned too.
        const int fd = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_CLOEXEC);
        // When the main file cannot be opened, the lock test is skipped and its remaining side
        // files are removed.
        if (fd >= 0) {
            const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (!abandoned)
                continue;
        }
        // The empty suffix removes the part file itself.
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
    }
}

void copyDatabase(SqlConnection &source, SqlConnection &target)
{
    // The engine refuses to start a backup into a connection with an open read transaction;
    // checking the depth first gives the user this program's own message.
    if (target.transactionDepth() > 0)
        throw DbError(QStringLiteral("复制数据库时目标数据库不能处于事务中。"));
    runBackup(source.handle(), target.handle());
}

void copyDatabaseToFile(SqlConnection &source, const QString &path)
{
    sqlite3 *from = source.handle();
    const QFileInfo target(path);
    // Comparing absolute paths also catches a relative path that names the source's own file,
    // which would otherwise be replaced under its open connection.
    if (target.absoluteFilePath() == QFileInfo(source.filePath()).absoluteFilePath())
        throw DbError(QStringLiteral("不能把数据库复制到它自己的文件上。"));
    sweepAbandonedCopies(target.absolutePath());
    // The part is written in the target's folder so that the final rename stays on one filesystem.
    const QString temp = QDir(target.absolutePath()).absoluteFilePath(partialCopyName());
    // Marked as being written until the copy is renamed or removed (see sweepAbandonedCopies).
    const int mark = ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (mark < 0)
        throw DbError(QStringLiteral("无法写入文件 %1：%2")
                          .arg(target.absoluteFilePath(), QString::fromLocal8Bit(strerror(errno))));
    ::flock(mark, LOCK_EX);
    sqlite3 *to = nullptr;
    // dropTemp closes the engine handle if it is open, removes the part and its side files, and
    // closes the mark, which drops the flock; every failure path calls it before throwing.
    auto dropTemp = [&] {
        if (to)
            sqlite3_close(to);
        to = nullptr;
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(temp + QLatin1String(suffix));
        ::close(mark);
    };
    // The mark descriptor has already created the file empty, and SQLite treats an empty file as a
    // new database.
    if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even on failure, carrying the reason, and can
        // also leave it null.
        const QString why = to ? errorOf(to) : QString();
        dropTemp();
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(target.absoluteFilePath(), why));
    }
    try {
        runBackup(from, to);
        // The copy is one file: back to a rollback journal, which also syncs it.
        char *message = nullptr;
        if (sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message) != SQLITE_OK) {
            const QString why = QString::fromUtf8(message ? message : "");
            sqlite3_free(message);
            throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(target.absoluteFilePath(), why));
        }
    } catch (...) {
        dropTemp();
        throw;
    }
    // The engine handle is closed before the rename, while the mark stays open and locked, so a
    // concurrent sweep still sees the part as busy until it has its final name.
    sqlite3_close(to);
    to = nullptr;
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(target.absoluteFilePath()).toStdString()), error);
    // After a failed rename the copy still has its temporary name, so dropTemp can remove it.
    if (error) {
        dropTemp();
        throw DbError(QStringLiteral("无法写入文件 %1：%2")
                          .arg(target.absoluteFilePath(), QString::fromLocal8Bit(error.message().c_str())));
    }
    ::close(mark);
    // Only the part's descriptor is closed before this; the folder sync makes the new name
    // persist.
    syncFolderOf(target.absoluteFilePath());
}

} // namespace qv::dbcopy
