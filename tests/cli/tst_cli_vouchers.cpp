// quorvane-cli voucher commands: adding through the entry checks and numbers (also from a
// common voucher), modifying, listing a month, printing to PDF, and the refusals a script sees.

#include "CliRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Run = qv::test::CliRun;

// The default account set starts with the standard chart of the current year.
const QString kYear = QString::number(QDate::currentDate().year());
const QString kWorkDate = kYear + "-03-15";

Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, kWorkDate, args); }

QStringList addVoucher(const QString &kind, const QString &day, const QStringList &lines, const QStringList &more = {})
{
    QStringList args{"voucher", "add", "--kind", kind, "--date", kYear + "-03-" + day};
    for (const QString &l : lines)
        args << "--line" << l;
    return args + more;
}

} // namespace

class TstCliVouchers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void addListAndPrint();
    void refusals_data();
    void refusals();
    void sameOperatorAtOnce();
    void killedSavesLeaveWholeVouchers();
    void modifyAndAddFromCommon();

private:
    QTemporaryDir m_dir;
    QString m_home;
};

void TstCliVouchers::initTestCase()
{
    m_home = m_dir.path() + "/books";
    QCOMPARE(cli(m_home, {"init"}).code, 0);
    // An operator who may look at vouchers but not enter them, with admin's (empty) password.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(m_home + "/data/cwgl.mdb");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) "
                       "select 'clerk',u_pwd,'','0100000000','','','','','','0' from zw_user where u_name='admin'"));
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");
}

void TstCliVouchers::addListAndPrint()
{
    // A fresh month: serials 1, 2, 3 over the kinds, numbers 1, 1, 1 within them.
    Run r = cli(m_home, addVoucher("1", "05", {"401|收到'三月'会费||1200.50", "40301|回拨|0|300"},
                                   {"--method", "4", "--cheque", "88", "--attachments", "2"}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, kYear + "-03-05\t1\t1\t1\t2\n");
    r = cli(m_home, addVoucher("3", "06", {"40302|转出|100|", "401|转入||100", "40303|两边都有|1|1"}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, kYear + "-03-06\t2\t1\t3\t2\n");
    r = cli(m_home, addVoucher("2", "07", {"40302|退回|-5|"}, {"--header", "101"}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, kYear + "-03-07\t3\t1\t2\t1\n");

    const Run list = cli(m_home, {"vouchers", "list"});
    QCOMPARE(list.code, 0);
    const QStringList rows = list.out.trimmed().split('\n');
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), kYear + "-03-05\t1\t1\t1\t2\t0.00\t1500.50\t102\t收到'三月'会费\tadmin\t2");
    QCOMPARE(rows.at(2), kYear + "-03-07\t3\t2\t1\t1\t-5.00\t0.00\t101\t退回\tadmin\t2");
    QCOMPARE(cli(m_home, {"vouchers", "list", "--month", kYear + "-04"}).out, QString());

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    const QString pdf = m_dir.filePath("v1.pdf");
    const Run printed = cli(m_home, {"print", "voucher", "--date", kYear + "-03-05", "--serial", "1", "--pdf", pdf});
    QVERIFY2(printed.code == 0, qPrintable(printed.err));
    QCOMPARE(printed.out, pdf + "\t1\n");
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains("壹仟伍佰元伍角"), qPrintable(text));
    QVERIFY2(text.contains("应借科目：102--银行存款"), qPrintable(text));
    QVERIFY(text.contains("上级补助收入-回拨补助"));

    const Run missing = cli(m_home, {"print", "voucher", "--date", kYear + "-03-05", "--serial", "9", "--pdf", pdf});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.err.contains("没有找到"));
}

