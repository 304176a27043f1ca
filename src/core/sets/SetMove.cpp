/*
 * Moves an account set's books between a file in the data folder and a server schema, and also
 * writes server books to a file. Each move first passes refusal(). It then holds an immediate
 * transaction on the source so that nothing writes it during the copy. It copies and upgrades into
 * the new place and commits there. Only then does repoint() change the catalog row. When
 * repointing fails, the new copy is removed, so the catalog never names a place that was left half
 * made.
 */
#include "sets/SetMove.h"

#include "common/CodeLevels.h"
#include "db/BooksLock.h"
#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/ServerLocation.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "sets/AccountSets.h"
#include "sets/BooksCopy.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace qv::setmove {

namespace {

QAtomicInt g_counter;

QString connectionName(const char *what)
{
    // fetchAndAddRelaxed returns the value before adding. The first call connectionName("file")
    // gives qv_move_file_0, and the next call, connectionName("source"), gives qv_move_source_1.
    return QStringLiteral("qv_move_%1_%2").arg(QLatin1String(what)).arg(g_counter.fetchAndAddRelaxed(1));
}

// Opens the set's books wherever they are.
void openSource(DataModule &dm, SqlConnection &source, const QString &dbName)
{
    if (serverlocation::isServerUrl(dbName))
        source.openServer(serverlocation::parse(dbName));
    else
        source.open(datahome::accountSetPath(dm.home(), dbName));
}

void syncFile(const QString &path, int flags)
{
    // A path that cannot be opened is passed over without error; only a failed fsync throws.
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return;
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw DbError(QStringLiteral("无法写入 %1，请检查磁盘空间。").arg(path));
}

void removeDbFiles(const QString &path)
{
    // The empty suffix removes the database file itself; the others are SQLite's rollback journal,
    // WAL and shared-memory side files.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Copies the books open on `source` (whose write lock the caller holds) into a new file at
// `path`: built under a temporary name beside it, checked, synced and renamed. With `levels`
// the copy is then brought to this release's layout, as a set moved is (a backup is not).
void copyToNewFile(SqlConnection &source, const QString &path, const CodeLevels *levels = nullptr)
{
    // For example, books.mdb becomes books.mdb.<8 UUID characters>.new, so concurrent copies do
    // not meet on one temporary file.
    const QString temp = path + QStringLiteral(".%1.new").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    try {
        SqlConnection target(connectionName("file"));
        target.open(temp, false);
        {
            Transaction tx(target, Transaction::Immediate);
            bookscopy::copyBooks(source, target);
            if (levels)
                schemaupgrade::upgradeFully(target, *levels);
            tx.commit();
        }
        // After the commit, journal mode DELETE leaves no -wal beside the file, so the renamed
        // file holds all the books on its own.
        target.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
        target.close();
        // The temporary file is synced before the rename, and its folder after it, so both the
        // contents and the new name reach the disk.
        syncFile(temp, O_RDONLY);
        // An existing file at path is never overwritten; the copy fails instead.
        if (QFileInfo::exists(path) || !QFile::rename(temp, path))
            throw DbError(QStringLiteral("无法写入文件 %1，请检查该文件夹是否可写。").arg(path));
        syncFile(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    } catch (...) {
        // Any exception, not only DbError, removes the temporary file and its side files before
        // being rethrown.
        removeDbFiles(temp);
        throw;
    }
}

// The catalog points at the set's new place.
void repoint(DataModule &dm, const QString &from, const QString &to)
{
    CatalogScope scope(dm);
    Transaction tx(dm.catalog(), Transaction::Immediate);
    // Exactly one catalog row must name the old place; otherwise the transaction is not committed
    // and the catalog stays unchanged.
    if (dm.catalog().execCount(QStringLiteral("update zw_ztxx set zt_dbname=? where zt_dbname=?"), {to, from}) != 1)
        throw DbError(QStringLiteral("帐套目录中没有帐套“%1”！").arg(from));
    tx.commit();
}

// The refusals before a move: a set the catalog does not list, the open set, a file set
// another program has open.
std::optional<Moved> refusal(DataModule &dm, const QString &dbName, accountsets::AccountSet *row)
{
    // find also fills row, whose set number and code levels the callers use.
    if (!accountsets::find(dm, dbName, row))
        return Moved{Outcome::refuse(QStringLiteral("帐套目录中没有帐套“%1”！").arg(dbName)), QString()};
    if (dm.accountDbName() == dbName)
        return Moved{Outcome::refuse(QStringLiteral("当前正在使用的帐套不能迁移，请先打开其他帐套！")), QString()};
    return std::nullopt;
}

} // namespace

Moved toServer(DataModule &dm, const QString &dbName, const QString &url)
{
    const QString problem = serverlocation::urlProblem(url);
    if (!problem.isEmpty())
        return {Outcome::refuse(problem), QString()};
    accountsets::AccountSet row;
    if (auto refused = refusal(dm, dbName, &row))
        return *refused;
    // Only a file source is locked. The optional holds the exclusive lock until the function
    // returns, past the catalog repoint.
    std::optional<BooksLock::Exclusive> use;
    if (!serverlocation::isServerUrl(dbName)) {
        use.emplace(datahome::accountSetPath(dm.home(), dbName));
        if (!use->taken())
            return {Outcome::refuse(QStringLiteral("该帐套正在被其他程序使用，请先退出后再迁移！")), QString()};
    }
    // placed starts as the bare URL. It takes the target's own location once a schema is chosen,
    // and the cleanup below drops placed.schema.
    ServerLocation placed{url, QString()};
    try {
        SqlConnection source(connectionName("source"));
        openSource(dm, source, dbName);
        // Nobody writes the source while it is copied.
        Transaction hold(source, Transaction::Immediate);
        SqlConnection target(connectionName("server"));
        target.openServer({url, QString()});
        Transaction tx(target, Transaction::Immediate);
        for (int n = 1;; ++n) {
            // Schema names are tried in turn: zt_<sn>, zt_<sn>2, zt_<sn>3 and so on. The first one
            // missing on the server is created and used.
            const QString schema = QStringLiteral("zt_") + row.sn + (n == 1 ? QString() : QString::number(n));
            if (!target.schemaExists(schema)) {
                target.useNewSchema(schema);
                break;
            }
        }
        placed = target.serverLocation();
        bookscopy::copyBooks(source, target);
        // Books of an earlier release arrive in this release's layout, checked as they were.
        schemaupgrade::upgradeFully(target, CodeLevels(row.levels));
        tx.commit();
    } catch (const DbError &e) {
        return {Outcome::refuse(QStringLiteral("帐套迁移失败：") + e.message()), QString()};
    }
    try {
        repoint(dm, dbName, placed.text());
    } catch (const DbError &e) {
        // The copy nobody points at goes again.
        try {
            SqlConnection target(connectionName("server"));
            target.openServer({url, QString()});
            // The drop runs on a fresh connection, and any error of it is ignored, so the answer
            // reports the catalog failure.
            target.execSql(QStringLiteral("drop schema if exists ") + placed.schema + QStringLiteral(" cascade"));
        } catch (const DbError &) {
        }
        return {Outcome::refuse(QStringLiteral("帐套迁移失败：") + e.message()), QString()};
    }
    return {Outcome::success(QStringLiteral("帐套已迁移到数据库服务器 %1（%2），原帐套保留在 %3。")
                                 .arg(placed.displayName(), placed.schema, dbName)),
            placed.text()};
}

Moved toFile(DataModule &dm, const QString &dbName)
{
    accountsets::AccountSet row;
    if (auto refused = refusal(dm, dbName, &row))
        return *refused;
    if (!serverlocation::isServerUrl(dbName))
        return {Outcome::refuse(QStringLiteral("帐套“%1”已经是本机文件。").arg(dbName)), QString()};
    QString fileName;
    // Names are tried in turn: cwgl_<sn>.mdb, cwgl_<sn>_2.mdb, cwgl_<sn>_3.mdb and so on. A name
    // counts as taken when either the file or its -wal exists.
    for (int n = 1; fileName.isEmpty(); ++n) {
        const QString name = QStringLiteral("cwgl_") + row.sn + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) +
                             QStringLiteral(".mdb");
        const QString path = datahome::accountSetPath(dm.home(), name);
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + QStringLiteral("-wal")))
            fileName = name;
    }
    const QString path = datahome::accountSetPath(dm.home(), fileName);
    try {
        SqlConnection source(connectionName("source"));
        openSource(dm, source, dbName);
        Transaction hold(source, Transaction::Immediate);
        const CodeLevels levels(row.levels);
        copyToNewFile(source, path, &levels);
    } catch (const DbError &e) {
        return {Outcome::refuse(QStringLiteral("帐套迁移失败：") + e.message()), QString()};
    }
    try {
        repoint(dm, dbName, fileName);
    } catch (const DbError &e) {
        // The new file and its side files go, so no books file remains that the catalog does not
        // list.
        removeDbFiles(path);
        return {Outcome::refuse(QStringLiteral("帐套迁移失败：") + e.message()), QString()};
    }
    return {Outcome::success(QStringLiteral("帐套已迁移到本机文件 %1，服务器上的原帐套保留。").arg(fileName)), fileName};
}

// This is the copy toFile makes, but without levels: there is no layout upgrade, no BooksLock and
// no catalog change, and a DbError reaches the caller.
void writeServerSetToFile(DataModule &dm, const QString &dbName, const QString &path)
{
    SqlConnection source(connectionName("source"));
    openSource(dm, source, dbName);
    Transaction hold(source, Transaction::Immediate);
    copyToNewFile(source, path);
}

} // namespace qv::setmove
