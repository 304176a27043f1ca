// Sets of books on a PostgreSQL server through quorvane-cli: making one (sets add --server),
// the refusals of a wrong URL, server, database or schema, several desks saving into one month
// at once, a desk killed in the middle of its saves, and moving a set to the server and back.
// Runs only on the throw-away test server (QV_TEST_SERVER); each test has a database of its own.

#include "CliRun.h"
#include "TestBooks.h"

#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SchemaUpgrade.h"
#include "db/ServerLocation.h"
#include "db/SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <csignal>

using namespace qv;

namespace {

using Run = qv::test::CliRun;

const QString kWorkDate = QStringLiteral("2015-06-20");

Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, kWorkDate, args); }

QStringList addArgs(const QString &name)
{
    return {"sets", "add", name, "--unit", "第二纺织厂工会", "--short", "纺织工会", "--manager", "赵会计"};
}

// A database of the test's own on the test server, dropped when the test ends.
class ServerDatabase {
public:
    ServerDatabase()
    {
        static int made = 0;
        m_name = QStringLiteral("qv_cli_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        admin()->execSql(QStringLiteral("create database ") + m_name);
    }
    ~ServerDatabase()
    {
        try {
            admin()->execSql(QStringLiteral("drop database if exists ") + m_name + QStringLiteral(" with (force)"));
        } catch (const DbError &e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }
    // The test server's URL naming this database.
    QString url() const
    {
        QString u = qv::test::serverTestUrl();
        return u.replace(QStringLiteral("/postgres?"), QStringLiteral("/") + m_name + QLatin1Char('?'));
    }

private:
    static std::unique_ptr<SqlConnection> admin()
    {
        auto conn = std::make_unique<SqlConnection>(QStringLiteral("tst_cli_server_admin"));
        conn->openServer({qv::test::serverTestUrl(), QString()});
        return conn;
    }
    QString m_name;
};

// The books of a server set, opened beside the program.
std::unique_ptr<SqlConnection> openSet(const QString &dbName)
{
    static int opened = 0;
    auto conn = std::make_unique<SqlConnection>(QStringLiteral("tst_cli_server_set_%1").arg(++opened));
    conn->openServer(serverlocation::parse(dbName));
    return conn;
}

// A script of `count` receipts of the month, the amount of the i-th being base + i yuan.
QString receipts(int count, int base)
{
    QString script;
    for (int i = 1; i <= count; ++i)
        script += QStringLiteral("voucher add --kind 1 --date 2015-06-10 --line '401|会费|0|%1'\n").arg(base + i);
    return script;
}

QProcess *startBatch(const QString &home, const QString &set, const QString &scriptFile, QObject *parent,
                     const QStringList &extra = {})
{
    auto *p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HOME", home);
    env.insert("QV_TEST_FAST_HASH", "1");
    env.remove("QUORVANE_PASSWORD");
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationDirPath() + "/quorvane-cli",
             QStringList{"--date", kWorkDate, "--set", set, "batch", scriptFile} + extra);
    return p;
}

// `count` desks, each saving `each` receipts of the month through a batch of its own; desk d's
// amounts start above 1000·(d+1) yuan.
QList<QProcess *> startDesks(const QTemporaryDir &home, const QString &dbName, int count, int each, QObject *parent,
                             const QStringList &extra = {})
{
    QList<QProcess *> desks;
    for (int d = 0; d < count; ++d) {
        const QString script = home.filePath(QStringLiteral("desk%1.txt").arg(d));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(script));
        f.write(receipts(each, 1000 * (d + 1)).toUtf8());
        f.close();
        desks << startBatch(home.path(), dbName, script, parent, extra);
    }
    return desks;
}

