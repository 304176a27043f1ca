#pragma once

#include "db/BooksLock.h"
#include "db/SqlConnection.h"

#include <QString>

namespace qv {

// The program's two database connections: the open account set (ADOConn), which stays
// open for the whole run and is only switched, and the catalog of account sets
// (ADOConnZT), opened for each task and closed after it. The SQL operations without a
// connection named work on the open account set.
class DataModule {
public:
    explicit DataModule(const QString &home);
    ~DataModule();
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    QString home() const { return m_home; }
    SqlConnection &account() { return m_account; }
    SqlConnection &catalog() { return m_catalog; }

    // Opens data/<dbName> as the account set, closing the one open before. Refuses a name
    // with a folder part, a missing file, and a file that is not one of our account sets.
    // While the set is open this program holds its in-use mark (BooksLock).
    // A name "postgresql://…#zt_N" opens that set on its server instead.
    void openAccountDb(const QString &dbName);
    // Opens a set as openAccountDb does, with its checks and its in-use mark, only to read it:
    // nothing is written (the engine refuses writes), no working tables are made and nothing
    // is set up for writing. For reading many sets one after another (consolidated statements):
    // sets of one server are read through one connection, turned from set to set.
    void openAccountDbForReading(const QString &dbName);
    void closeAccountDb();
    QString accountDbName() const { return m_accountDbName; }
    void openCatalogDb();
    void closeCatalogDb();

    void execSql(const QString &sql, const QVariantList &params = {}) { m_account.execSql(sql, params); }
    QString lookupValue(const QString &sql, const QVariantList &params = {})
    {
        return m_account.lookupValue(sql, params);
    }
    QSqlQuery openSelect(const QString &sql, const QVariantList &params = {})
    {
        return m_account.openSelect(sql, params);
    }
    void dropTableIfExists(const QString &table) { m_account.dropTableIfExists(table); }

private:
    void openAccount(const QString &dbName, bool forReading);

    QString m_home;
    BooksLock m_booksLock; // declared before the books: released after they are closed
    SqlConnection m_account;
    SqlConnection m_catalog;
    QString m_accountDbName;
};

// Opens the catalog for the lifetime of the guard and closes it afterwards.
class CatalogScope {
public:
    explicit CatalogScope(DataModule &dm) : m_dm(dm) { m_dm.openCatalogDb(); }
    ~CatalogScope() { m_dm.closeCatalogDb(); }
    CatalogScope(const CatalogScope &) = delete;
    CatalogScope &operator=(const CatalogScope &) = delete;

private:
    DataModule &m_dm;
};

} // namespace qv
