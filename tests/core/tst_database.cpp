// The data layer: data home creation, table creation sequences and seeds, transactions,
// numbering, the chart's derived columns and the working-table chores.

#include "TestBooks.h"
#include "common/ComboItems.h"
#include "common/Numbering.h"
#include "db/DataHome.h"
#include "db/DatabaseCopy.h"
#include "db/DbError.h"
#include "db/RowReader.h"
#include "db/Schema.h"
#include "db/ServerLocation.h"
#include "db/ServerSession.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"
#include "vouchers/VoucherWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qv;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// The table name is pasted into the statement text, because SQL cannot bind a table name as a
// parameter.
int count(SqlConnection &db, const QString &table)
{
    return db.lookupValue(QStringLiteral("select count(*) from ") + table).toInt();
}

// Returns the first column of every row as text, in the query's order, or an empty list when there
// are no rows.
QStringList column(SqlConnection &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    QSqlQuery q = db.openSelect(sql, params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Each test works on its own TestBooks or temporary folder.
class TstDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverLocations_data();
    void serverLocations();
    void statementsForTheServer_data();
    void statementsForTheServer();
    void firstStartCreatesCatalogAndDefaultSet();
    void dataHomeRefusesWhatIsNotOurs();
    void createAllTablesSeeds();
    void sequencesAreIdempotent();
    void recreateBusinessTablesKeepsBasics();
    void sqlOperations();
    void rowReaderGivesEveryTextBack();
    void transactionsRollBack();
    void booksAreDurableAndShared();
    void readingWritesNothing();
    void immediateTakesTheWriteLockAtOnce_data();
    void immediateTakesTheWriteLockAtOnce();
    void copiesAreConsistentSingleFiles();
    void abandonedPartialCopiesAreSwept();
    void voucherNumbers();
    void serialsAndForeignData();
    void parentCodesAndFullNames();
    void cashAndBankAccounts();
    void workingRowsBelongToTheirOperator();
    void comboFillers();
};

// datahome::ensure() creates a missing nested home with its data folder, the catalog and a default
// set, and no file with the .new suffix is left beside the set.
void TstDatabase::firstStartCreatesCatalogAndDefaultSet()
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/new/home");
    datahome::ensure(home);
    QVERIFY(QFile::exists(home + "/data/codeinfo.dll"));
    QVERIFY(QFile::exists(home + "/data/cwgl.mdb"));
    QVERIFY(!QFile::exists(home + "/data/cwgl.mdb.new"));

    // CatalogScope opens the catalog for its block, and the catalog is closed again after it ends.
    DataModule dm(home);
    {
        CatalogScope scope(dm);
        // The catalog lists one set, cwgl.mdb.
        QCOMPARE(count(dm.catalog(), "zw_ztxx"), 1);
        QCOMPARE(dm.catalog().lookupValue("select zt_dbname from zw_ztxx"), QStringLiteral("cwgl.mdb"));
    }
    QVERIFY(!dm.catalog().isOpen());

    // The default set starts with the standard chart of the current year, as a tree.
    dm.openAccountDb("cwgl.mdb");
    const QString year = QString::number(QDate::currentDate().year());
    // The default chart is seeded for the current year: 51 accounts.
    QCOMPARE(dm.lookupValue("select count(*) from zw_kmzh where k_nian=?", {year}), QStringLiteral("51"));
    QCOMPARE(dm.lookupValue("select k_kmqc from zw_kmzh where k_kmdh='40305'"), QStringLiteral("上级补助收入-送温暖补助"));
    // "1" followed by "403": 40305 has no children and its parent is 403, while 403, which has
    // children, carries "2".
    QCOMPARE(dm.lookupValue("select k_mjf||k_pkmdh from zw_kmzh where k_kmdh='40305'"), QStringLiteral("1403"));
    QCOMPARE(dm.lookupValue("select k_mjf from zw_kmzh where k_kmdh='403'"), QStringLiteral("2"));
    QCOMPARE(dm.lookupValue("select k_jm from zw_kmzh where k_kmdh='102'"), QStringLiteral("YXCK")); // one reading per character
    dm.closeAccountDb();

    // A second start leaves existing books alone.
    dm.openAccountDb("cwgl.mdb");
    // A row added to the set must survive a second ensure().
    dm.execSql("insert into zw_cyzy (k_dh,k_mc) values ('01','keep me')");
    dm.closeAccountDb();
    datahome::ensure(home);
    dm.openAccountDb("cwgl.mdb");
    QCOMPARE(dm.lookupValue("select k_mc from zw_cyzy"), QStringLiteral("keep me"));
}

