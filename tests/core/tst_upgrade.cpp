// Schema upgrades of account sets written by earlier releases.

#include "TestBooks.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"

#include <QSqlQuery>
#include <QTest>

using namespace qv;
using qv::test::money;
using qv::test::TestBooks;
using schemaupgrade::Step;

// Each slot builds fresh books with TestBooks, brings them to an earlier schema state with plain
// SQL and then calls schemaupgrade::updateCwgl, checking both the Step it returns and what it
// wrote. Several checks read sqlite_master and SQLite's total_changes(), so these slots expect the
// books to be an SQLite file.
class TstUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void currentLevelWritesNothing();
    void level0520GetsDebitSides();
    void databaseWithoutLevel();
    void failedOldPathLeavesTheFileAsItWas();
    void olderFilesGetTodaysIndexes();
    void postingRowsGetTheirAccountsSide();
};

void TstUpgrade::currentLevelWritesNothing()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // The first opening repairs, once, what earlier releases wrote wrongly.
    schemaupgrade::updateCwgl(db, books.session().codeLevels());
    // A level equal to the one the upgrade writes and a later level both count as current: neither
    // is lowered and neither makes the call do any work.
    for (const char *level : {"2013-05-21", "2020-01-01"}) {
        db.execSql("update zw_update set up_date=?", {QString::fromLatin1(level)});
        books.makeAccount("501", "支出", "5", 3, "2");
        // total_changes() counts every row changed on this connection. An unchanged count after
        // the call shows it wrote no row at all, not merely no differing value.
        const qint64 changesBefore = db.lookupValue("select total_changes()").toLongLong();
        QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
        QCOMPARE(db.lookupValue("select total_changes()").toLongLong(), changesBefore);
        QCOMPARE(db.lookupValue("select up_date from zw_update"), QString::fromLatin1(level));
        // The account was made with "2" after the one-time repair had already run. At these levels
        // the call must leave its k_jdfx as it is.
        QCOMPARE(db.lookupValue("select k_jdfx from zw_kmzh where k_kmdh='501'"), QStringLiteral("2"));
        // Emptied so that each round starts with exactly one 501 row from its own makeAccount
        // call.
        db.execSql("delete from zw_kmzh");
    }
}

void TstUpgrade::level0520GetsDebitSides()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // One level below the one the call writes, so the step that rewrites k_jdfx is the one that
    // runs.
    db.execSql("update zw_update set up_date='2013-05-20'");
    // All three accounts are made with "2", in 2012 and 2013. In code order the expected values
    // afterwards are "1", "1", "2": 501 and 502 change and 503 keeps its value.
    books.makeAccount("501", "事业支出", "5", 3, "2", "2012");
    books.makeAccount("502", "经营支出", "5", 3, "2", "2013");
    books.makeAccount("503", "其他", "5", 3, "2", "2013");
    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::RaisedToCurrent);
    QCOMPARE(db.lookupValue("select up_date from zw_update"), QStringLiteral("2013-05-21"));
    // The level row is updated in place and no second row is added, so readers of zw_update still
    // find exactly one row.
    QCOMPARE(db.lookupValue("select count(*) from zw_update"), QStringLiteral("1"));
    QCOMPARE(db.lookupValue("select group_concat(k_jdfx,'') from (select k_jdfx from zw_kmzh order by k_kmdh)"),
             QStringLiteral("112"));
    // A second call sees the new level and does nothing more, so the rewrite runs only once.
    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
}

void TstUpgrade::databaseWithoutLevel()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // An old file: no zw_update, no full-name column, department amounts in an old layout.
    books.makeAccount("101", "现金", "1", 1, "1", "2011");
    // 10101 is made in both 2011 and 2014, so the two checks on k_kmqc below can show which years
    // the full-name step fills.
    books.makeAccount("10101", "人民币", "1", 1, "1", "2011");
    books.makeAccount("10101", "人民币", "1", 1, "1", "2014");
    books.storeVoucherLine("2012-05-03", 1, 1, "1", "101", money("5"), {});
    // The old-database step turns these values into an empty k_fj and a k_bm of "0", as the checks
    // after the call expect.
    db.execSql("update zw_pz set k_fj='0', k_bm='1'");
    db.execSql("insert into zw_pztmp (k_kmdh,k_zz) values ('101','admin')");
    db.execSql("drop table zw_update");
    db.execSql("alter table zw_kmzh drop column k_kmqc");
    db.execSql("drop table zw_pzdept");
    db.execSql("create table zw_pzdept (id integer primary key, old_column text)");

    const CodeLevels levels = books.session().codeLevels();
    // With no zw_update table the call takes the old-database path and stops after it, writing the
    // level one step below current. Raising the level to current is left to the next call.
    QCOMPARE(schemaupgrade::updateCwgl(db, levels), Step::OldDatabaseFixed);
    QCOMPARE(db.lookupValue("select up_date from zw_update"), QStringLiteral("2013-05-20"));
    QCOMPARE(db.lookupValue("select k_fj from zw_pz"), QString());
    QCOMPARE(db.lookupValue("select k_bm from zw_pz"), QStringLiteral("0"));
    QCOMPARE(db.lookupValue("select count(*) from zw_pztmp"), QStringLiteral("0"));
    QVERIFY(db.columnExists("zw_pzdept", "k_jdfx"));
    QVERIFY(!db.columnExists("zw_pzdept", "old_column"));
    // The full name joins the parent's name and the account's own name with "-", taken from rows
    // of the same year, e.g. 101 and 10101 of 2011 give "现金-人民币".
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_kmdh='10101' and k_nian='2011'"),
             QStringLiteral("现金-人民币"));
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_nian='2014'"), QString()); // only 2010-2012

    // Only this second call reaches the current level, so an opening that needs both steps has to
    // call updateCwgl twice.
    QCOMPARE(schemaupgrade::updateCwgl(db, levels), Step::RaisedToCurrent);
    QCOMPARE(db.lookupValue("select up_date from zw_update"), QStringLiteral("2013-05-21"));
}

