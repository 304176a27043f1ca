#include "db/SchemaUpgrade.h"

#include "changelog/ChangeLog.h"
#include "common/CodeLevels.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"

namespace qv::schemaupgrade {

namespace {

void raiseToCurrent(SqlConnection &db)
{
    Transaction tx(db, Transaction::Immediate);
    schema::createZwUpdate(db, kCurrentLevel);
    db.execSql(QStringLiteral("update zw_kmzh set k_jdfx='1' where k_kmdh='501' or k_kmdh='502'"));
    tx.commit();
}

// Databases from before schema levels existed. Column types are loose in our files, so the
// old "alter column" steps need no statement; the steps that add columns check first, so
// the path can run again after a failure.
void fixOldDatabase(SqlConnection &db, const CodeLevels &levels)
{
    Transaction tx(db, Transaction::Immediate);
    db.execSql(QStringLiteral("update zw_pz set k_fj='' where k_fj='0'"));
    if (!db.columnExists(QStringLiteral("zw_kmzh"), QStringLiteral("k_kmqc")))
        db.execSql(QStringLiteral("alter table zw_kmzh add column k_kmqc TEXT NULL"));
    for (const QString &year : {QStringLiteral("2010"), QStringLiteral("2011"), QStringLiteral("2012")})
        accounttree::syncFullNames(db, levels, year);
    // Department amounts of such old files are not carried over: every line is marked as
    // having none, and the department table starts again in the current layout.
    db.execSql(QStringLiteral("update zw_pz set k_bm='0'"));
    schema::createZwUpdate(db, kFirstLevel);
    for (const QString &table : {QStringLiteral("zw_pztmp"), QStringLiteral("zw_pzdepttmp"),
                                 QStringLiteral("zw_pztmpcx"), QStringLiteral("zw_pzdepttmpcx"),
                                 QStringLiteral("zw_pzdept")})
        schema::createTable(db, table);
    tx.commit();
}

} // namespace

Step updateCwgl(SqlConnection &db, const CodeLevels &levels)
{
    // The change log is ours, outside the levels: every set gets it once, whatever its level.
    if (!db.tableExists(changelog::kTable)) {
        Transaction tx(db, Transaction::Immediate);
        changelog::ensureTable(db);
        tx.commit();
    }
    // So is the budget table, which books of earlier releases lack.
    if (!db.tableExists(QStringLiteral("zw_ysb"))) {
        Transaction tx(db, Transaction::Immediate);
        schema::createTable(db, QStringLiteral("zw_ysb"));
        tx.commit();
    }
    if (!db.tableExists(QStringLiteral("zw_update"))) {
        fixOldDatabase(db, levels);
        return Step::OldDatabaseFixed;
    }
    const QString level = db.lookupValue(QStringLiteral("select up_date from zw_update order by id limit 1")).left(10);
    if (level >= kCurrentLevel) {
        schema::ensureIndexes(db);
        return Step::UpToDate;
    }
    raiseToCurrent(db);
    return Step::RaisedToCurrent;
}

void upgradeFully(SqlConnection &db, const CodeLevels &levels)
{
    for (int i = 0; i < 3; ++i)
        if (updateCwgl(db, levels) == Step::UpToDate)
            return;
}

} // namespace qv::schemaupgrade