void TstDatabase::dataHomeRefusesWhatIsNotOurs()
{
    QTemporaryDir dir;
    datahome::ensure(dir.path());
    DataModule dm(dir.path());

    // A text file under a database name: refused with a message naming the file, left as it was.
    const QString bogus = datahome::accountSetPath(dir.path(), "cwgl_100009.mdb");
    {
        QFile f(bogus);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a database at all, just some text that is long enough to look like a header");
    }
    // The bytes are kept to show afterwards that a refused open changed nothing.
    const QByteArray before = [&] { QFile f(bogus); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // An SQLite file of someone else's.
    {
        // A valid SQLite file with a table of its own, but not a set: it must be refused too.
        SqlConnection other("other");
        other.open(datahome::accountSetPath(dir.path(), "foreign.mdb"), false);
        other.execSql("create table t (x)");
    }
    // Opening to work and opening only to read refuse alike.
    for (auto open : {&DataModule::openAccountDb, &DataModule::openAccountDbForReading}) {
        try {
            (dm.*open)("cwgl_100009.mdb");
            // Reached only if the open returned normally.
            QFAIL("a text file was opened as an account set");
        } catch (const DbError &e) {
            // The error names the file.
            QVERIFY2(e.message().contains("cwgl_100009.mdb"), qPrintable(e.message()));
        }
        QFile f(bogus);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);

        QVERIFY_THROWS_EXCEPTION(DbError, (dm.*open)("foreign.mdb"));
        // A missing file is refused rather than created.
        QVERIFY_THROWS_EXCEPTION(DbError, (dm.*open)("missing.mdb"));
        // Names from the catalog never leave the data folder.
        QVERIFY_THROWS_EXCEPTION(DbError, (dm.*open)("../data/cwgl.mdb"));
        // An absolute path outside the home is refused the same way.
        QVERIFY_THROWS_EXCEPTION(DbError, (dm.*open)("/etc/passwd"));
        // After every refusal, no set is left open.
        QVERIFY(!dm.account().isOpen());
    }

    // A data home that cannot be created.
    QFile blocker(dir.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(DbError, datahome::ensure(dir.path() + "/file/home"));
}

// The new books hold every table of the schema, with fixed seed rows in a few tables and every
// other table empty.
void TstDatabase::createAllTablesSeeds()
{
    TestBooks books;
    SqlConnection &db = books.db();
    for (const QString &table : schema::allTableNames())
        QVERIFY2(db.tableExists(table), qPrintable(table));

    QCOMPARE(column(db, "select skin_name from zw_skin"), QStringList{"iMaginary"});
    QCOMPARE(column(db, "select u_name from zw_user"), QStringList{"admin"});
    QCOMPARE(db.lookupValue("select u_zwcl from zw_user"), QStringLiteral("1111111111111111"));
    QCOMPARE(db.lookupValue("select u_mr from zw_user"), QStringLiteral("1"));
    QCOMPARE(column(db, "select cs_autoprin from zw_xtcs"), QStringList{"1"});
    // Twelve seeded payment kinds, in id order.
    QCOMPARE(column(db, "select k_dh from zw_jsfs order by id"),
             (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "C", "D"}));
    QCOMPARE(db.lookupValue("select k_mc from zw_jsfs where k_dh='8'"), QStringLiteral("(同)委托收款"));
    QCOMPARE(db.lookupValue("select zt_dbname from zw_ztxx"), QStringLiteral("cwgl"));
    // The level lengths 3, 2 and 2 match the 3-2-2-2-2-2 code pattern the chart tests use.
    QCOMPARE(db.lookupValue("select zt_kmjc1 || zt_kmjc2 || zt_kmjc6 from zw_ztxx"), QStringLiteral("322"));
    // One update row, carrying the day the books were made.
    QCOMPARE(column(db, "select up_date from zw_update"), QStringList{QDate::currentDate().toString("yyyy-MM-dd")});
    // The default set also starts with the statement templates of the standard chart.
    const QStringList seeded{"zw_skin",       "zw_ztxx",       "zw_jsfs",       "zw_user",
                             "zw_xtcs",       "zw_update",     "zw_zcfzbmodel", "zw_srzcbmodel",
                             "zw_yjsbmodel",  "zw_wlkxmxbmodel", "zw_jfsjqkbmodel"};
    // Any table outside the seeded list must be empty.
    for (const QString &table : schema::allTableNames())
        if (!seeded.contains(table))
            QVERIFY2(count(db, table) == 0, qPrintable(table));

    // Every column of a table is there, key first.
    const QStringList pzColumns = column(db, "select name from pragma_table_info('zw_pz')");
    // zw_pz has 34 columns, with the key k_id first and k_rq last.
    QCOMPARE(pzColumns.size(), 34);
    QCOMPARE(pzColumns.first(), QStringLiteral("k_id"));
    QCOMPARE(pzColumns.last(), QStringLiteral("k_rq"));
    QCOMPARE(column(db, "select name from pragma_table_info('zw_jfsjqkbdata')").size(), 22);
}

// Calling the table sequences again adds no second copy of any seed.
void TstDatabase::sequencesAreIdempotent()
{
    TestBooks books;
    SqlConnection &db = books.db();
    schema::createAllTables(db, "2014-01-01");
    schema::createAllTables(db, "2014-01-01");
    QCOMPARE(count(db, "zw_user"), 1);
    QCOMPARE(count(db, "zw_jsfs"), 12);
    QCOMPARE(count(db, "zw_skin"), 1);
    // Exactly one update row remains, carrying the date of the last call rather than the day the
    // books were made.
    QCOMPARE(column(db, "select up_date from zw_update"), QStringList{"2014-01-01"});
    // Rebuilding business tables twice keeps twelve payment kinds and one user.
    schema::recreateBusinessTables(db);
    schema::recreateBusinessTables(db);
    QCOMPARE(count(db, "zw_jsfs"), 12);
    QCOMPARE(count(db, "zw_user"), 1);
}

// recreateBusinessTables() empties vouchers, rates, common summaries and ledgers, but keeps the
// chart, users, departments and skin, and restores the full list of payment kinds.
void TstDatabase::recreateBusinessTablesKeepsBasics()
{
    TestBooks books;
    SqlConnection &db = books.db();
    books.makeAccount("101", "现金", "1", 1);
    books.makeOperator("li", "pw", "10000000");
    db.execSql("insert into zw_dept (k_dh,k_mc) values ('01','办公室')");
    db.execSql("update zw_skin set skin_name='Blue'");
    books.storeVoucherLine("2014-03-02", 1, 1, "1", "101", money("10"), {});
    db.execSql("insert into zw_huilv (k_bb) values ('美元')");
    db.execSql("insert into zw_cyzy (k_dh,k_mc) values ('1','x')");
    db.execSql("insert into zw_mxz (k_kmdh) values ('101')");
    // A payment kind is removed so that the refill can be seen afterwards.
    db.execSql("delete from zw_jsfs where k_dh='C'");

    schema::recreateBusinessTables(db);

    QCOMPARE(count(db, "zw_kmzh"), 1);
    // admin plus li.
    QCOMPARE(count(db, "zw_user"), 2);
    QCOMPARE(count(db, "zw_dept"), 1);
    QCOMPARE(db.lookupValue("select skin_name from zw_skin"), QStringLiteral("Blue"));
    for (const char *table : {"zw_pz", "zw_huilv", "zw_cyzy", "zw_mxz", "zw_zz", "zw_pzdept"})
        QCOMPARE(count(db, table), 0);
    QCOMPARE(count(db, "zw_jsfs"), 12);
}