void TstCliVouchers::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString d = kYear + "-03-20";
    QTest::newRow("unbalanced") << addVoucher("3", "20", {"40302|a|100.01|", "401|b||100"}) << 1
                                << "借贷不平，请重新输入！";
    QTest::newRow("next month") << QStringList{"voucher", "add", "--kind", "1", "--date", kYear + "-04-01", "--line",
                                               "401|a||5"}
                                << 1 << "只能录入与工作日期同月的凭证，不能录入其他月份的凭证！";
    QTest::newRow("account with sub-accounts") << addVoucher("2", "20", {"403|a|5|"}) << 1
                                               << "第1行：科目代号“403”不存在或不是明细科目！";
    QTest::newRow("header not cash or bank") << addVoucher("1", "20", {"401|a||5"}, {"--header", "401"}) << 1
                                             << "科目不正确！";
    QTest::newRow("header missing under bank") << addVoucher("2", "20", {"401|a|5|"}, {"--header", "10299"}) << 1
                                               << "科目信息不存在！";
    QTest::newRow("five decimals") << addVoucher("2", "20", {"401|a|1.23456|"}) << 1 << "金额“1.23456”不正确";
    // A voucher is kept in yuan and fen: 100.004 against 100 would balance "to the fen".
    QTest::newRow("less than a fen") << addVoucher("3", "20", {"40302|a|100.004|", "401|b||100"}) << 1
                                     << "最多两位小数";
    QTest::newRow("line without an account") << addVoucher("1", "20", {"401|a||5", "|b||5"}) << 1
                                             << "第2行没有科目代号";
    QTest::newRow("no line left") << addVoucher("1", "20", {"401|||5", "401|b||"}) << 1 << "没有可保存的凭证行";
    QTest::newRow("beyond the largest amount") << addVoucher("2", "20", {"401|a|1000000000000|"}) << 1
                                               << "金额超出范围";
    QTest::newRow("line without four parts") << addVoucher("3", "20", {"401|a|5"}) << 2 << "科目代号|摘要|借方|贷方";
    QTest::newRow("receipt amount on the debit side") << addVoucher("1", "20", {"401|a|5|"}) << 2 << "贷方";
    QTest::newRow("no right to enter") << QStringList{"--user", "clerk", "voucher", "add", "--kind", "1", "--date", d,
                                                      "--line", "401|a||5"}
                                       << 1 << "您没有权限进行凭证录入！";
}

void TstCliVouchers::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString before = cli(m_home, {"vouchers", "list"}).out;
    const Run r = cli(m_home, args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(cli(m_home, {"vouchers", "list"}).out, before); // nothing stored
}

namespace {

// A transfer of `lines` lines of 1.00 each side, balanced.
QStringList transferOf(int lines, const QString &tag)
{
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << QStringLiteral("%1|%2-%3|%4|%5").arg(i % 2 ? "401" : "40302", tag).arg(i)
                   .arg(i % 2 ? "" : "1.00", i % 2 ? "1.00" : "");
    return out;
}

QProcess *startCli(const QString &home, const QStringList &args)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HOME", home);
    env.insert("QV_TEST_FAST_HASH", "1");
    env.remove("QUORVANE_PASSWORD");
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationDirPath() + "/quorvane-cli", QStringList{"--date", kWorkDate} + args);
    return p;
}

// Every stored voucher of the books: its line count and whether it balances.
struct Stored {
    int vouchers = 0;
    QList<int> lineCounts;
    bool allBalanced = true;
    QString integrity;
    int workingLines = 0;
};

Stored readBooks(const QString &home)
{
    Stored s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(home + "/data/cwgl.mdb");
        if (!db.open())
            return s;
        QSqlQuery q(db);
        q.exec("PRAGMA integrity_check");
        q.next();
        s.integrity = q.value(0).toString();
        q.exec("select count(*), sum(k_jf)=sum(k_df) from zw_pz group by k_rq,k_lsh order by k_rq,k_lsh");
        while (q.next()) {
            ++s.vouchers;
            s.lineCounts << q.value(0).toInt();
            s.allBalanced = s.allBalanced && q.value(1).toInt() == 1;
        }
        q.exec("select count(*) from zw_pztmp");
        q.next();
        s.workingLines = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("check");
    return s;
}

} // namespace

void TstCliVouchers::sameOperatorAtOnce()
{
    // Two runs of the same operator at once each store their own whole voucher: neither
    // clears nor saves the other's working lines.
    QTemporaryDir dir;
    const QString home = dir.path() + "/books";
    QCOMPARE(cli(home, {"init"}).code, 0);
    const int lines = 40;
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<QProcess> a(startCli(home, addVoucher("3", "10", transferOf(lines, "a"))));
        std::unique_ptr<QProcess> b(startCli(home, addVoucher("3", "10", transferOf(lines, "b"))));
        for (QProcess *p : {a.get(), b.get()}) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            QVERIFY(p->readAllStandardOutput().endsWith(QByteArray("\t") + QByteArray::number(lines) + "\n"));
        }
    }
    const Stored s = readBooks(home);
    QCOMPARE(s.vouchers, 6);
    QCOMPARE(s.lineCounts, QList<int>(6, lines));
    QVERIFY(s.allBalanced);
    QCOMPARE(s.workingLines, 0);
}

