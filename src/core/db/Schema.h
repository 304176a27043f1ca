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
// After rows were written into a working table (zw_pztmp, zw_pzdepttmp) under their own
// identities, new rows take identities above them.
void continueWorkIdentity(SqlConnection &db, const QString &name);
// zw_update holding one row with the schema level date "yyyy-MM-dd".
void createZwUpdate(SqlConnection &db, const QString &date);
// Gives the tables of a file written by an earlier release the indexes this release reads
// by, and drops the ones it no longer keeps; writes nothing when they are in place.
void ensureIndexes(SqlConnection &db);
// After many rows were written at once (books filled, copied or restored): a server plans its
// statements from statistics of the tables that it gathers by itself only some time later, and
// plans made without them can cost many times more (closing a month); they are gathered now, in
// the caller's transaction. Nothing for a file, which plans without gathered statistics.
void gatherStatistics(SqlConnection &db);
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

// The layout version of the books. Every layout this release and the ones before it wrote is
// version 0; a later release that changes the books in a way this one cannot read stamps a
// higher one (in a books file PRAGMA user_version, in a server set the one row of zw_jgbb), and
// this release refuses such books before it writes anything to them.
inline constexpr int kKnownLayoutVersion = 0;
int layoutVersion(SqlConnection &db);
// Stamps the books with a version (a copy of books takes its source's).
void setLayoutVersion(SqlConnection &db, int version);
// The refusal of books stamped with a newer layout than this release knows, naming them as
// `shown`; empty for books this release can read.
QString newerLayoutRefusal(SqlConnection &db, const QString &shown);

// Creation orders, exposed for tests.
QStringList fullCreationOrder();
QStringList businessCreationOrder();

} // namespace schema
} // namespace qv