void TstDatabase::sqlOperations()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // A missing row gives an empty QString.
    QCOMPARE(db.lookupValue("select k_km from zw_kmzh where k_kmdh=?", {"nothing"}), QString());
    db.execSql("insert into zw_cyzy (k_dh,k_mc) values ('1',NULL)");
    // A NULL value also gives an empty QString.
    QCOMPARE(db.lookupValue("select k_mc from zw_cyzy"), QString());
    db.dropTableIfExists("no_such_table");
    // A name that is not an identifier is ignored rather than run, so zw_pz is still there.
    db.dropTableIfExists("zw_cyzy; drop table zw_pz"); // not an identifier: nothing happens
    QVERIFY(db.tableExists("zw_pz"));
    // SQL errors surface as DbError exceptions.
    QVERIFY_THROWS_EXCEPTION(DbError, db.execSql("select * from no_such_table"));

    // A value with quotes is data, never SQL.
    const QString nasty = "x'); drop table zw_pz; --";
    // Bound parameters carry the quotes and semicolons as text.
    db.execSql("insert into zw_cyzy (k_dh,k_mc) values (?,?)", {"2", nasty});
    QCOMPARE(db.lookupValue("select k_mc from zw_cyzy where k_dh=?", {"2"}), nasty);
    QVERIFY(db.tableExists("zw_pz"));

    // Reopening the open set works.
    books.dm().openAccountDb("cwgl.mdb");
    books.dm().openAccountDb("cwgl.mdb");
    QCOMPARE(count(books.db(), "zw_cyzy"), 2);
}

void TstDatabase::rowReaderGivesEveryTextBack()
{
    // A long list reads repeated texts once and hands the same text out again: a column of
    // 300 names coming back in turn (more than the reader keeps, many of one length, Chinese
    // and Latin), an empty text, NULL and texts too long to be kept must each come back as
    // they were stored, row after row.
    TestBooks books;
    SqlConnection &db = books.db();
    // The checks run in order, so i=0 is NULL and i=89 is empty text. Otherwise k=(i*7)%300 runs
    // through all 300 values every 300 rows, because 7 and 300 share no factor. For example, i=1
    // gives k=7, "名007", and i=2 gives k=14, "n014".
    auto nameOf = [](int i) -> QVariant {
        if (i % 97 == 0)
            return QVariant(); // NULL
        if (i % 89 == 0)
            return QStringLiteral("");
        if (i % 83 == 0)
            return QStringLiteral("一段很长的摘要文字，超过二十四个字节的文本") + QString::number(i);
        const int k = (i * 7) % 300;
        return k % 2 ? QStringLiteral("名%1").arg(k, 3, 10, QLatin1Char('0')) : QStringLiteral("n%1").arg(k, 3, 10, QLatin1Char('0'));
    };
    // 3000 rows cycle through the 300 names ten times.
    constexpr int kRows = 3000;
    {
        // One transaction for all the inserts.
        Transaction tx(db);
        for (int i = 0; i < kRows; ++i)
            db.execSql("insert into zw_cyzy (k_dh,k_mc) values (?,?)",
                       {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), nameOf(i)});
        tx.commit();
    }
    RowReader r(db, "select k_dh,k_mc from zw_cyzy order by k_dh");
    int i = 0;
    for (; r.next(); ++i) {
        QCOMPARE(r.text(0), QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
        // Only NULL counts as null; the empty text at i=89 does not.
        QCOMPARE(r.isNull(1), !nameOf(i).isValid());
        // A NULL row must read as empty text, the same as QVariant().toString().
        QCOMPARE(r.text(1), nameOf(i).toString());
    }
    // Exactly as many rows come back as were stored.
    QCOMPARE(i, kRows);
}

// A Transaction that is destroyed without commit() rolls back, and a nested one rolls back only
// its own part.
void TstDatabase::transactionsRollBack()
{
    TestBooks books;
    SqlConnection &db = books.db();
    try {
        // The exception unwinds before commit(), so the first insert is undone.
        Transaction tx(db);
        db.execSql("insert into zw_cyzy (k_dh) values ('1')");
        db.execSql("insert into no_such_table values (1)");
        tx.commit();
    } catch (const DbError &) {
    }
    QCOMPARE(count(db, "zw_cyzy"), 0);

    {
        Transaction outer(db);
        db.execSql("insert into zw_cyzy (k_dh) values ('outer')");
        {
            Transaction inner(db);
            db.execSql("insert into zw_cyzy (k_dh) values ('inner')");
            // not committed: rolled back alone
        }
        {
            Transaction inner(db);
            db.execSql("insert into zw_cyzy (k_dh) values ('kept')");
            inner.commit();
        }
        // The uncommitted inner block is gone and the committed one stays, in insertion order.
        outer.commit();
    }
    QCOMPARE(column(db, "select k_dh from zw_cyzy order by id"), (QStringList{"outer", "kept"}));

    // A failing table sequence leaves nothing half-built behind.
    db.execSql("insert into zw_huilv (k_bb) values ('美元')");
    try {
        Transaction tx(db);
        schema::recreateBusinessTables(db);
        db.execSql("insert into no_such_table values (1)");
        tx.commit();
    } catch (const DbError &) {
    }
    // The rebuild inside the failed transaction is undone, so the rate row is still there.
    QCOMPARE(count(db, "zw_huilv"), 1);
}

