// The catalog of account sets: numbering, the books of a new set, renaming and deleting,
// and creation that fails halfway leaving nothing behind.

#include "TestBooks.h"
#include "db/DataHome.h"
#include "db/SqlConnection.h"
#include "session/Logon.h"
#include "session/PasswordHash.h"
#include "sets/AccountSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace qv;
using qv::test::TestBooks;

namespace {

accountsets::NewSet newSet(const QString &name, const QString &startDate = QStringLiteral("2015-03-10"))
{
    accountsets::NewSet s;
    s.names = {name, QStringLiteral("第一机床厂工会"), QStringLiteral("机床工会"), QStringLiteral("王会计")};
    s.startDate = startDate;
    return s;
}

int count(SqlConnection &db, const QString &sql, const QVariantList &params = {})
{
    return db.lookupValue(sql, params).toInt();
}

int catalogRows(DataModule &dm) { return accountsets::list(dm).size(); }

// Names of the files in the data folder, the catalog and the default set left out.
QStringList setFiles(const QString &home)
{
    QStringList files = QDir(datahome::dataDir(home)).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("codeinfo.dll"));
    files.removeIf([](const QString &f) { return f.startsWith(QStringLiteral("cwgl.mdb")) ||
                                                 f.startsWith(QStringLiteral("codeinfo.dll")); });
    return files;
}

} // namespace

class TstAccountSets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbersFollowTheHighest();
    void newSetHoldsSeedsChartAndTemplates();
    void newSetLoginWorksAsAdmin();
    void chartOnlyWhereTheLevelsFit();
    void creationRefusals_data();
    void creationRefusals();
    void failedCatalogRowLeavesNoFile();
    void fullDiskLeavesNothing();
    void readOnlyFolderLeavesNothing();
    void strayFileIsNeverOverwritten();
    void modifyChangesOnlyTheNames();
    void namesAreStoredSanitised();
    void deleteRefusals_data();
    void deleteRefusals();
    void deleteRemovesRowAndFile();
    void deleteWithMissingFile();
};

void TstAccountSets::numbersFollowTheHighest()
{
    TestBooks books;
    QCOMPARE(accountsets::nextSerial(books.dm()), QStringLiteral("100001"));
    const auto first = accountsets::create(books.dm(), newSet("甲"));
    QVERIFY2(first.outcome.ok, qPrintable(first.outcome.message));
    QCOMPARE(first.outcome.message, QStringLiteral("帐套创建成功！"));
    QCOMPARE(first.sn, QStringLiteral("100001"));
    QCOMPARE(first.dbName, QStringLiteral("cwgl_100001.mdb"));
    const auto second = accountsets::create(books.dm(), newSet("乙"));
    QCOMPARE(second.sn, QStringLiteral("100002"));
    QCOMPARE(second.dbName, QStringLiteral("cwgl_100002.mdb"));
    QVERIFY(QFileInfo::exists(datahome::accountSetPath(books.home(), "cwgl_100002.mdb")));

    // Deleting the highest set frees its number again; a lower gap is not filled.
    QVERIFY(accountsets::remove(books.dm(), books.session(), "cwgl_100001.mdb").ok);
    QCOMPARE(accountsets::nextSerial(books.dm()), QStringLiteral("100003"));

    const QList<accountsets::AccountSet> sets = accountsets::list(books.dm());
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(0).dbName, QStringLiteral("cwgl.mdb"));
    QCOMPARE(sets.at(1).names.setName, QStringLiteral("乙"));
    // Only complete files: no temporary file left in the data folder.
    QCOMPARE(setFiles(books.home()), QStringList{"cwgl_100002.mdb"});
}