// The numbering of the month's vouchers: every serial from 1 to the count, once, and every
// voucher with `lines` lines.
void checkNumbering(SqlConnection &db, int vouchers, int lines)
{
    const QString month = QStringLiteral("2015-06%");
    QCOMPARE(db.lookupValue("select count(distinct k_lsh) from zw_pz where k_rq like ?", {month}).toInt(), vouchers);
    QCOMPARE(db.lookupValue("select coalesce(min(k_lsh),0) from zw_pz where k_rq like ?", {month}).toInt(),
             vouchers ? 1 : 0);
    QCOMPARE(db.lookupValue("select coalesce(max(k_lsh),0) from zw_pz where k_rq like ?", {month}).toInt(), vouchers);
    // The receipts' own number (会计号) likewise.
    QCOMPARE(db.lookupValue("select count(distinct k_kjh) from zw_pz where k_rq like ? and k_pzzl='1'", {month}).toInt(),
             vouchers);
    QCOMPARE(db.lookupValue("select coalesce(max(k_kjh),0) from zw_pz where k_rq like ? and k_pzzl='1'", {month}).toInt(),
             vouchers);
    // One serial is one voucher: its lines share one receipt number, and no voucher is short.
    QCOMPARE(db.lookupValue("select count(*) from (select k_lsh from zw_pz where k_rq like ? group by k_lsh "
                            "having count(distinct k_kjh)<>1 or count(*)<>?) odd",
                            {month, lines})
                 .toInt(),
             0);
}

} // namespace

class TstCliServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void addOnServer();
    void refusals_data();
    void refusals();
    void eightDesksSaveIntoOneMonth();
    void killedDeskLeavesNoHalfVoucher();
    void closingWhileFourDesksSave();
    void moveThereAndBack();
    void moveBetweenServers();
    void moveUpgradesAnOlderSet();
    void consolidateAllOnTheServer();
    void copyOperatorToAllOnTheServer();
};

void TstCliServer::initTestCase()
{
    if (!qv::test::onServer())
        QSKIP("needs the test server (QV_TEST_SERVER)");
}