void TstDatabase::booksAreDurableAndShared()
{
    TestBooks books;
    // The books run with a write-ahead log, full sync and a busy timeout of at least 2000 ms.
    QCOMPARE(books.db().lookupValue("PRAGMA journal_mode"), QStringLiteral("wal"));
    QCOMPARE(books.db().lookupValue("PRAGMA synchronous"), QStringLiteral("2")); // FULL
    QVERIFY(books.db().lookupValue("PRAGMA busy_timeout").toInt() >= 2000);
    // Working lines live in the connection's own schema in memory: keying them writes nothing
    // to the file, and another connection to the same books has its own.
    SqlConnection &db = books.db();
    const QString wal = db.filePath() + "-wal";
    // The log size is taken so that writes to the work schema can be shown not to touch it.
    const qint64 logBefore = QFileInfo(wal).size();
    {
        // Immediate mode works for a write to the work schema alone.
        Transaction tx(db, Transaction::Immediate);
        db.execSql("insert into work.zw_pztmp (k_kmdh,k_zz,k_session) values ('101','admin','s')");
        tx.commit();
    }
    db.execSql("update work.zw_pztmp set k_zy='行' where k_session=?", {"s"});
    // The log did not grow, so the work rows stayed off the file.
    QCOMPARE(QFileInfo(wal).size(), logBefore);
    SqlConnection other("other");
    other.open(db.filePath());
    // The second connection creates its own work tables and sees none of the first's rows, whether
    // the name is qualified or not.
    schema::createWorkTables(other);
    QCOMPARE(other.lookupValue("select count(*) from work.zw_pztmp"), QStringLiteral("0"));
    QCOMPARE(other.lookupValue("select count(*) from zw_pztmp"), QStringLiteral("0"));
    QCOMPARE(db.lookupValue("select k_zy from work.zw_pztmp"), QStringLiteral("行"));
    other.close();
    // New books files are single files until opened: no log left beside them.
    QVERIFY(!QFile::exists(books.home() + "/data/codeinfo.dll-wal"));
    CatalogScope catalog(books.dm());
    QCOMPARE(books.dm().catalog().lookupValue("PRAGMA journal_mode"), QStringLiteral("wal"));
}

// A set opened only to read (consolidated statements read a hundred of them): it reads what a
// desk saves meanwhile and refuses every write.
void TstDatabase::readingWritesNothing()
{
    // A second DataModule on the same home opens the set only to read.
    TestBooks books;
    DataModule reader(books.home());
    reader.openAccountDbForReading("cwgl.mdb");
    SqlConnection &db = reader.account();
    QCOMPARE(db.lookupValue("select count(*) from zw_user where u_name='admin'"), QStringLiteral("1"));
    // Writes and schema changes through the reading connection throw.
    QVERIFY_THROWS_EXCEPTION(DbError, db.execSql("update zw_user set u_pwd='x'"));
    QVERIFY_THROWS_EXCEPTION(DbError, db.execSql("create table zw_new (x integer)"));

    books.db().execSql("insert into zw_jsfs (k_dh,k_mc) values ('Z1','工会转帐')");
    // A commit made after the reader opened is visible to it.
    QCOMPARE(db.lookupValue("select k_mc from zw_jsfs where k_dh='Z1'"), QStringLiteral("工会转帐"));
    reader.closeAccountDb();
    // The refused update left no trace.
    QCOMPARE(books.db().lookupValue("select count(*) from zw_user where u_pwd='x'"), QStringLiteral("0"));
}

void TstDatabase::immediateTakesTheWriteLockAtOnce_data()
{
    // The mode is held as an int, which QTest stores without registering the enum, and is cast
    // back when used.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherWrites");
    // A deferred guard that read first cannot write after another program wrote: it fails
    // halfway, without waiting. An immediate guard makes the other program wait instead.
    QTest::newRow("deferred") << int(Transaction::Deferred) << true;
    QTest::newRow("immediate") << int(Transaction::Immediate) << false;
}

// The second connection waits only 50 ms, so a blocked write fails quickly.
void TstDatabase::immediateTakesTheWriteLockAtOnce()
{
    QFETCH(int, mode);
    QFETCH(bool, otherWrites);
    TestBooks books;
    SqlConnection other(QStringLiteral("tst_other"));
    other.open(books.db().filePath());
    other.execSql("PRAGMA busy_timeout=50");
    // Turns a DbError into false, so each write yields success or failure.
    auto writes = [](SqlConnection &db, const char *what) {
        try {
            db.execSql("insert into zw_cyzy (k_dh) values (?)", {QString::fromLatin1(what)});
            return true;
        } catch (const DbError &) {
            return false;
        }
    };
    {
        Transaction tx(books.db(), Transaction::Mode(mode));
        // The read starts the transaction. Deferred mode takes no write lock, so the other
        // connection's insert goes through, and this connection's later write then fails.
        // Immediate mode holds the lock from the start, so the other connection times out.
        books.db().lookupValue("select count(*) from zw_cyzy");
        QCOMPARE(writes(other, "other"), otherWrites);
        QCOMPARE(writes(books.db(), "mine"), !otherWrites);
        // A deferred transaction that failed its write is left uncommitted and rolls back at the
        // end of the block.
        if (!otherWrites)
            tx.commit();
    }
    // Only the write that succeeded remains.
    QCOMPARE(column(books.db(), "select k_dh from zw_cyzy"), QStringList{otherWrites ? "other" : "mine"});

    // An immediate guard rolls back like any other, and nests savepoints inside it.
    {
        // The inner transaction commits into the outer one, which is not committed, so "gone" is
        // undone.
        Transaction tx(books.db(), Transaction::Immediate);
        books.db().execSql("insert into zw_cyzy (k_dh) values ('gone')");
        Transaction inner(books.db(), Transaction::Immediate);
        inner.commit();
    }
    QCOMPARE(count(books.db(), "zw_cyzy"), 1);
    // No transaction level is left open once both guards end.
    QCOMPARE(books.db().transactionDepth(), 0);
    // The other connection can write, so the write lock was released.
    QVERIFY(writes(other, "after"));
}