void TstAccountSets::newSetHoldsSeedsChartAndTemplates()
{
    TestBooks books;
    accountsets::NewSet wanted = newSet("新帐套", "2015-03-10");
    wanted.currency = "USD";
    const auto made = accountsets::create(books.dm(), wanted);
    QVERIFY2(made.outcome.ok, qPrintable(made.outcome.message));

    accountsets::AccountSet row;
    QVERIFY(accountsets::find(books.dm(), made.dbName, &row));
    QCOMPARE(row.sn, made.sn);
    QCOMPARE(row.year, QStringLiteral("2015"));
    QCOMPARE(row.month, QStringLiteral("03"));
    QCOMPARE(row.startDate, QStringLiteral("2015-03-10"));
    QCOMPARE(row.currency, QStringLiteral("USD"));
    QCOMPARE(row.currencyName, QStringLiteral("美元"));
    QCOMPARE(row.numberingKind, 2);
    QCOMPARE(row.voucherStyle + row.reviewFlow + row.summaryKind, 0);

    SqlConnection db("tst_new_set");
    db.open(datahome::accountSetPath(books.home(), made.dbName));
    QCOMPARE(count(db, "select count(*) from zw_user"), 1);
    QCOMPARE(db.lookupValue("select u_name from zw_user"), QStringLiteral("admin"));
    QVERIFY(PasswordHash::verify(db.lookupValue("select u_pwd from zw_user"), QString()));
    QCOMPARE(db.lookupValue("select u_xtsz from zw_user"), QStringLiteral("1111111111111111"));
    QCOMPARE(count(db, "select count(*) from zw_jsfs"), 12);
    QCOMPARE(db.lookupValue("select k_mc from zw_jsfs order by id limit 1"), QStringLiteral("现金"));
    QCOMPARE(count(db, "select count(*) from zw_skin"), 1);
    QCOMPARE(count(db, "select count(*) from zw_xtcs"), 1);
    QCOMPARE(count(db, "select count(*) from zw_update"), 1);
    // The standard chart in the set's own year, and the statements' templates for it.
    QVERIFY(count(db, "select count(*) from zw_kmzh where k_nian='2015'") > 40);
    QCOMPARE(count(db, "select count(*) from zw_kmzh where k_nian<>'2015'"), 0);
    QCOMPARE(db.lookupValue("select k_kmqc from zw_kmzh where k_kmdh='40301'"), QStringLiteral("上级补助收入-回拨补助"));
    for (const char *model : {"zw_zcfzbmodel", "zw_srzcbmodel", "zw_yjsbmodel", "zw_wlkxmxbmodel", "zw_jfsjqkbmodel"})
        QVERIFY2(count(db, QStringLiteral("select count(*) from %1").arg(model)) > 0, model);
    // Nothing of the books the set was created from.
    for (const char *table : {"zw_pz", "zw_mxz", "zw_zz", "zw_dept", "zw_cyzy", "zw_huilv", "zw_zcfzbdata"})
        QVERIFY2(count(db, QStringLiteral("select count(*) from %1").arg(table)) == 0, table);
    // The file is one self-contained database.
    QCOMPARE(db.lookupValue("pragma integrity_check"), QStringLiteral("ok"));
}

void TstAccountSets::newSetLoginWorksAsAdmin()
{
    TestBooks books;
    const auto made = accountsets::create(books.dm(), newSet("登录帐套"));
    QVERIFY(made.outcome.ok);
    // The login lists it, and admin with an empty password gets in.
    bool listed = false;
    for (const ComboItem &item : logon::accountSets(books.dm()))
        listed = listed || (item.code == made.dbName && item.text == QStringLiteral("登录帐套"));
    QVERIFY(listed);
    SessionState session;
    const Outcome in = logon::login(books.dm(), session, made.dbName, "登录帐套", "admin", "", "2015-03-10");
    QVERIFY2(in.ok, qPrintable(in.message));
    QCOMPARE(session.unitShortName, QStringLiteral("机床工会"));
}

void TstAccountSets::chartOnlyWhereTheLevelsFit()
{
    TestBooks books;
    accountsets::NewSet wanted = newSet("四位一级");
    // Together exactly as long as a stored code (one more is refused among the refusals).
    wanted.levels = {4, 9, 9, 6, 2, 2};
    QVERIFY(!accountsets::standardChartFits(wanted.levels));
    QVERIFY(accountsets::standardChartFits({3, 2, 3, 3, 2, 2}));
    const auto made = accountsets::create(books.dm(), wanted);
    QVERIFY2(made.outcome.ok, qPrintable(made.outcome.message));
    accountsets::AccountSet row;
    QVERIFY(accountsets::find(books.dm(), made.dbName, &row));
    QCOMPARE(row.levels, (std::array<int, 6>{4, 9, 9, 6, 2, 2}));

    SqlConnection db("tst_levels");
    db.open(datahome::accountSetPath(books.home(), made.dbName));
    QCOMPARE(count(db, "select count(*) from zw_kmzh"), 0);
    QCOMPARE(count(db, "select count(*) from zw_zcfzbmodel"), 0);
    QCOMPARE(count(db, "select count(*) from zw_user"), 1);
}

