// quorvane-cli voucher query and review: the listed rows, batch and one-voucher review,
// deleting, renumbering, common vouchers, export and printing, and the refusals a script sees.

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

namespace {

using Run = qv::test::CliRun;

// The default account set starts with the standard chart of the current year.
const QString kYear = QString::number(QDate::currentDate().year());
const QString kWorkDate = kYear + "-03-15";

Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, kWorkDate, args); }

// Builds `voucher add` arguments with one --line per entry; the day is given as two digits and
// joined to March of kYear.
QStringList addVoucher(const QString &kind, const QString &day, const QStringList &lines)
{
    QStringList args{"voucher", "add", "--kind", kind, "--date", kYear + "-03-" + day};
    for (const QString &l : lines)
        args << "--line" << l;
    return args;
}

// Runs pdftotext with "-" as output so the text comes back on stdout; it waits at most 30 seconds
// and returns an empty string if nothing was printed.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstCliReview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void queryReviewDeleteRenumber();
    void commonVouchers();
    void exportAndPrint();
    void refusals_data();
    void refusals();

private:
    QTemporaryDir m_dir;
    QString m_home;
    // Counts init() calls so each test function, and each data row of refusals, gets a new home
    // books1, books2, and so on inside m_dir.
    int m_run = 0;
};

// Each test starts on fresh books with three vouchers: a receipt on the 5th (two lines),
// a transfer on the 6th and a payment on the 7th, and an operator "clerk" who may only query.
void TstCliReview::init()
{
    m_home = m_dir.path() + QStringLiteral("/books%1").arg(++m_run);
    QCOMPARE(cli(m_home, {"init"}).code, 0);
    QCOMPARE(cli(m_home, addVoucher("1", "05", {"401|会费 100%|0|1200.50", "40301|回拨_a|0|300"})).code, 0);
    QCOMPARE(cli(m_home, addVoucher("3", "06", {"40302|转出|100|", "401|转入||100"})).code, 0);
    QCOMPARE(cli(m_home, addVoucher("2", "07", {"40302|退回|5|"})).code, 0);
    // The clerk row copies admin's stored u_pwd, so both users share one password, while the
    // remaining columns hold the clerk's own rights.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
    db.setDatabaseName(m_home + "/data/cwgl.mdb");
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec("insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) "
                   "select 'clerk',u_pwd,'','0100000000','','','','','','0' from zw_user where u_name='admin'"));
    // The query and the database handle are released before removeDatabase, which Qt warns about
    // while a connection is still in use.
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("setup");
}