// A copy killed halfway leaves its partial file behind; the next copy into that folder removes
// it, and never the partial file of a copy still being written, whose writer holds its lock.
void TstDatabase::abandonedPartialCopiesAreSwept()
{
    // Files named .qv-*.part, with their -journal and -wal companions, are partial copies.
    // "mine.part" lacks the prefix and ".qv-kept-12-cwgl.mdb" lacks the suffix, so both are left
    // alone.
    TestBooks books;
    QTemporaryDir folder;
    const QDir dir(folder.path());
    for (const char *name : {".qv-dead00000001.part", ".qv-dead00000001.part-journal",
                             ".qv-dead00000002.part-wal", // the log alone survived
                             ".qv-live00000003.part", "mine.part", ".qv-kept-12-cwgl.mdb"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Another copy at work on the live one: its lock is on its own open file.
    const int writer = ::open(QFile::encodeName(dir.filePath(".qv-live00000003.part")).constData(), O_RDONLY);
    QVERIFY(writer >= 0);
    QCOMPARE(::flock(writer, LOCK_EX), 0);

    // Copying into the folder sweeps it: the dead part files and the lone log go, and the locked
    // one stays.
    dbcopy::copyDatabaseToFile(books.db(), dir.filePath("copy.mdb"));
    const QDir::Filters all = QDir::Files | QDir::Hidden;
    QCOMPARE(dir.entryList(all, QDir::Name),
             (QStringList{".qv-kept-12-cwgl.mdb", ".qv-live00000003.part", "copy.mdb", "mine.part"}));

    // Once its writer is gone it is abandoned too.
    ::close(writer);
    // Once the lock is gone, a sweep alone removes it.
    dbcopy::sweepAbandonedCopies(folder.path());
    QCOMPARE(dir.entryList(all, QDir::Name), (QStringList{".qv-kept-12-cwgl.mdb", "copy.mdb", "mine.part"}));
}

// A copy is a single consistent file that holds only committed rows, can replace an existing file,
// and cannot be made onto its own source.
void TstDatabase::copiesAreConsistentSingleFiles()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // 200 rows of 300 characters each fill the log with committed pages.
    for (int i = 0; i < 200; ++i)
        db.execSql("insert into zw_cyzy (k_dh,k_mc) values (?,?)", {QString::number(i), QString(300, QChar(u'账'))});
    // Committed pages still sit in the log: a file copy of the main file would miss them.
    QVERIFY(QFileInfo(db.filePath() + "-wal").size() > 0);
    // Rows another connection has not committed are not part of the copy.
    SqlConnection writer(QStringLiteral("tst_writer"));
    writer.open(db.filePath());
    // Kept in an optional so the open transaction can be ended on purpose further down.
    std::optional<Transaction> pending;
    pending.emplace(writer);
    writer.execSql("insert into zw_cyzy (k_dh) values ('uncommitted')");

    const QString copy = books.home() + "/backup.mdb";
    QFile::remove(copy);
    dbcopy::copyDatabaseToFile(db, copy);
    // The copy has no log beside it.
    QVERIFY(!QFile::exists(copy + "-wal"));
    QFile raw(copy);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray header = raw.read(20);
    // In the SQLite header, byte 18 is the write version: 1 is the rollback journal and 2 is the
    // write-ahead log.
    QCOMPARE(int(header.at(18)), 1); // rollback journal: the copy is one file
    raw.close();
    {
        SqlConnection check(QStringLiteral("tst_copy"));
        check.open(copy);
        // All 200 committed rows are there, and none of the uncommitted ones.
        QCOMPARE(count(check, "zw_cyzy"), 200);
        QCOMPARE(check.lookupValue("PRAGMA integrity_check"), QStringLiteral("ok"));
        // A copy over an existing file replaces it whole.
        check.execSql("delete from zw_cyzy");
    }
    dbcopy::copyDatabaseToFile(db, copy);
    // No partial files are left in the home after a replacing copy.
    QVERIFY(QDir(books.home()).entryList({"*.part*"}, QDir::Files | QDir::Hidden).isEmpty());
    // Copying a database onto its own file throws.
    QVERIFY_THROWS_EXCEPTION(DbError, dbcopy::copyDatabaseToFile(db, db.filePath()));

    // Restoring into open books: the target takes the source's content, and stays usable.
    SqlConnection restored(QStringLiteral("tst_restore"));
    restored.open(copy);
    // Leaves the ten rows with ids 1 to 10.
    restored.execSql("delete from zw_cyzy where id>10");
    pending.reset(); // rolled back
    // The source's ten rows replace the books' content while both connections stay open.
    dbcopy::copyDatabase(restored, db);
    QCOMPARE(count(db, "zw_cyzy"), 10);
    // The other connection sees the restored content too.
    QCOMPARE(count(writer, "zw_cyzy"), 10);
    QCOMPARE(db.lookupValue("PRAGMA integrity_check"), QStringLiteral("ok"));
}

// The numbering helpers take the largest number already used and add one, per month and per kind,
// leaving gaps as they are.
void TstDatabase::voucherNumbers()
{
    TestBooks books;
    SqlConnection &db = books.db();
    QCOMPARE(nextVoucherSerial(db, "2014-03"), QStringLiteral("1"));
    QCOMPARE(nextKindNumber(db, "2014-03", "1"), QStringLiteral("1"));

    books.storeVoucherLine("2014-03-01", 1, 1, "1", "101", money("1"), {});
    books.storeVoucherLine("2014-03-01", 1, 1, "1", "102", {}, money("1"));
    // On these lines the second argument is the month's serial and the third the number within the
    // kind.
    books.storeVoucherLine("2014-03-05", 2, 2, "1", "101", money("1"), {});
    books.storeVoucherLine("2014-03-31", 5, 1, "2", "101", {}, money("1"));
    books.storeVoucherLine("2014-04-01", 9, 4, "3", "101", money("1"), {});
    books.storeVoucherLine("2014-02-28", 7, 7, "3", "101", money("1"), {});

    // March uses serials 1, 1, 2 and 5, so the next one is 6.
    QCOMPARE(nextVoucherSerial(db, "2014-03"), QStringLiteral("6")); // gaps stay
    // Kind "1" in March has numbers 1, 1 and 2, so the next is 3. Kind "2" has 1, so its next is
    // 2.
    QCOMPARE(nextKindNumber(db, "2014-03", "1"), QStringLiteral("3"));
    QCOMPARE(nextKindNumber(db, "2014-03", "2"), QStringLiteral("2"));
    // Kind "3" has lines only in February and April.
    QCOMPARE(nextKindNumber(db, "2014-03", "3"), QStringLiteral("1")); // each kind counts alone
    QCOMPARE(nextVoucherSerial(db, "2014-05"), QStringLiteral("1"));   // a fresh month
    // April's one line carries serial 9.
    QCOMPARE(nextVoucherSerial(db, "2014-04"), QStringLiteral("10"));

    // The month lookups are served by the index.
    QSqlQuery q = db.openSelect("explain query plan select max(k_lsh) from zw_pz where substr(k_rq,1,7)=?",
                                {"2014-03"});
    QString detail;
    // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, which names the index used.
    while (q.next())
        detail += q.value(3).toString() + ' ';
    QVERIFY2(detail.contains("ix_pz_month_lsh"), qPrintable(detail));
}

// nextSerial() starts at 1001 on an empty table and otherwise returns the largest code plus one.
void TstDatabase::serialsAndForeignData()
{
    TestBooks books;
    SqlConnection &db = books.db();
    QCOMPARE(nextSerial(db, "zw_cypz", "k_dh"), QStringLiteral("1001"));
    db.execSql("insert into zw_cypz (k_dh) values ('1001')");
    db.execSql("insert into zw_cypz (k_dh) values ('1005')");
    // 1001 and 1005 give 1006; the gap stays.
    QCOMPARE(nextSerial(db, "zw_cypz", "k_dh"), QStringLiteral("1006"));
    db.execSql("insert into zw_cypz (k_dh) values ('abc')");
    // A code that is not numeric makes it throw instead of guessing.
    QVERIFY_THROWS_EXCEPTION(DbError, nextSerial(db, "zw_cypz", "k_dh"));
    // A table name with SQL in it is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, nextSerial(db, "zw_cypz; drop table zw_pz", "k_dh"));

    books.dm().openCatalogDb();
    // The catalog serial is 100001 with the seeded set present, and also after every row is
    // deleted.
    QCOMPARE(nextCatalogSerial(books.dm().catalog(), "zw_ztxx", "zt_sn"), QStringLiteral("100001"));
    books.dm().catalog().execSql("delete from zw_ztxx");
    QCOMPARE(nextCatalogSerial(books.dm().catalog(), "zw_ztxx", "zt_sn"), QStringLiteral("100001"));
    books.dm().closeCatalogDb();
}

// makeAccount() fills the full name and parent code from the ancestors of the same year.
void TstDatabase::parentCodesAndFullNames()
{
    TestBooks books;
    SqlConnection &db = books.db();
    const CodeLevels levels = books.session().codeLevels();
    books.makeAccount("101", "现金");
    books.makeAccount("10101", "人民币");
    books.makeAccount("1010101", "库存");
    books.makeAccount("1010101", "库存", "1", 3, "1", "2013"); // the same code in another year
    QCOMPARE(column(db, "select k_kmqc from zw_kmzh where k_nian='2014' order by k_kmdh"),
             (QStringList{"现金", "现金-人民币", "现金-人民币-库存"}));
    // The previous-year row has no ancestors in its own year, so its full name is its own name.
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_nian='2013'"), QStringLiteral("库存")); // no ancestors
    QCOMPARE(db.lookupValue("select k_pkmdh from zw_kmzh where k_kmdh='1010101' and k_nian='2014'"),
             QStringLiteral("10101"));
    // A level-1 account has an empty parent code.
    QCOMPARE(db.lookupValue("select k_pkmdh from zw_kmzh where k_kmdh='101'"), QString());

    // Renaming a parent and re-syncing the year rewrites every descendant; other years stay.
    db.execSql("update zw_kmzh set k_km='库存现金' where k_kmdh='101'");
    db.execSql("update zw_kmzh set k_kmqc='stale'");
    // Only the working year is re-synced: each descendant picks up the parent's new name, while
    // the previous year keeps "stale".
    accounttree::syncFullNames(db, levels, "2014");
    QCOMPARE(column(db, "select k_kmqc from zw_kmzh where k_nian='2014' order by k_kmdh"),
             (QStringList{"库存现金", "库存现金-人民币", "库存现金-人民币-库存"}));
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_nian='2013'"), QStringLiteral("stale"));

    // A missing ancestor is skipped.
    books.makeAccount("1020101", "孤儿");
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_kmdh='1020101'"), QStringLiteral("孤儿"));
    // Builds the full name a proposed name would get, from the stored names of the ancestors.
    QCOMPARE(accounttree::buildFullName(db, levels, "2014", "1010101", "新名"), QStringLiteral("库存现金-人民币-新名"));

    // Parent codes follow the account set's own levels.
    const CodeLevels fourTwo({4, 2, 2, 0, 0, 0});
    books.makeAccount("100101", "x");
    accounttree::updateParentCode(db, fourTwo, "100101");
    QCOMPARE(db.lookupValue("select k_pkmdh from zw_kmzh where k_kmdh='100101'"), QStringLiteral("1001"));
}

void TstDatabase::cashAndBankAccounts()
{
    TestBooks books;
    SqlConnection &db = books.db();
    const CodeLevels levels = books.session().codeLevels();
    // An empty chart gives an empty code.
    QCOMPARE(accounttree::firstCashCode(db, levels, "2014"), QString());
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("10101", "零用金", "1", 1); // not level 1
    books.makeAccount("103", "现金二", "1", 1);
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("100", "去年现金", "1", 1, "1", "2013");
    // 101 wins over 103 though it was added later, so the choice follows code order. 10101 is not
    // level 1, and 100 belongs to the previous year.
    QCOMPARE(accounttree::firstCashCode(db, levels, "2014"), QStringLiteral("101"));
    QCOMPARE(accounttree::firstCashName(db, levels, "2014"), QStringLiteral("现金"));
    QCOMPARE(accounttree::firstBankCode(db, levels, "2014"), QStringLiteral("102"));
    QCOMPARE(accounttree::firstBankName(db, levels, "2014"), QStringLiteral("银行存款"));
    // Asked for the previous year, the same lookup finds 100.
    QCOMPARE(accounttree::firstCashCode(db, levels, "2013"), QStringLiteral("100"));
}

void TstDatabase::workingRowsBelongToTheirOperator()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // Working rows are keyed by operator and session in both tables.
    for (const char *who : {"admin", "li"}) {
        for (const char *session : {"s1", "s2"}) {
            db.execSql("insert into work.zw_pztmp (k_kmdh,k_zz,k_session) values ('101',?,?)", {who, session});
            db.execSql("insert into work.zw_pzdepttmp (k_bm,k_zz,k_session) values ('01',?,?)", {who, session});
        }
    }
    voucherwork::clearVoucherWork(db, "admin", "s1");
    const QStringList left{"admin s2", "li s1", "li s2"};
    // Clearing removes only admin's s1 rows, from both tables, and keeps the rest in order.
    QCOMPARE(column(db, "select k_zz||' '||k_session from work.zw_pztmp order by id"), left);
    QCOMPARE(column(db, "select k_zz||' '||k_session from work.zw_pzdepttmp order by id"), left);

    voucherwork::addBlankCommonLine(db, "1001");
    // A blank common line is added only while none is blank, so the second call adds nothing.
    voucherwork::addBlankCommonLine(db, "1001");
    QCOMPARE(count(db, "zw_cypzmxtmp"), 1);
    db.execSql("update zw_cypzmxtmp set k_kmdh='101'");
    // Once the line has an account code it is no longer blank, so a new one is added.
    voucherwork::addBlankCommonLine(db, "1001");
    QCOMPARE(count(db, "zw_cypzmxtmp"), 2);
    voucherwork::clearCommonVoucherWork(db);
    QCOMPARE(count(db, "zw_cypzmxtmp"), 0);
}