void TstAccountSets::creationRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("message");
    const QList<int> std{3, 2, 2, 2, 2, 2};
    QTest::newRow("no set name") << " " << "u" << "s" << "m" << std << "RMB" << "2015-01-01" << "帐套名称必须填写！";
    QTest::newRow("no unit, no manager") << "n" << "" << "s" << "" << std << "RMB" << "2015-01-01"
                                         << "单位名称必须填写！";
    QTest::newRow("no short name") << "n" << "u" << "" << "m" << std << "RMB" << "2015-01-01" << "单位简称必须填写！";
    QTest::newRow("no manager") << "n" << "u" << "s" << "  " << std << "RMB" << "2015-01-01" << "财务负责人必须填写！";
    QTest::newRow("name only of dropped characters") << "**" << "u" << "s" << "m" << std << "RMB" << "2015-01-01"
                                                     << "帐套名称必须填写！";
    QTest::newRow("manager too long") << "n" << "u" << "s" << QString(33, QChar(0x738B)) << std << "RMB"
                                      << "2015-01-01" << "财务负责人不能超过32个字！";
    QTest::newRow("level 1 of 2") << "n" << "u" << "s" << "m" << QList<int>{2, 2, 2, 2, 2, 2} << "RMB" << "2015-01-01"
                                  << "科目级长：第一级应为3到9位，第二到六级应为2到9位！";
    QTest::newRow("level 6 of 10") << "n" << "u" << "s" << "m" << QList<int>{3, 2, 2, 2, 2, 10} << "RMB"
                                   << "2015-01-01" << "科目级长：第一级应为3到9位，第二到六级应为2到9位！";
    QTest::newRow("codes longer than stored") << "n" << "u" << "s" << "m" << QList<int>{9, 9, 9, 2, 2, 2} << "RMB"
                                              << "2015-01-01" << "科目级长合计不能超过32位！";
    QTest::newRow("currency") << "n" << "u" << "s" << "m" << std << "EUR" << "2015-01-01"
                              << "本位币代码只能是 RMB、USD、GBP、JPY！";
    QTest::newRow("start date") << "n" << "u" << "s" << "m" << std << "RMB" << "2015-02-30"
                                << "帐套启用日期“2015-02-30”无效，应为 yyyy-MM-dd 格式的日期！";
}

void TstAccountSets::creationRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, shortName);
    QFETCH(QString, manager);
    QFETCH(QList<int>, levels);
    QFETCH(QString, currency);
    QFETCH(QString, start);
    QFETCH(QString, message);
    TestBooks books;
    accountsets::NewSet wanted;
    wanted.names = {name, unit, shortName, manager};
    for (int i = 0; i < 6; ++i)
        wanted.levels[i] = levels.at(i);
    wanted.currency = currency;
    wanted.startDate = start;
    const auto made = accountsets::create(books.dm(), wanted);
    QVERIFY(!made.outcome.ok);
    QCOMPARE(made.outcome.message, message);
    QCOMPARE(catalogRows(books.dm()), 1);
    QCOMPARE(setFiles(books.home()), QStringList());
}

void TstAccountSets::failedCatalogRowLeavesNoFile()
{
    TestBooks books;
    // The catalog refuses the row after the file is already in place.
    books.dm().openCatalogDb();
    books.dm().catalog().execSql("create trigger no_rows before insert on zw_ztxx "
                                 "begin select raise(abort, 'catalog refused'); end");
    books.dm().closeCatalogDb();

    const auto made = accountsets::create(books.dm(), newSet("失败"));
    QVERIFY(!made.outcome.ok);
    QVERIFY2(made.outcome.message.startsWith(QStringLiteral("帐套创建失败：")), qPrintable(made.outcome.message));
    QVERIFY(made.outcome.message.contains(QStringLiteral("catalog refused")));
    QCOMPARE(catalogRows(books.dm()), 1);
    QCOMPARE(setFiles(books.home()), QStringList());
}

