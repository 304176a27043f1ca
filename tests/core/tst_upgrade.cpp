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

class TstUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void currentLevelWritesNothing();
    void level0520GetsDebitSides();
    void databaseWithoutLevel();
    void failedOldPathLeavesTheFileAsItWas();
    void olderFilesGetTodaysIndexes();
};

void TstUpgrade::currentLevelWritesNothing()
{
    TestBooks books;
    SqlConnection &db = books.db();
    for (const char *level : {"2013-05-21", "2020-01-01"}) {
        db.execSql("update zw_update set up_date=?", {QString::fromLatin1(level)});
        books.makeAccount("501", "支出", "5", 3, "2");
        const qint64 changesBefore = db.lookupValue("select total_changes()").toLongLong();
        QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
        QCOMPARE(db.lookupValue("select total_changes()").toLongLong(), changesBefore);
        QCOMPARE(db.lookupValue("select up_date from zw_update"), QString::fromLatin1(level));
        QCOMPARE(db.lookupValue("select k_jdfx from zw_kmzh where k_kmdh='501'"), QStringLiteral("2"));
        db.execSql("delete from zw_kmzh");
    }
}

void TstUpgrade::level0520GetsDebitSides()
{
    TestBooks books;
    SqlConnection &db = books.db();
    db.execSql("update zw_update set up_date='2013-05-20'");
    books.makeAccount("501", "事业支出", "5", 3, "2", "2012");
    books.makeAccount("502", "经营支出", "5", 3, "2", "2013");
    books.makeAccount("503", "其他", "5", 3, "2", "2013");
    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::RaisedToCurrent);
    QCOMPARE(db.lookupValue("select up_date from zw_update"), QStringLiteral("2013-05-21"));
    QCOMPARE(db.lookupValue("select count(*) from zw_update"), QStringLiteral("1"));
    QCOMPARE(db.lookupValue("select group_concat(k_jdfx,'') from (select k_jdfx from zw_kmzh order by k_kmdh)"),
             QStringLiteral("112"));
    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
}

void TstUpgrade::databaseWithoutLevel()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // An old file: no zw_update, no full-name column, department amounts in an old layout.
    books.makeAccount("101", "现金", "1", 1, "1", "2011");
    books.makeAccount("10101", "人民币", "1", 1, "1", "2011");
    books.makeAccount("10101", "人民币", "1", 1, "1", "2014");
    books.storeVoucherLine("2012-05-03", 1, 1, "1", "101", money("5"), {});
    db.execSql("update zw_pz set k_fj='0', k_bm='1'");
    db.execSql("insert into zw_pztmp (k_kmdh,k_zz) values ('101','admin')");
    db.execSql("drop table zw_update");
    db.execSql("alter table zw_kmzh drop column k_kmqc");
    db.execSql("drop table zw_pzdept");
    db.execSql("create table zw_pzdept (id integer primary key, old_column text)");

    const CodeLevels levels = books.session().codeLevels();
    QCOMPARE(schemaupgrade::updateCwgl(db, levels), Step::OldDatabaseFixed);
    QCOMPARE(db.lookupValue("select up_date from zw_update"), QStringLiteral("2013-05-20"));
    QCOMPARE(db.lookupValue("select k_fj from zw_pz"), QString());
    QCOMPARE(db.lookupValue("select k_bm from zw_pz"), QStringLiteral("0"));
    QCOMPARE(db.lookupValue("select count(*) from zw_pztmp"), QStringLiteral("0"));
    QVERIFY(db.columnExists("zw_pzdept", "k_jdfx"));
    QVERIFY(!db.columnExists("zw_pzdept", "old_column"));
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_kmdh='10101' and k_nian='2011'"),
             QStringLiteral("现金-人民币"));
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_nian='2014'"), QString()); // only 2010-2012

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
    QCOMPARE(db.lookupValue("select k_bm from zw_pz"), QStringLiteral("1"));
    QVERIFY(!db.tableExists("zw_update"));
}

void TstUpgrade::olderFilesGetTodaysIndexes()
{
    TestBooks books;
    SqlConnection &db = books.db();
    auto indexes = [&db] {
        return db.lookupValue("select group_concat(name,' ') from (select name from sqlite_master where type='index' "
                              "and name in ('ix_pz_posted_date','ix_mxz_opening','ix_mxz_year_account') order by name)");
    };
    QCOMPARE(indexes(), QStringLiteral("ix_mxz_opening ix_pz_posted_date"));
    // A file of an earlier release: without the newer indexes, with one no longer kept.
    db.execSql("drop index ix_pz_posted_date");
    db.execSql("drop index ix_mxz_opening");
    db.execSql("create index ix_mxz_year_account on zw_mxz (k_nian,k_kmdh)");
    QCOMPARE(schemaupgrade::updateCwgl(db, books.session().codeLevels()), Step::UpToDate);
    QCOMPARE(indexes(), QStringLiteral("ix_mxz_opening ix_pz_posted_date"));
    QCOMPARE(db.lookupValue("select sql from sqlite_master where name='ix_pz_posted_date'"),
             QStringLiteral("CREATE INDEX ix_pz_posted_date on zw_pz (k_rq) where k_gzfh='1'"));
}

QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
