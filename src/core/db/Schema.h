#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

class SqlConnection;

// The layout of every table of an account-set database (and of the catalog's zw_ztxx),
// with the rows each table is seeded with. The one place table and column names are defined.
namespace schema {

enum class ColumnType { Identity, Text, Integer, Money, Bit, DateTime };

struct Column {
    QString name;
    ColumnType type;
    int width; // characters for texts, 0 otherwise
};

struct Table {
    QString name;
    std::vector<Column> columns;
};

// Every table, by name; throws for a name that is not ours.
const Table &table(const QString &name);
QStringList allTableNames();
// The "create table" statement of a table.
QString createStatement(const QString &name);

// Drops the table if it exists, creates it with its indexes and inserts its seed rows.
void createTable(SqlConnection &db, const QString &name);
// The working tables of voucher entry (zw_pztmp, zw_pzdepttmp) in the connection's own
// schema in memory (SqlConnection::kWorkSchema), when they are not there yet. The tables of
// the same names in the file only hold what earlier releases left (an entry session's start
// clears it).
void createWorkTables(SqlConnection &db);
// zw_update holding one row with the schema level date "yyyy-MM-dd".
void createZwUpdate(SqlConnection &db, const QString &date);
// Gives the tables of a file written by an earlier release the indexes this release reads
// by, and drops the ones it no longer keeps; writes nothing when they are in place.
void ensureIndexes(SqlConnection &db);
// The full creation sequence of a new account set; zw_update is stamped with `today`.
void createAllTables(SqlConnection &db, const QString &today);
// Empties the business data (vouchers, ledgers, statements, currencies, summaries, common
// vouchers) and restores the settlement methods; keeps accounts, departments, operators,
// the skin, the system parameters and the schema level.
void recreateBusinessTables(SqlConnection &db);
// A trigger, made when missing, that refuses every `event` ("update" or "delete") of the
// table's rows with the message. Names and message are constants of the caller.
void createRefusingTrigger(SqlConnection &db, const QString &trigger, const QString &table, const QString &event,
                           const QString &message);
// The catalog database: zw_ztxx with the row of the default account set.
void createCatalog(SqlConnection &catalog);

// Creation orders, exposed for tests.
QStringList fullCreationOrder();
QStringList businessCreationOrder();

} // namespace schema
} // namespace qv