void TstUpgrade::failedOldPathLeavesTheFileAsItWas()
{
    TestBooks books;
    SqlConnection &db = books.db();
    books.storeVoucherLine("2012-05-03", 1, 1, "1", "101", money("5"), {});
    db.execSql("update zw_pz set k_bm='1'");
    db.execSql("drop table zw_update");
    db.execSql("drop table zw_kmzh"); // the full-name step cannot run
    QVERIFY_THROWS_EXCEPTION(DbError, schemaupgrade::updateCwgl(db, books.session().codeLevels()));
    // The old path had already changed k_bm before the full-name step failed. That change is
    // rolled back with everything else, and no zw_update is created, so the next opening takes the
    // old path again.
    QCOMPARE(db.lookupValue("select k_bm from zw_pz"), QStringLiteral("1"));
    QVERIFY(!db.tableExists("zw_update"));
}

void TstUpgrade::olderFilesGetTodaysIndexes()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // Lists only the three named indexes, sorted by name, so any other index in the schema cannot
    // change the string being compared.
    auto indexes = [&db] {
        return db.lookupValue("select group_concat(name,' ') from (select name from sqlite_master where type='index' "
                              "and name in ('ix_pz_posted_date','ix_mxz_opening','ix_mxz_year_account') order by name)");
    };
    QCOMPARE(indexes(), QStringLiteral("ix_mxz_opening ix_pz_posted_date"));
    // A file of an earlier release: without the newer indexes, with one no longer kept.
    db.execSql("drop index ix_pz_posted_date");
    db.execSql("drop index ix_mxz_opening");
    db.execSql("create index ix_mxz_year_account on zw_mxz (k_nian,k_kmdh)");
    // Restoring the indexes does not change the reported Step, because the level is already
    // current.
    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
    QCOMPARE(indexes(), QStringLiteral("ix_mxz_opening ix_pz_posted_date"));
    // sqlite_master keeps each index's statement text as it was created, so this check pins both
    // the indexed column and the where clause of the partial index.
    QCOMPARE(db.lookupValue("select sql from sqlite_master where name='ix_pz_posted_date'"),
             QStringLiteral("CREATE INDEX ix_pz_posted_date on zw_pz (k_rq) where k_gzfh='1'"));
}

// Books closed by an earlier release: the cash or bank row of a receipt or payment carried the
// side of the voucher line's account. The first opening gives every posting row the side of
// its own account in the chart of the row's year, once, and leaves every other row alone.
void TstUpgrade::postingRowsGetTheirAccountsSide()
{
    TestBooks books;
    SqlConnection &db = books.db();
    books.makeAccount("101", "现金", "1", 1, "1", "2014");
    books.makeAccount("401", "会费收入", "5", 3, "2", "2014");
    books.makeAccount("501", "业务支出", "5", 3, "1", "2014");
    books.makeAccount("101", "现金", "1", 1, "2", "2013"); // another year's chart says otherwise
    // Amounts are in stored units, where 1000000 is 100. k_flag is "0" for the cash, bank and
    // voucher rows, and "2" and "3" for the two summary rows.
    const QString insert = QStringLiteral("insert into zw_mxz (k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_jf,k_df,k_ye,k_dfkm,"
                                          "k_jdfx,k_flag) values ('2014',?,?,?,'摘要',?,?,?,?,?,?)");
    struct Row {
        const char *date, *account, *number;
        qint64 debit, credit, balance;
        const char *counter, *side, *kind, *expected;
    };
    // Each expected value follows the 2014 chart. 101 and 501 were made with "1" and come out 借;
    // 401 was made with "2" and comes out 贷. 101's 2013 row, made with "2", must not be used for
    // these 2014 rows. 999 has no chart row at all and keeps what it had.
    const Row rows[] = {
        {"2014-01-05", "401", "现收-1", 0, 1000000, 0, "101", "贷", "0", "贷"},
        {"2014-01-05", "101", "现收-1", 1000000, 0, 0, "401", "贷", "0", "借"}, // the wrong side
        {"2014-01-05", "501", "现付-2", 300000, 0, 0, "101", "借", "0", "借"},
        {"2014-01-05", "101", "现付-2", 0, 300000, 0, "501", "借", "0", "借"},
        {"2014-01-05", "101", "", 1000000, 300000, 7000000, "", "借", "2", "借"},
        {"2014-01-31", "401", "", 0, 1000000, 1000000, "", "贷", "3", "贷"},
        {"2014-01-06", "999", "现收-3", 50000, 0, 0, "401", "贷", "0", "贷"}, // account left the chart
    };
    for (const Row &r : rows)
        db.execSql(insert, {r.date, r.account, r.number, r.debit, r.credit, r.balance, r.counter, r.side, r.kind});

    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
    QSqlQuery q = db.openSelect("select k_jdfx from zw_mxz order by id");
    // Rows are read back by id, which is insert order, so each stored row pairs with its Row in
    // the table.
    for (const Row &r : rows) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString::fromUtf8(r.expected));
    }
    // Once: a row written wrongly again (as no release does) stays, and nothing is written.
    db.execSql("update zw_mxz set k_jdfx='贷' where k_kmdh='101' and k_flag='0'");
    const qint64 changesBefore = db.lookupValue("select total_changes()").toLongLong();
    // The second call leaves the rows it finds wrong and writes nothing, so the repair does not
    // run again on every later opening.
    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
    QCOMPARE(db.lookupValue("select total_changes()").toLongLong(), changesBefore);
}

QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