void TstCliReview::queryReviewDeleteRenumber()
{
    Run r = cli(m_home, {"vouchers", "query"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QStringList rows = r.out.trimmed().split('\n');
    // Five lines are listed: two from the receipt, two from the transfer and one from the payment.
    QCOMPARE(rows.size(), 6); // five lines and the footer
    // Field 6 is copied from the row itself, so its value is not checked here.
    QCOMPARE(rows.at(0), kYear + "-03-07\t3\t1\t2\t付款\t40302\t" + rows.at(0).split('\t').at(6) +
                             "\t退回\t5.00\t0.00\t102\t2\t2\t2\tadmin\t");
    // Debits are 5 + 100 = 105.00 and credits are 1200.50 + 300 + 100 = 1600.50.
    QCOMPARE(rows.at(5), QStringLiteral("记录数：5，借方合计：105.00，贷方合计：1600.50"));
    // The search text is a value, never SQL: % and _ match only themselves.
    QCOMPARE(cli(m_home, {"vouchers", "query", "--text", "100%"}).out.count('\n'), 2);
    QCOMPARE(cli(m_home, {"vouchers", "query", "--text", "_"}).out.count('\n'), 2);
    QCOMPARE(cli(m_home, {"vouchers", "query", "--text", "' or ''='"}).out.count('\n'), 1);
    // Kind 3 is the transfer: its two lines plus the footer.
    QCOMPARE(cli(m_home, {"vouchers", "query", "--kind", "3"}).out.count('\n'), 3);

    // The first review takes only kind 1, the second the other two vouchers, and a third finds
    // none yet still exits 0.
    r = cli(m_home, {"vouchers", "review", "--kind", "1"});
    QCOMPARE(r.out, QStringLiteral("1\t2\n审核完毕，共审核1张凭证。\n"));
    r = cli(m_home, {"vouchers", "review"});
    QCOMPARE(r.out, QStringLiteral("2\t3\n审核完毕，共审核2张凭证。\n"));
    r = cli(m_home, {"vouchers", "review"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.endsWith("没有符合条件的凭证信息！\n"));

    const QStringList first{"--date", kYear + "-03-05", "--serial", "1"};
    // A reviewed voucher cannot be deleted; after unreview the delete succeeds, and a second
    // unreview is refused.
    r = cli(m_home, QStringList{"voucher", "delete"} + first);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("已审核的凭证不能删除！\n"));
    r = cli(m_home, QStringList{"voucher", "unreview"} + first);
    QCOMPARE(r.out, QStringLiteral("操作成功！\n"));
    QCOMPARE(cli(m_home, QStringList{"voucher", "unreview"} + first).err, QStringLiteral("该凭证尚未审核！\n"));
    r = cli(m_home, QStringList{"voucher", "delete"} + first);
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // Serials 2 and 3 are left; renumbering makes them 1 and 2.
    r = cli(m_home, {"vouchers", "renumber"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The renumber output is the month followed by two counts, both 2 for this case.
    QCOMPARE(r.out, kYear + "-03\t2\t2\n凭证号整理完毕！\n");
    rows = cli(m_home, {"vouchers", "query"}).out.trimmed().split('\n');
    // The payment of the 7th is listed first and now carries 2 in the second field, while the
    // transfer of the 6th carries 1.
    QCOMPARE(rows.at(0).section('\t', 0, 3), kYear + "-03-07\t2\t1\t2");
    QCOMPARE(rows.at(1).section('\t', 0, 3), kYear + "-03-06\t1\t1\t3");
}

void TstCliReview::commonVouchers()
{
    // The new common voucher's number, 1001, is printed on stdout.
    Run r = cli(m_home, {"common-voucher", "add", "交会费", "--kind", "1", "--line", "401|会费", "--line", "40301|"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("1001\n"));
    // A kind 3 common voucher is refused when no counter-account is given.
    r = cli(m_home, {"common-voucher", "add", "结转", "--kind", "3", "--line", "401|结转"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("对方科目必须填写！\n"));
    r = cli(m_home, {"common-vouchers", "list"});
    QCOMPARE(r.out, QStringLiteral("1001\t交会费\t1\t收款凭证\t102\n"));
    // With --lines each voucher line is printed in its own row: two rows for 1001.
    r = cli(m_home, {"common-vouchers", "list", "--lines"});
    QCOMPARE(r.out.count('\n'), 2);
    QVERIFY(r.out.startsWith(QStringLiteral("1001\t交会费\t1\t收款凭证\t102\t401\t")));
    QCOMPARE(cli(m_home, {"common-voucher", "delete", "1001"}).code, 0);
    QCOMPARE(cli(m_home, {"common-vouchers", "list"}).out, QString());
    // Deleting 1001 a second time reports that it does not exist.
    QCOMPARE(cli(m_home, {"common-voucher", "delete", "1001"}).err, QStringLiteral("常用凭证“1001”不存在！\n"));
}

void TstCliReview::exportAndPrint()
{
    const QString xlsx = m_dir.filePath("list.xlsx");
    Run r = cli(m_home, {"vouchers", "export", "--xlsx", xlsx});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The output is the path and the row count of 5; "PK" is the zip signature an xlsx file starts
    // with.
    QCOMPARE(r.out, xlsx + "\t5\n");
    QFile file(xlsx);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(2), QByteArray("PK"));

    // Without pdftotext the rest is skipped, but the xlsx checks above have already run.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    const QString pdf = m_dir.filePath("run.pdf");
    // The range from the 6th to the 31st covers the transfer and the payment, 2 vouchers.
    r = cli(m_home, {"print", "vouchers", "--from", kYear + "-03-06", "--to", kYear + "-03-31", "--pdf", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, pdf + "\t2\n");
    const QString text = pdfText(pdf);
    // The payment and the transfer, not the receipt of the 5th.
    QVERIFY2(text.contains("退回") && text.contains("转出") && text.contains("应贷科目："), qPrintable(text));
    QVERIFY(!text.contains("应借科目："));

    const QString list = m_dir.filePath("list.pdf");
    r = cli(m_home, {"print", "voucher-list", "--pdf", list});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString listText = pdfText(list);
    QVERIFY2(listText.contains("凭证清单") && listText.contains("退回"), qPrintable(listText));
}

void TstCliReview::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // `second` picks the transfer of the 6th, which admin made in init().
    const QStringList second{"--date", kYear + "-03-06", "--serial", "2"};
    QTest::newRow("clerk may not renumber") << QStringList{"--user", "clerk", "vouchers", "renumber"} << 1
                                            << "您没有权限进行整理凭证编号！";
    QTest::newRow("clerk may not keep common vouchers")
        << QStringList{"--user", "clerk", "common-vouchers", "list"} << 1 << "您没有权限进行常用凭证！";
    QTest::newRow("clerk may not delete admin's voucher") << QStringList{"--user", "clerk", "voucher", "delete"} + second
                                                          << 1 << "只有制证人本人才能删除凭证";
    QTest::newRow("no such voucher") << QStringList{"voucher", "review", "--date", kYear + "-03-06", "--serial", "9"}
                                     << 1 << "没有找到日期为" + kYear + "-03-06、流水号为9的凭证！";
    QTest::newRow("bad kind") << QStringList{"vouchers", "query", "--kind", "4"} << 2 << "--kind";
    QTest::newRow("bad date") << QStringList{"vouchers", "review", "--from", "2014-02-30"} << 2 << "2014-02-30";
    QTest::newRow("serial missing") << QStringList{"voucher", "delete", "--date", kYear + "-03-06"} << 2 << "用法";
}

void TstCliReview::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Listings with --posted are compared before and after each refusal to show the refused
    // command changed nothing.
    const QString before = cli(m_home, {"vouchers", "query", "--posted"}).out;
    const Run r = cli(m_home, args);
    // The message check is a substring match, so rows like "bad kind" only need the option name in
    // stderr.
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(cli(m_home, {"vouchers", "query", "--posted"}).out, before);
}

QTEST_GUILESS_MAIN(TstCliReview)
#include "tst_cli_review.moc"