void TstDatabase::comboFillers()
{
    TestBooks books;
    SqlConnection &db = books.db();
    db.execSql("insert into zw_dept (k_dh,k_mc) values ('01','办公室')");
    db.execSql("insert into zw_dept (k_dh,k_mc) values ('02','财务科')");

    // The leading argument "-9" yields a first item with empty text and code "-1", followed by the
    // rows in id order with k_dh as their codes.
    const QList<ComboItem> coded = fillCodedCombo(db, "zw_dept", "k_mc", "-9", "id", "k_dh");
    QCOMPARE(coded.size(), 3);
    QCOMPARE(coded.at(0), (ComboItem{"", "-1"}));
    QCOMPARE(coded.at(2), (ComboItem{"财务科", "02"}));
    // Given other text, the leading item carries that text, still with code "-1".
    QCOMPARE(fillCodedCombo(db, "zw_dept", "k_mc", "全部", "id", "k_dh").first(), (ComboItem{"全部", "-1"}));

    const SqlFilter onlyOffice{"where k_dh=?", {"01"}};
    // Rows matching the filter come first, then a trailing "-1" item carrying the given text.
    const QList<ComboItem> filtered = fillFilteredCombo(db, "zw_dept", "k_mc", "其它", onlyOffice, "id", "k_dh");
    QCOMPARE(filtered, (QList<ComboItem>{{"办公室", "01"}, {"其它", "-1"}}));
    QCOMPARE(fillFilteredCombo(db, "zw_dept", "k_mc", "其它", {}, "id", "k_dh").size(), 2); // no trailing item
    // The code-name filler joins code and name with '-'.
    QCOMPARE(fillCodeNameCombo(db, "zw_dept", "k_mc", "", onlyOffice, "id", "k_dh").first().text,
             QStringLiteral("01-办公室"));
    const QList<ComboItem> plain = fillPlainCombo(db, "zw_jsfs", "k_mc", "", true, "id");
    // true adds one leading item before the twelve payment kinds, so the first kind is at index 1.
    QCOMPARE(plain.size(), 13);
    QCOMPARE(plain.at(1).text, QStringLiteral("现金"));
    // A table argument with a clause in it throws.
    QVERIFY_THROWS_EXCEPTION(DbError, fillPlainCombo(db, "zw_dept where 1=1", "k_mc", "", false, "id"));
}

