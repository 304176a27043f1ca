/*
 * Opens and closes the two databases a DataModule holds: the catalog of sets, and one account set
 * that is either a file under the data home or a schema on a database server. Opening a set first
 * drops the previous one. It then checks that the target is one of this program's sets and has no
 * newer layout, and only after that prepares it for writing. A failed check closes what was
 * opened, and releases the books lock, before DbError is thrown.
 */
#include "db/DataModule.h"

#include "changelog/ChangeLog.h"
#include "db/DataHome.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/ServerLocation.h"
#include "db/ServerSession.h"
#include "db/Transaction.h"

#include <QAtomicInt>
#include <QFileInfo>

namespace qv {

namespace {

// A process-wide counter, so each DataModule gets connection names of its own.
QAtomicInt g_instances;

QString uniqueName(const char *base)
{
    // Gives names such as ADOConn#0; a module's two connections each draw a different number from
    // the same counter.
    return QStringLiteral("%1#%2").arg(QLatin1String(base)).arg(g_instances.fetchAndAddRelaxed(1));
}

} // namespace

DataModule::DataModule(const QString &home)
    : m_home(home), m_account(uniqueName("ADOConn")), m_catalog(uniqueName("ADOConnZT"))
{
}

DataModule::~DataModule() = default;

void DataModule::openAccountDb(const QString &dbName) { openAccount(dbName, false); }

void DataModule::openAccountDbForReading(const QString &dbName) { openAccount(dbName, true); }

void DataModule::openAccount(const QString &dbName, bool forReading)
{
    const bool onServer = serverlocation::isServerUrl(dbName);
    // A server connection open only to read is kept for the next set read from the same server
    // (openServerForReading turns it there).
    if (onServer && forReading && m_account.isServer() && m_account.isReadOnly())
        m_accountDbName.clear();
    else
        closeAccountDb();
    if (onServer) {
        const ServerLocation location = serverlocation::parse(dbName);
        // With no schema there is no set to open, so a kept read-only connection is closed as
        // well.
        if (location.schema.isEmpty()) {
            closeAccountDb();
            throw DbError(QStringLiteral("服务器帐套“%1”没有写明模式名（URL#zt_数字）。").arg(dbName));
        }
        try {
            if (forReading)
                m_account.openServerForReading(location);
            else
                m_account.openServer(location);
        } catch (...) {
            // A reused read-only connection may still be open, so it is closed before the error
            // passes on.
            closeAccountDb();
            throw;
        }
        // Both tables must exist before anything is written; a schema without them is refused
        // rather than turned into a set.
        if (!m_account.tableExists(QStringLiteral("zw_user")) || !m_account.tableExists(QStringLiteral("zw_kmzh"))) {
            m_account.close();
            throw DbError(QStringLiteral("数据库服务器 %1 上的 %2 不是本系统的帐套。")
                              .arg(location.displayName(), location.schema));
        }
        // Read before the set's marks, tables and log are made on the server.
        if (const QString newer = schema::newerLayoutRefusal(
                m_account, QStringLiteral("数据库服务器 %1 上的帐套 %2").arg(location.displayName(), location.schema));
            !newer.isEmpty()) {
            m_account.close();
            throw DbError(newer);
        }
        // Readers hold the in-use mark too, but they return here without preparing the set or
        // making work tables.
        server::holdInUse(m_account);
        if (forReading) {
            m_accountDbName = dbName;
            return;
        }
        server::prepareSet(m_account);
        schema::createWorkTables(m_account);
        // A failed statement ends a server's transaction, so the change log cannot be made
        // on its first failed insert there, as it is in an old file: it is there from the start.
        if (!m_account.tableExists(changelog::kTable)) {
            Transaction tx(m_account, Transaction::Immediate);
            changelog::ensureTable(m_account);
            tx.commit();
        }
        // The name is set only after every step has succeeded, so an error thrown earlier leaves
        // m_accountDbName empty.
        m_accountDbName = dbName;
        return;
    }
    // Names with a folder part or a leading dot are refused before any path is built, so a set is
    // only ever a file in data/.
    if (!datahome::isSafeDbName(dbName))
        throw DbError(QStringLiteral("帐套数据库文件名“%1”无效。").arg(dbName));
    const QString path = datahome::accountSetPath(m_home, dbName);
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("找不到帐套数据库文件 %1。\n请在帐套管理中检查该帐套，或从备份恢复这个文件。")
                          .arg(QFileInfo(path).absoluteFilePath()));
    // Held before opening, so a restore or cleanup seeking exclusive use sees this program; Busy
    // lets a caller tell this case apart.
    if (!m_booksLock.holdShared(path))
        throw DbError(QStringLiteral("帐套 %1 正在被其他程序恢复或清理，请稍后再试。").arg(QFileInfo(path).absoluteFilePath()),
                      DbError::Kind::Busy);
    try {
        if (forReading)
            m_account.openForReading(path);
        else
            m_account.open(path);
    } catch (...) {
        m_booksLock.release();
        throw;
    }
    if (!m_account.tableExists(QStringLiteral("zw_user")) || !m_account.tableExists(QStringLiteral("zw_kmzh"))) {
        m_account.close();
        m_booksLock.release();
        throw DbError(QStringLiteral("文件 %1 不是本系统的帐套数据库。\n请从备份恢复这个文件，或把它移走后重新启动程序。")
                          .arg(QFileInfo(path).absoluteFilePath()));
    }
    // Checked before createWorkTables, so books of a newer layout are never altered.
    if (const QString newer =
            schema::newerLayoutRefusal(m_account, QStringLiteral("帐套文件 %1").arg(QFileInfo(path).absoluteFilePath()));
        !newer.isEmpty()) {
        m_account.close();
        m_booksLock.release();
        throw DbError(newer);
    }
    if (!forReading)
        schema::createWorkTables(m_account);
    m_accountDbName = dbName;
}

void DataModule::closeAccountDb()
{
    m_account.close();
    m_accountDbName.clear();
    // The lock goes only after the connection closes, so no other program takes exclusive use
    // while the file is still open here.
    m_booksLock.release();
}

void DataModule::openCatalogDb()
{
    const QString path = datahome::catalogPath(m_home);
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("找不到帐套目录文件 %1。\n把它从备份恢复，或删除整个 data 文件夹后重新启动程序以新建。")
                          .arg(QFileInfo(path).absoluteFilePath()));
    m_catalog.open(path);
    if (!m_catalog.tableExists(QStringLiteral("zw_ztxx"))) {
        m_catalog.close();
        throw DbError(QStringLiteral("文件 %1 不是本系统的帐套目录。\n请从备份恢复这个文件，或把它移走后重新启动程序。")
                          .arg(QFileInfo(path).absoluteFilePath()));
    }
}

void DataModule::closeCatalogDb() { m_catalog.close(); }

} // namespace qv