void TstAccountSets::fullDiskLeavesNothing()
{
    TestBooks books;
    // A file size limit stands in for a full disk: writing the new books fails partway.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto made = accountsets::create(books.dm(), newSet("满盘"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!made.outcome.ok);
    QVERIFY2(made.outcome.message.startsWith(QStringLiteral("帐套创建失败：")), qPrintable(made.outcome.message));
    QCOMPARE(catalogRows(books.dm()), 1);
    QCOMPARE(setFiles(books.home()), QStringList());
    // Nothing stuck: the next try works and takes the first number.
    QCOMPARE(accountsets::create(books.dm(), newSet("满盘")).sn, QStringLiteral("100001"));
}

void TstAccountSets::readOnlyFolderLeavesNothing()
{
    if (::geteuid() == 0)
        QSKIP("the superuser writes into read-only folders");
    TestBooks books;
    const QString data = datahome::dataDir(books.home());
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto made = accountsets::create(books.dm(), newSet("只读"));
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!made.outcome.ok);
    QVERIFY2(made.outcome.message.startsWith(QStringLiteral("帐套创建失败：")), qPrintable(made.outcome.message));
    QCOMPARE(catalogRows(books.dm()), 1);
    QCOMPARE(setFiles(books.home()), QStringList());
}

void TstAccountSets::strayFileIsNeverOverwritten()
{
    TestBooks books;
    const QString stray = datahome::accountSetPath(books.home(), "cwgl_100001.mdb");
    {
        QFile f(stray);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("somebody's books");
    }
    const auto made = accountsets::create(books.dm(), newSet("跳号"));
    QVERIFY(made.outcome.ok);
    QCOMPARE(made.sn, QStringLiteral("100002"));
    QFile f(stray);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("somebody's books"));
}

void TstAccountSets::modifyChangesOnlyTheNames()
{
    TestBooks books;
    const auto made = accountsets::create(books.dm(), newSet("旧名"));
    accountsets::AccountSet before;
    QVERIFY(accountsets::find(books.dm(), made.dbName, &before));

    const Outcome ok = accountsets::modify(books.dm(), made.dbName, {" 新名 ", "新单位", "新简称", "李四"});
    QVERIFY(ok.ok);
    QCOMPARE(ok.message, QStringLiteral("帐套修改成功！"));
    accountsets::AccountSet after;
    QVERIFY(accountsets::find(books.dm(), made.dbName, &after));
    QCOMPARE(after.names.setName, QStringLiteral("新名"));
    QCOMPARE(after.names.unitName, QStringLiteral("新单位"));
    QCOMPARE(after.names.unitShort, QStringLiteral("新简称"));
    QCOMPARE(after.names.manager, QStringLiteral("李四"));
    QCOMPARE(after.sn, before.sn);
    QCOMPARE(after.levels, before.levels);
    QCOMPARE(after.startDate, before.startDate);

    const Outcome empty = accountsets::modify(books.dm(), made.dbName, {"新名", "新单位", "", "李四"});
    QCOMPARE(empty.message, QStringLiteral("单位简称必须填写！"));
    QVERIFY(!accountsets::modify(books.dm(), "cwgl_999999.mdb", {"a", "b", "c", "d"}).ok);

    // The open set's new short name reaches the session the next time it is loaded.
    QVERIFY(accountsets::modify(books.dm(), "cwgl.mdb", {"默认", "单位", "改后简称", "人"}).ok);
    logon::loadAccountSetInfo(books.dm(), books.session());
    QCOMPARE(books.session().unitShortName, QStringLiteral("改后简称"));
}