void TstDatabase::serverLocations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("schema"); // empty when refused
    QTest::addColumn<QString>("refusal"); // part of the message

    // Accepted forms include a host with a port and a socket folder given in the query. The
    // schema, zt_ followed by digits, comes after '#'.
    QTest::newRow("host and port") << "postgresql://zgh@db.example:5433/books#zt_100001" << "zt_100001" << "";
    QTest::newRow("socket folder in the query") << "postgresql://postgres@/books?host=/run/pg&port=5499#zt_7" << "zt_7" << "";
    // A password in the user part or in the query is refused, and the message points to a password
    // file.
    QTest::newRow("password in the URL") << "postgresql://zgh:secret@db/books#zt_1" << "" << "密码文件";
    QTest::newRow("password in the query") << "postgresql://zgh@db/books?password=secret#zt_1" << "" << "密码文件";
    // A schema that is not zt_ followed by digits is refused, including one with SQL appended.
    QTest::newRow("schema that is not a set's") << "postgresql://zgh@db/books#public" << "" << "模式名";
    QTest::newRow("schema with SQL in it") << "postgresql://zgh@db/books#zt_1;drop schema x" << "" << "模式名";
    QTest::newRow("not a server") << "mysql://zgh@db/books#zt_1" << "" << "postgresql://";
}