void TstCliVouchers::killedSavesLeaveWholeVouchers()
{
    // Runs killed at random moments — starting, keying, saving — leave the books whole: every
    // stored voucher has all its lines and balances, and the next run clears the killed
    // runs' working lines.
    QTemporaryDir dir;
    const QString home = dir.path() + "/books";
    QCOMPARE(cli(home, {"init"}).code, 0);
    const int lines = 30;
    int killed = 0;
    for (int i = 0; i < 16; ++i) {
        std::unique_ptr<QProcess> p(startCli(home, addVoucher("3", "11", transferOf(lines, QString::number(i)))));
        QVERIFY(p->waitForStarted(10000));
        QTest::qWait(10 + (i * 97) % 400); // a run takes a few hundred milliseconds
        if (p->state() != QProcess::NotRunning) {
            p->kill(); // SIGKILL
            ++killed;
        }
        p->waitForFinished(10000);
    }
    QVERIFY(killed > 0);
    Stored s = readBooks(home);
    QCOMPARE(s.integrity, QStringLiteral("ok"));
    QCOMPARE(s.lineCounts, QList<int>(s.vouchers, lines));
    QVERIFY(s.allBalanced);

    const Run after = cli(home, addVoucher("3", "11", transferOf(2, "after")));
    QVERIFY2(after.code == 0, qPrintable(after.err));
    s = readBooks(home);
    QCOMPARE(s.integrity, QStringLiteral("ok"));
    QCOMPARE(s.workingLines, 0);
}

void TstCliVouchers::modifyAndAddFromCommon()
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/books";
    QCOMPARE(cli(home, {"init"}).code, 0);
    QCOMPARE(cli(home, addVoucher("1", "05", {"401|会费||100", "40301|回拨||20"}, {"--method", "4"})).code, 0);
    QCOMPARE(cli(home, addVoucher("3", "06", {"40302|转出|5|", "401|转入||5"})).code, 0);
    const QString d05 = kYear + "-03-05", d20 = kYear + "-03-20", d21 = kYear + "-03-21";

    // Lines replaced and the date moved within the month: serial and kind number stay.
    Run r = cli(home, {"voucher", "modify", "--date", d05, "--serial", "1", "--new-date", d20, "--line",
                       "401|会费（改）||300", "--attachments", "3"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, d20 + "\t1\t1\t1\t1\n");
    r = cli(home, {"vouchers", "list"});
    QVERIFY2(r.out.contains(kYear + "-03-06\t2\t3\t1\t2\t5.00\t5.00"), qPrintable(r.out));
    QVERIFY2(r.out.contains(d20 + "\t1\t1\t1\t1\t0.00\t300.00\t"), qPrintable(r.out));
    QVERIFY(!r.out.contains(d05));
    // Without --line the stored lines stay.
    r = cli(home, {"voucher", "modify", "--date", d20, "--serial", "1", "--new-date", d21});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, d21 + "\t1\t1\t1\t1\n");

    const QString before = cli(home, {"vouchers", "list"}).out;
    const struct {
        QStringList args;
        QString message;
    } refused[] = {
        {{"--date", d21, "--serial", "1", "--new-date", kYear + "-04-01"},
         "只能修改与工作日期同月的凭证，不能修改跨月份的凭证！"},
        {{"--date", d21, "--serial", "9"}, "流水号为9的凭证"},
        {{"--date", d21, "--serial", "1", "--line", "401|||7"}, "凭证未修改"},
    };
    for (const auto &c : refused) {
        r = cli(home, QStringList{"voucher", "modify"} + c.args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(c.message), qPrintable(r.err));
    }
    QVERIFY(qv::test::execOnBooks(home, "update zw_pz set k_fhf='1' where k_lsh=1"));
    r = cli(home, {"voucher", "modify", "--date", d21, "--serial", "1", "--line", "401|a||1"});
    QVERIFY2(r.code == 1 && r.err.contains("已审核的凭证不能修改！"), qPrintable(r.err));
    QVERIFY(qv::test::execOnBooks(home, "update zw_pz set k_fhf='2' where k_lsh=1"));
    QCOMPARE(cli(home, {"vouchers", "list"}).out, before);

    // A common voucher pulled in: its lines with a summary, one --amount each in order.
    r = cli(home, {"common-voucher", "add", "房租", "--kind", "2", "--line", "40302|房租", "--line", "401|",
                   "--line", "40301|物业"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString code = r.out.trimmed();
    r = cli(home, {"voucher", "add", "--common", code, "--date", kYear + "-03-22", "--amount", "50"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("带入2行"), qPrintable(r.err));
    r = cli(home, {"voucher", "add", "--common", code, "--date", kYear + "-03-22", "--amount", "50", "--amount",
                   "12.5"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, kYear + "-03-22\t3\t1\t2\t2\n");
    r = cli(home, {"vouchers", "list"});
    QVERIFY2(r.out.contains(kYear + "-03-22\t3\t2\t1\t2\t62.50\t0.00\t"), qPrintable(r.out));
    r = cli(home, {"voucher", "add", "--common", "9999", "--date", kYear + "-03-22", "--amount", "1"});
    QVERIFY2(r.code == 1 && r.err.contains("常用凭证“9999”不存在！"), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TstCliVouchers)
#include "tst_cli_vouchers.moc"