void TstCliServer::addOnServer()
{
    ServerDatabase server;
    QTemporaryDir home;
    Run r = cli(home.path(), addArgs("一号帐套") << "--server" << server.url());
    QCOMPARE(r.code, 0);
    const QString dbName = server.url() + QStringLiteral("#zt_100001");
    QCOMPARE(r.out, QStringLiteral("100001\t%1\n").arg(dbName));
    // Listed in the catalog, opened by its name, and its books are on the server.
    QVERIFY(cli(home.path(), {"sets"}).out.contains(dbName));
    r = cli(home.path(), {"--set", dbName, "whoami"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(openSet(dbName)->lookupValue("select zt_name from zw_ztxx"), QStringLiteral("一号帐套"));
    // A second set takes the next number; a schema of that number already on the server
    // (another office's set) is skipped.
    openSet(dbName)->execSql("create schema zt_100002");
    r = cli(home.path(), addArgs("二号帐套") << "--server" << server.url());
    QCOMPARE(r.out, QStringLiteral("100003\t%1#zt_100003\n").arg(server.url()));
    // Deleting a server set takes its schema with it.
    r = cli(home.path(), {"sets", "delete", dbName});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    SqlConnection check(QStringLiteral("tst_cli_server_check"));
    check.openServer({server.url(), QString()});
    QVERIFY(!check.schemaExists(QStringLiteral("zt_100001")));
    QVERIFY(check.schemaExists(QStringLiteral("zt_100003")));
}

void TstCliServer::refusals_data()
{
    QTest::addColumn<QString>("what"); // "add" (sets add --server URL) or "books" (--books URL whoami)
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    const QString url = qv::test::serverTestUrl();
    QString withPassword = url;
    withPassword.replace(QStringLiteral("postgres@"), QStringLiteral("postgres:secret@"));
    QString noDatabase = url;
    noDatabase.replace(QStringLiteral("/postgres?"), QStringLiteral("/no_such_books?"));
    QString noServer = url;
    noServer.replace(QRegularExpression(QStringLiteral("host=[^&]*")), QStringLiteral("host=/nonexistent"));
    QString wrongRole = url;
    wrongRole.replace(QStringLiteral("postgres@"), QStringLiteral("nobody@"));
    QTest::newRow("password in the URL") << "add" << withPassword << "服务器地址中不能写密码。请把密码写在 PostgreSQL 的密码文件";
    QTest::newRow("password as a parameter")
        << "add" << url + QStringLiteral("&password=secret") << "服务器地址中不能写密码";
    QTest::newRow("not a server URL") << "add" << QStringLiteral("mysql://x@y/z") << "应以 postgresql:// 开头";
    QTest::newRow("server down") << "add" << noServer << "无法连接数据库服务器 /nonexistent:5432/postgres";
    QTest::newRow("no such database") << "add" << noDatabase << "\"no_such_books\" does not exist";
    QTest::newRow("wrong role") << "books" << wrongRole + QStringLiteral("#zt_1") << "无法连接数据库服务器";
    QTest::newRow("schema not a set's") << "books" << url + QStringLiteral("#public") << "帐套模式名“public”无效";
    QTest::newRow("schema spliced") << "books" << url + QStringLiteral("#zt_1;drop schema zt_2") << "帐套模式名";
    QTest::newRow("schema missing") << "books" << url + QStringLiteral("#zt_999") << "上没有帐套 zt_999";
}

void TstCliServer::refusals()
{
    QFETCH(QString, what);
    QFETCH(QString, url);
    QFETCH(QString, message);
    QTemporaryDir home;
    const Run r = what == QLatin1String("add") ? cli(home.path(), addArgs("一号帐套") << "--server" << url)
                                               : cli(home.path(), {"--books", url, "whoami"});
    QVERIFY2(r.code != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Nothing was listed.
    QVERIFY(!cli(home.path(), {"sets"}).out.contains(QStringLiteral("postgres")));
}

void TstCliServer::eightDesksSaveIntoOneMonth()
{
    ServerDatabase server;
    QTemporaryDir home;
    const Run made = cli(home.path(), addArgs("一号帐套") << "--server" << server.url());
    QCOMPARE(made.code, 0);
    const QString dbName = made.out.trimmed().section('\t', 1);
    const QList<QProcess *> desks = startDesks(home, dbName, 8, 100, this);
    for (QProcess *p : std::as_const(desks)) {
        QVERIFY(p->waitForFinished(240000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }
    const auto db = openSet(dbName);
    checkNumbering(*db, 800, 1);
    // Every amount once: desk d saved 1000(d+1)+1 … 1000(d+1)+100 yuan, so together
    // 100·1000·(1+…+8) + 8·(1+…+100) = 3,600,000 + 40,400 yuan.
    QCOMPARE(db->lookupValue("select sum(k_df) from zw_pz").toLongLong(), Q_INT64_C(3640400) * 10000);
    QCOMPARE(db->lookupValue("select count(distinct k_df) from zw_pz").toInt(), 800);
}

void TstCliServer::killedDeskLeavesNoHalfVoucher()
{
    ServerDatabase server;
    QTemporaryDir home;
    const Run made = cli(home.path(), addArgs("一号帐套") << "--server" << server.url());
    QCOMPARE(made.code, 0);
    const QString dbName = made.out.trimmed().section('\t', 1);
    // Vouchers of two lines each, so a half voucher would show.
    QString script;
    for (int i = 1; i <= 400; ++i)
        script += QStringLiteral("voucher add --kind 1 --date 2015-06-10 --line '401|会费|0|%1' --line '402|经费|0|1'\n")
                      .arg(i);
    const QString file = home.filePath(QStringLiteral("desk.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    QProcess *desk = startBatch(home.path(), dbName, file, this);
    const auto db = openSet(dbName);
    // Killed once it is well under way.
    QTRY_VERIFY_WITH_TIMEOUT(db->lookupValue("select count(*) from zw_pz").toInt() >= 40, 60000);
    ::kill(pid_t(desk->processId()), SIGKILL);
    QVERIFY(desk->waitForFinished(30000));
    const int saved = db->lookupValue("select count(distinct k_lsh) from zw_pz").toInt();
    QVERIFY2(saved >= 20 && saved < 400, qPrintable(QString::number(saved)));
    checkNumbering(*db, saved, 2);
    // The next save goes on from the last whole voucher.
    const Run r = cli(home.path(), {"--set", dbName, "voucher", "add", "--kind", "1", "--date", "2015-06-11", "--line",
                                    "401|会费|0|7", "--line", "402|经费|0|1"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    checkNumbering(*db, saved + 1, 2);
}

// Closing the month while four desks save into it: every save is either in the month's
// ledger (made before the closing, and posted by it) or refused with the closed-month message.
void TstCliServer::closingWhileFourDesksSave()
{
    ServerDatabase server;
    QTemporaryDir home;
    const Run made = cli(home.path(), addArgs("一号帐套") << "--server" << server.url());
    QCOMPARE(made.code, 0);
    const QString dbName = made.out.trimmed().section('\t', 1);
    const QList<QProcess *> desks = startDesks(home, dbName, 4, 60, this, {"--keep-going"});
    // The closer reviews what is there and closes, again and again until the closing goes
    // through between two saves.
    const QString closer = home.filePath(QStringLiteral("closer.txt"));
    {
        QFile f(closer);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("vouchers review\nclose\n");
    }
    QTRY_VERIFY_WITH_TIMEOUT(openSet(dbName)->lookupValue("select count(*) from zw_pz").toInt() > 0, 60000);
    bool closed = false;
    for (int attempt = 0; attempt < 400 && !closed; ++attempt)
        closed = cli(home.path(), {"--set", dbName, "batch", closer}).code == 0;
    QVERIFY(closed);
    // A save arriving after the closing is refused with the closed-month message, whether a
    // desk's batch still running or a desk starting now: nothing more is stored in the month.
    const int atClosing = openSet(dbName)->lookupValue("select count(distinct k_lsh) from zw_pz").toInt();
    const Run late = cli(home.path(), {"--set", dbName, "voucher", "add", "--kind", "1", "--date", "2015-06-10",
                                       "--line", "401|会费|0|5"});
    QCOMPARE(late.code, 1);
    QVERIFY2(late.err.contains(QStringLiteral("该月份已经结帐，不能录入凭证！")), qPrintable(late.err));
    int refused = 0;
    for (QProcess *p : std::as_const(desks)) {
        QVERIFY(p->waitForFinished(240000));
        refused += int(QString::fromUtf8(p->readAllStandardError()).count(QStringLiteral("该月份已经结帐，不能录入凭证！")));
    }
    const auto db = openSet(dbName);
    const int stored = db->lookupValue("select count(distinct k_lsh) from zw_pz").toInt();
    QCOMPARE(stored, atClosing);
    QCOMPARE(stored + refused, 240);
    checkNumbering(*db, stored, 1);
    // Every stored voucher was posted by the closing and is in the ledger.
    QCOMPARE(db->lookupValue("select count(*) from zw_pz where k_gzfh<>'1'").toInt(), 0);
    QCOMPARE(db->lookupValue("select count(*) from zw_mxz where k_flag='0' and k_kmdh='401'").toInt(), stored);
}

namespace {

// Every row of every table of the books, in the order of their identities, as text.
QStringList dump(SqlConnection &db)
{
    QStringList out;
    QStringList tables = schema::fullCreationOrder();
    tables << QStringLiteral("zw_czrz");
    for (const QString &table : std::as_const(tables)) {
        QStringList columns;
        if (table == QLatin1String("zw_czrz"))
            columns = QStringList{"id", "rz_sj", "rz_czy", "rz_lx", "rz_dx", "rz_nr"};
        else
            for (const schema::Column &c : schema::table(table).columns)
                columns << c.name;
        QSqlQuery q = db.openSelect(QStringLiteral("select ") + columns.join(',') + QStringLiteral(" from ") + table +
                                    QStringLiteral(" order by ") + columns.first());
        while (q.next()) {
            QString row = table;
            for (int i = 0; i < columns.size(); ++i)
                row += QLatin1Char('|') + (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << row;
        }
    }
    return out;
}

} // namespace

void TstCliServer::moveThereAndBack()
{
    ServerDatabase server;
    QTemporaryDir home;
    // The demo books, made on the server: a year of vouchers, closed months and statements.
    Run r = cli(home.path(), {"demo", "--year", "2015", "--server", server.url()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString onServer = server.url() + QStringLiteral("#zt_100001");
    QCOMPARE(r.out.section('\t', 1, 1), onServer);
    QCOMPARE(r.out.section('\t', 4, 4), QStringLiteral("600"));
    const QStringList original = dump(*openSet(onServer));
    QVERIFY(original.size() > 3000);

    // To a file and back to the server: each copy is the same books, row for row.
    r = cli(home.path(), {"sets", "move", onServer, "--to-file"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("cwgl_100001.mdb\n"));
    {
        SqlConnection file(QStringLiteral("tst_cli_server_file"));
        file.open(home.filePath(QStringLiteral("data/cwgl_100001.mdb")));
        QCOMPARE(dump(file), original);
    }
    QVERIFY(cli(home.path(), {"sets"}).out.contains(QStringLiteral("cwgl_100001.mdb")));
    r = cli(home.path(), {"sets", "move", "cwgl_100001.mdb", "--to-server", server.url()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The server set moved from is kept, so the copy takes the next free schema.
    const QString back = server.url() + QStringLiteral("#zt_1000012");
    QCOMPARE(r.out, back + QLatin1Char('\n'));
    QCOMPARE(dump(*openSet(back)), original);
    QCOMPARE(dump(*openSet(onServer)), original);

    // The moved books work: a voucher saved there takes the next serial of its month.
    r = cli(home.path(), {"--set", back, "--date", "2015-12-20", "voucher", "add", "--kind", "1", "--date", "2015-12-20",
                          "--line", "401|会费|0|7"});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // A backup of a server set is an ordinary books file, and restores into the server set.
    const QString folder = home.filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    r = cli(home.path(), {"--set", back, "backup", "--to", folder});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QStringList withVoucher = dump(*openSet(back));
    {
        SqlConnection file(QStringLiteral("tst_cli_server_backup"));
        file.open(QDir(folder).filePath(files.first()));
        QCOMPARE(dump(file), withVoucher);
    }
    r = cli(home.path(), {"--set", back, "--date", "2015-12-20", "voucher", "add", "--kind", "1", "--date", "2015-12-21",
                          "--line", "401|会费|0|8"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli(home.path(), {"--set", back, "restore", QDir(folder).filePath(files.first())});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The books are the backup's again, with the restore recorded in their log.
    QStringList restored = dump(*openSet(back));
    QCOMPARE(restored.size(), withVoucher.size() + 1);
    QVERIFY(restored.last().startsWith(QStringLiteral("zw_czrz|")));
    restored.removeLast();
    QCOMPARE(restored, withVoucher);
    // Moving the set to a password-carrying URL is refused before anything is copied.
    QString withPassword = server.url();
    withPassword.replace(QStringLiteral("postgres@"), QStringLiteral("postgres:secret@"));
    r = cli(home.path(), {"sets", "move", back, "--to-server", withPassword});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("密码文件")), qPrintable(r.err));
}

// A set moves from one server's database to another's as it moves from a file: the same books
// row for row, the source kept. A set stamped by a later release is refused, nothing made.
void TstCliServer::moveBetweenServers()
{
    ServerDatabase from, to;
    QTemporaryDir home;
    const Run made = cli(home.path(), addArgs("一号帐套") << "--server" << from.url());
    QCOMPARE(made.code, 0);
    const QString source = made.out.trimmed().section('\t', 1);
    for (const char *line : {"401|会费|0|120.50", "402|经费|0|80"}) {
        const Run r = cli(home.path(), {"--set", source, "voucher", "add", "--kind", "1", "--date", "2015-06-10",
                                        "--line", line});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    const QStringList original = dump(*openSet(source));
    Run r = cli(home.path(), {"sets", "move", source, "--to-server", to.url()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString moved = to.url() + QStringLiteral("#zt_100001");
    QCOMPARE(r.out, moved + QLatin1Char('\n'));
    QCOMPARE(dump(*openSet(moved)), original);
    QCOMPARE(dump(*openSet(source)), original);
    QVERIFY(cli(home.path(), {"sets"}).out.contains(moved));

    // Stamped with a layout of a later release: neither moved nor opened.
    schema::setLayoutVersion(*openSet(moved), schema::kKnownLayoutVersion + 1);
    r = cli(home.path(), {"sets", "move", moved, "--to-server", from.url()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("由较新版本的程序写成")), qPrintable(r.err));
    SqlConnection check(QStringLiteral("tst_cli_server_between"));
    check.openServer({from.url(), QString()});
    QCOMPARE(check.lookupValue("select count(*) from pg_catalog.pg_namespace where nspname like 'zt\\_%'"),
             QStringLiteral("1"));
    r = cli(home.path(), {"--books", moved, "whoami"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("由较新版本的程序写成，本程序不能读取它的数据结构")), qPrintable(r.err));
    QVERIFY(cli(home.path(), {"sets"}).out.contains(moved));
}

// A books file of an earlier layout (the level before the current one, without the budget
// table) arrives on the server in this release's layout; the file itself stays as it was.
void TstCliServer::moveUpgradesAnOlderSet()
{
    ServerDatabase server;
    QTemporaryDir home;
    const Run made = cli(home.path(), addArgs("一号帐套"));
    QCOMPARE(made.code, 0);
    const QString file = made.out.trimmed().section('\t', 1);
    const QString path = home.filePath(QStringLiteral("data/") + file);
    {
        SqlConnection old(QStringLiteral("tst_cli_server_old"));
        old.open(path);
        old.execSql("update zw_update set up_date='2013-05-20'");
        old.execSql("drop table zw_ysb");
        // The earlier level kept 501 and 502 on the credit side; the current level puts them
        // on the debit side.
        QCOMPARE(old.execCount("update zw_kmzh set k_jdfx='2' where k_kmdh in ('501','502')", {}) > 0, true);
        old.execSql("PRAGMA journal_mode=DELETE");
    }
    const Run r = cli(home.path(), {"sets", "move", file, "--to-server", server.url()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const auto moved = openSet(r.out.trimmed());
    QCOMPARE(moved->lookupValue("select up_date from zw_update order by id limit 1").left(10),
             schemaupgrade::kCurrentLevel);
    QVERIFY(moved->tableExists(QStringLiteral("zw_ysb")));
    QCOMPARE(moved->lookupValue("select count(*) from zw_kmzh where k_kmdh in ('501','502') and k_jdfx<>'1'"),
             QStringLiteral("0"));
    SqlConnection old(QStringLiteral("tst_cli_server_old_after"));
    old.open(path);
    QCOMPARE(old.lookupValue("select up_date from zw_update order by id limit 1").left(10), schemaupgrade::kFirstLevel);
    QVERIFY(!old.tableExists(QStringLiteral("zw_ysb")));
}

// An accounting centre on the server: three committees' demo books, their November balance
// sheets and income statements summed by --all-on equal the sum of what each set shows.
void TstCliServer::consolidateAllOnTheServer()
{
    ServerDatabase server;
    QTemporaryDir home;
    auto run = [&](const QStringList &args) { return qv::test::runCli(home.path(), "2015-12-15", args); };
    Run r = run({"demo", "--year", "2015", "--centre", "3", "--server", server.url()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QStringList sets;
    for (const QString &line : r.out.trimmed().split('\n'))
        sets << line.section('\t', 1, 1);
    QCOMPARE(sets.size(), 3);
    for (const char *kind : {"balance", "income"}) {
        // The sums of each numeric cell over the three sets, by row.
        QList<QList<qint64>> expected;
        for (const QString &set : sets) {
            const Run shown = run({"--set", set, "statement", "show", kind, "--month", "11"});
            QVERIFY2(shown.code == 0, qPrintable(shown.err));
            const QStringList lines = shown.out.trimmed().split('\n');
            if (expected.isEmpty())
                expected.resize(lines.size());
            QCOMPARE(lines.size(), expected.size());
            for (int i = 0; i < lines.size(); ++i) {
                const QStringList cells = lines[i].split('\t');
                expected[i].resize(cells.size());
                for (int c = 0; c < cells.size(); ++c) {
                    bool number = false;
                    const double v = cells[c].toDouble(&number);
                    if (number && cells[c].contains('.'))
                        expected[i][c] += qRound64(v * 100);
                }
            }
        }
        const Run summed =
            run({"statement", "consolidate", kind, "--month", "11", "--all-on", server.url()});
        QVERIFY2(summed.code == 0, qPrintable(summed.err));
        const QStringList lines = summed.out.trimmed().split('\n');
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split('\t');
            for (int c = 0; c < cells.size(); ++c)
                if (expected[i][c] != 0)
                    QCOMPARE(qRound64(cells[c].toDouble() * 100), expected[i][c]);
        }
    }
}

// The centre's operator copied from its own books file into every set it keeps on the server,
// one transaction each: the account lands as it is stored, and it opens each set.
void TstCliServer::copyOperatorToAllOnTheServer()
{
    ServerDatabase server;
    QTemporaryDir home;
    QStringList sets;
    for (const char *name : {"甲工会", "乙工会"}) {
        const Run r = cli(home.path(), addArgs(name) << "--server" << server.url());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        sets << r.out.trimmed().section('\t', 1, 1);
    }
    QVERIFY(qv::test::execOnBooks(
        home.path(), "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) values "
                     "('中心会计','','','1111111111111111','','','1111111111111111','0000000000000000',"
                     "'0000000000000000','0')"));
    // 乙工会 has the name already, with other rights.
    openSet(sets.at(1))->execSql(
        "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) "
        "values ('中心会计','x','','1000000000000000','','','','','','0')");
    Run r = cli(home.path(), {"sets", "copy-operator", "中心会计", "--from", "cwgl.mdb", "--all-on", server.url()});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out.section('\t', 2, 2), QStringLiteral("added"));
    QVERIFY2(r.out.contains(sets.at(1) + "\trefused"), qPrintable(r.out));
    r = cli(home.path(),
            {"sets", "copy-operator", "中心会计", "--from", "cwgl.mdb", "--all-on", server.url(), "--replace"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    for (const QString &set : sets) {
        QCOMPARE(openSet(set)->lookupValue("select u_zwcl||'|'||u_tjbb||'|'||u_rcgl||'|'||u_pwd from zw_user "
                                           "where u_name='中心会计'"),
                 QStringLiteral("1111111111111111|1111111111111111|0000000000000000|"));
        const Run login = cli(home.path(), {"--set", set, "--user", "中心会计", "whoami"});
        QVERIFY2(login.code == 0, qPrintable(login.err));
    }
}

QTEST_GUILESS_MAIN(TstCliServer)
#include "tst_cli_server.moc"