// A server set's URL carries no password and its schema is a set's: nothing else reaches SQL.
void TstDatabase::serverLocations()
{
    QFETCH(QString, text);
    QFETCH(QString, schema);
    QFETCH(QString, refusal);
    try {
        // parse() either throws DbError or returns a location whose text() gives back the input
        // unchanged.
        const ServerLocation location = serverlocation::parse(text);
        QVERIFY2(refusal.isEmpty(), qPrintable(location.text()));
        QCOMPARE(location.schema, schema);
        QCOMPARE(location.text(), text);
    } catch (const DbError &e) {
        // Refusal is acceptable only for rows that expect one, and the message must contain the
        // expected part.
        QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
    }
}

void TstDatabase::statementsForTheServer_data()
{
    // Each row pairs a statement in the file database's dialect with the exact text translate()
    // must give for the server.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("server");

    // Only unquoted ? marks become $1, $2 and so on; the one inside quotes stays.
    QTest::newRow("parameters numbered, quoted ? kept")
        << "select k_km from zw_kmzh where k_kmdh=? and k_zy<>'?' and k_nian=?"
        << "select k_km from zw_kmzh where k_kmdh=$1 and k_zy<>'?' and k_nian=$2";
    // The work schema becomes pg_temp, but not inside a string literal.
    QTest::newRow("scratch schema is the session's own")
        << "insert into work.zw_pztmp (k_zy) values ('work.x')"
        << "insert into pg_temp.zw_pztmp (k_zy) values ('work.x')";
    QTest::newRow("temporary tables") << "drop table temp.year_close" << "drop table pg_temp.year_close";
    // The main. prefix is dropped.
    QTest::newRow("the set's own tables") << "delete from main.zw_pztmp" << "delete from zw_pztmp";
    // Brackets are removed, the autoincrement key becomes a bigint identity key, and the other
    // column definitions stay as they are.
    QTest::newRow("bracketed names, subscripts kept")
        << "create table [zw_x] ([id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, [k_a] TEXT NULL)"
        << "create table zw_x (id bigint generated by default as identity primary key, k_a TEXT NULL)";
    QTest::newRow("write lock at the start") << "BEGIN IMMEDIATE" << "BEGIN";
    // char() becomes chr(); 1114111 is the highest Unicode code point, 0x10FFFF.
    QTest::newRow("code point") << "select ?||char(1114111)" << "select $1||chr(1114111)";
    // A unary plus before a name is dropped, while a binary plus and a '+' inside a string are
    // kept.
    QTest::newRow("sign before a name dropped, sums kept")
        << "select k_ye from zw_zz where +k_nian=? and (+k_jf)>0 and k_jf + k_df>0 and k_rq>='+'"
        << "select k_ye from zw_zz where k_nian=$1 and (k_jf)>0 and k_jf + k_df>0 and k_rq>='+'";
    // group_concat becomes string_agg with its argument cast to text and ',' as the default
    // separator. An explicit separator, even an empty one, is kept.
    QTest::newRow("texts of a group joined")
        << "select group_concat(k_rq||'#'||k_lsh), group_concat(k_id,''), group_concat(substr(k_rq,1,4),',') from zw_pz"
        << "select string_agg(cast(k_rq||'#'||k_lsh as text),','), string_agg(cast(k_id as text),''), "
           "string_agg(cast(substr(k_rq,1,4) as text),',') from zw_pz";
    // Unaliased subqueries in a from or join clause get the aliases qv_sub1 and qv_sub2 in order.
    // Aliased ones, and the one inside in (...), are left alone.
    QTest::newRow("subqueries in from named")
        << "select count(*) from (select distinct k_rq from zw_pz where k_id in (select k_id from zw_pzdept)) "
           "union all select x.n from (select 1 as n) x join (select 2) as y on 1=1 left join (select 3) on 1=1"
        << "select count(*) from (select distinct k_rq from zw_pz where k_id in (select k_id from zw_pzdept)) qv_sub1 "
           "union all select x.n from (select 1 as n) x join (select 2) as y on 1=1 left join (select 3) qv_sub2 on 1=1";
    // like and not like become their case-insensitive forms, and the word inside the string is
    // left alone.
    QTest::newRow("like ignores case") << "select k_km from zw_kmzh where k_jm like ? and k_km not like '%like%'"
                                       << "select k_km from zw_kmzh where k_jm ilike $1 and k_km not ilike '%like%'";
    // A length bound to substr is cast to integer; length(?) and the other parameters are not.
    QTest::newRow("substr's length as 32 bits")
        << "select substr(k_kmdh,1,?)=? from zw_pz where substr(k_dh,1,length(?))=?"
        << "select substr(k_kmdh,1,cast($1 as integer))=$2 from zw_pz where substr(k_dh,1,length($3))=$4";
    // A cross join followed by on becomes a plain join, in either letter case, and one without on
    // stays a cross join.
    QTest::newRow("cross join with on")
        << "select 1 from zw_pzdept b cross join zw_pz a on a.k_id=b.k_id cross join (select 0 as part) x "
           "CROSS JOIN zw_kmzh on 1=1"
        << "select 1 from zw_pzdept b join zw_pz a on a.k_id=b.k_id cross join (select 0 as part) x "
           "JOIN zw_kmzh on 1=1";
    // The not indexed hint is dropped.
    QTest::newRow("no index hint") << "select k_rq from zw_mxz not indexed where id>?" << "select k_rq from zw_mxz where id>$1";
}

void TstDatabase::statementsForTheServer()
{
    QFETCH(QString, sql);
    QFETCH(QString, server);
    QCOMPARE(server::translate(sql, true), server);
}

// Generates a main() that runs every slot without a GUI application.
QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