void TstAccountSets::namesAreStoredSanitised()
{
    TestBooks books;
    accountsets::NewSet wanted = newSet("O'Brien's set");
    wanted.names.unitName = "a;b'c";
    const auto made = accountsets::create(books.dm(), wanted);
    QVERIFY(made.outcome.ok);
    accountsets::AccountSet row;
    QVERIFY(accountsets::find(books.dm(), made.dbName, &row));
    QCOMPARE(row.names.setName, QStringLiteral("O‘Brien‘s set"));
    QVERIFY(!row.names.unitName.contains(QLatin1Char('\'')));

    QVERIFY(accountsets::modify(books.dm(), made.dbName, {"it's", "u", "s", "m'"}).ok);
    QVERIFY(accountsets::find(books.dm(), made.dbName, &row));
    QCOMPARE(row.names.setName, QStringLiteral("it‘s"));
    QCOMPARE(row.names.manager, QStringLiteral("m‘"));
}

void TstAccountSets::deleteRefusals_data()
{
    QTest::addColumn<QString>("openSet");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("open set") << "cwgl_100001.mdb" << "cwgl_100001.mdb" << "当前正在使用的帐套不能删除！";
    QTest::newRow("open built-in set") << "cwgl.mdb" << "cwgl.mdb" << "当前正在使用的帐套不能删除！";
    QTest::newRow("built-in set") << "cwgl_100001.mdb" << "cwgl.mdb" << "系统内置帐套不能删除！";
    QTest::newRow("not listed") << "cwgl.mdb" << "cwgl_100009.mdb" << "帐套目录中没有帐套“cwgl_100009.mdb”！";
}

void TstAccountSets::deleteRefusals()
{
    QFETCH(QString, openSet);
    QFETCH(QString, target);
    QFETCH(QString, message);
    TestBooks books;
    QVERIFY(accountsets::create(books.dm(), newSet("甲")).outcome.ok);
    SessionState session = books.session();
    if (openSet != session.curDbName) {
        QVERIFY(logon::login(books.dm(), session, openSet, "甲", "admin", "", "2015-03-10").ok);
    }
    const Outcome refused = accountsets::remove(books.dm(), session, target);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, message);
    QCOMPARE(catalogRows(books.dm()), 2);
    QVERIFY(QFileInfo::exists(datahome::accountSetPath(books.home(), "cwgl.mdb")));
    QVERIFY(QFileInfo::exists(datahome::accountSetPath(books.home(), "cwgl_100001.mdb")));
}

void TstAccountSets::deleteRemovesRowAndFile()
{
    TestBooks books;
    const auto made = accountsets::create(books.dm(), newSet("删除我"));
    const QString path = datahome::accountSetPath(books.home(), made.dbName);
    // A log left beside the file (a program that stopped with the set open) goes too.
    QFile(path + "-wal").open(QIODevice::WriteOnly);
    QVERIFY(accountsets::checkRemovable(books.dm(), books.session(), made.dbName).ok);
    QVERIFY(accountsets::remove(books.dm(), books.session(), made.dbName).ok);
    QVERIFY(!accountsets::find(books.dm(), made.dbName, nullptr));
    QCOMPARE(setFiles(books.home()), QStringList());
}

void TstAccountSets::deleteWithMissingFile()
{
    TestBooks books;
    const auto made = accountsets::create(books.dm(), newSet("丢失"));
    QVERIFY(QFile::remove(datahome::accountSetPath(books.home(), made.dbName)));
    QVERIFY(accountsets::remove(books.dm(), books.session(), made.dbName).ok);
    QCOMPARE(catalogRows(books.dm()), 1);

    // A row naming a file outside the data folder loses its row; the file stays.
    const QString outside = books.home() + "/outside.mdb";
    QFile(outside).open(QIODevice::WriteOnly);
    books.dm().openCatalogDb();
    books.dm().catalog().execSql("insert into zw_ztxx (zt_sn,zt_name,zt_dbname) values ('100005','x','../outside.mdb')");
    books.dm().closeCatalogDb();
    QVERIFY(accountsets::remove(books.dm(), books.session(), "../outside.mdb").ok);
    QVERIFY(QFileInfo::exists(outside));
    QCOMPARE(catalogRows(books.dm()), 1);
}

QTEST_GUILESS_MAIN(TstAccountSets)
#include "tst_accountsets.moc"
