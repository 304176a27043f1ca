#include "db/SchemaUpgrade.h"

#include "changelog/ChangeLog.h"
#include "common/CodeLevels.h"
#include "db/Codes.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"

#include <QDateTime>
#include <QSqlQuery>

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

// Repairs of rows that earlier releases of this program wrote wrongly. Each runs once per set,
// in one transaction with the row in zw_xfjl (our own table, like the change log) that says it
// ran; a set whose repairs have all run costs one lookup and writes nothing.
const QString kRepairTable = QStringLiteral("zw_xfjl");

struct Repair {
    const char *name; // stored: never change one, only add new ones
    void (*run)(SqlConnection &db);
};

// Posting rows of the detail ledger carry the side of their own account. Earlier releases gave
// the row of a receipt's or payment's counter account (the cash or bank account) the side of
// the voucher line's account instead, so a bank receipt from an income account read 贷. The
// side follows from the chart of the row's year; rows whose account has left the chart stay.
void postingRowsTakeTheirAccountsSide(SqlConnection &db)
{
    // A file without them is refused by the layout check that follows the upgrade.
    if (!db.tableExists(QStringLiteral("zw_mxz")) || !db.tableExists(QStringLiteral("zw_kmzh")))
        return;
    const QString side = QStringLiteral(
        "(select CASE b.k_jdfx WHEN '1' THEN '借' WHEN '2' THEN '贷' ELSE b.k_jdfx END from zw_kmzh b "
        "where b.k_kmdh=zw_mxz.k_kmdh and b.k_nian=substr(zw_mxz.k_rq,1,4) limit 1)");
    db.execSql((QStringLiteral("update zw_mxz set k_jdfx=%1 where k_flag=") + sql::kPosting +
                QStringLiteral(" and k_jdfx <> %1"))
                   .arg(side));
}

const Repair kRepairs[] = {
    {"ledger.posting-side", postingRowsTakeTheirAccountsSide},
};

void runRepairs(SqlConnection &db)
{
    const bool tablePresent = db.tableExists(kRepairTable);
    QStringList done;
    if (tablePresent) {
        QSqlQuery q = db.openSelect(QStringLiteral("select xf_mc from zw_xfjl"));
        while (q.next())
            done << q.value(0).toString();
    }
    for (const Repair &r : kRepairs) {
        const QString name = QString::fromLatin1(r.name);
        if (done.contains(name))
            continue;
        Transaction tx(db, Transaction::Immediate);
        db.execSql(QStringLiteral("create table if not exists zw_xfjl (xf_mc text primary key, xf_sj text not null)"));
        // Another program opening the same books may have run it since the list was read.
        if (db.lookupVariant(QStringLiteral("select xf_mc from zw_xfjl where xf_mc=?"), {name}).isValid())
            continue;
        r.run(db);
        db.execSql(QStringLiteral("insert into zw_xfjl (xf_mc,xf_sj) values (?,?)"),
                   {name, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        tx.commit();
    }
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
        runRepairs(db);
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
