// quorvane-cli account summary, department ledger and cheque register: the rows as lines, as
// spreadsheets and as PDF, the cheque checks and the rights.

#include "CliRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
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

// Runs the CLI against the books under home, always with the March working date.
Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, kWorkDate, args); }

void sql(const QString &home, const QString &statement)
{
    QVERIFY2(qv::test::execOnBooks(home, statement), qPrintable(statement));
}

// SkipEmptyParts drops the empty piece after the final newline, so the line counts below count
// only real rows and the sums line.
QStringList lines(const QString &out) { return out.split('\n', Qt::SkipEmptyParts); }

// Returns the whole line whose first tab column equals first, or an empty string when none does;
// the "level 1 only" check relies on that empty result.
QString lineOf(const QString &out, const QString &first)
{
    for (const QString &line : lines(out))
        if (line.section('\t', 0, 0) == first)
            return line;
    return QString();
}

} // namespace

// The slots share the books that initTestCase builds. cheques deletes both cheques it adds, so
// refusals starts from the same register.
class TstCliSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void summaryAndDepartments();
    void cheques();
    void refusals_data();
    void refusals();

private:
    QTemporaryDir m_dir;
    QString m_home;
};

void TstCliSummary::initTestCase()
{
    m_home = m_dir.path() + "/books";
    QCOMPARE(cli(m_home, {"init"}).code, 0);
    // The clerk gets admin's password but narrower right strings. The three "no right" refusals
    // depend on this.
    sql(m_home, "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) "
                "select 'clerk',u_pwd,'','1100000000','','','000000','000000','','0' from zw_user where u_name='admin'");
    const QString d = kYear + "-03-05";
    // Adds two March 5 vouchers with header account 101: dues of 100 in and activity spending of
    // 30 out, so cash ends at 70.
    for (const QStringList &v : {QStringList{"--kind", "1", "--header", "101", "--line", "401|会费||100"},
                                 QStringList{"--kind", "2", "--header", "101", "--line", "501|活动|30|"}}) {
        const Run r = cli(m_home, QStringList{"voucher", "add", "--date", d} + v);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    // Sets k_fhf on every voucher directly in the table before close is run.
    sql(m_home, "update zw_pz set k_fhf='1'");
    const Run r = cli(m_home, {"close"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Department 0101 begins with 01, and the ledger for 01 lists 0101's rows as well.
    sql(m_home, "insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','办公室','','2'),('0101','文书','','1')");
    // Splits the 501 line across the two departments. The stored 200000 and 100000 show as 20.00
    // and 10.00, which sum to the voucher's 30.00.
    sql(m_home, "insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) select '0101',200000,k_id,1,'admin' from zw_pz "
                "where k_kmdh='501'");
    sql(m_home, "insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) select '01',100000,k_id,1,'admin' from zw_pz "
                "where k_kmdh='501'");
}

void TstCliSummary::summaryAndDepartments()
{
    Run r = cli(m_home, {"summary", "--month", "03", "--all"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Takes the seven figures from the third column on, for example 0 + 100 − 30 = 70, each shown
    // twice.
    QCOMPARE(lineOf(r.out, "101").section('\t', 2), QStringLiteral("0.00\t100.00\t30.00\t70.00\t100.00\t30.00\t70.00"));
    QCOMPARE(lineOf(r.out, "401").section('\t', 3), QStringLiteral("0.00\t100.00\t100.00\t0.00\t100.00\t100.00"));
    QVERIFY(lineOf(r.out, "10101").isEmpty()); // level 1 only
    const int all = lines(r.out).size();
    // Without --all only the accounts with amounts.
    r = cli(m_home, {"summary", "--month", "03"});
    QVERIFY(lines(r.out).size() < all);
    QVERIFY(!lineOf(r.out, "501").isEmpty());
    // A month not yet closed: the openings and empty movements.
    r = cli(m_home, {"summary", "--month", "04", "--all"});
    QCOMPARE(lines(r.out).size(), all);
    QCOMPARE(lineOf(r.out, "101").section('\t', 3), QStringLiteral("\t\t\t\t\t"));

    // Three lines: 文书's 20.00 row, 办公室's 10.00 row, and the sums line with debit 30.00.
    r = cli(m_home, {"departments", "ledger", "--dept", "01"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(lines(r.out).size(), 3); // two rows and the sums
    QVERIFY(r.out.contains("文书\t501\t"));
    QVERIFY(r.out.contains("\t付-2\t20.00\t0.00\n"));
    QVERIFY(r.out.contains("借方金额：30.00，贷方金额：0.00"));
    // Only the 0101 row and its sums line.
    r = cli(m_home, {"departments", "ledger", "--dept", "0101", "--month", "03"});
    QCOMPARE(lines(r.out).size(), 2);

    for (const QStringList &command : {QStringList{"summary"}, QStringList{"departments", "ledger"}}) {
        const QString file = m_dir.filePath(command.join('_') + ".xlsx");
        r = cli(m_home, command + QStringList{"--xlsx", file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(file).size() > 0);
    }
    // There is no QSKIP here; the PDF checks are passed over when pdftotext is missing, and the
    // test still passes.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        const QList<std::pair<QStringList, QStringList>> prints{
            {{"print", "summary", "--month", "03"}, {"科目汇总表", "查询年月：" + kYear + "年03月", "库存现金"}},
            {{"print", "department-ledger", "--dept", "01"}, {"办公室", "部门结算：", "付-2", "30.00"}}};
        for (const auto &[command, texts] : prints) {
            const QString pdf = m_dir.filePath(command.at(1) + ".pdf");
            r = cli(m_home, command + QStringList{"--pdf", pdf});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QProcess p;
            p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
            QVERIFY(p.waitForFinished(30000));
            const QString text = QString::fromUtf8(p.readAllStandardOutput());
            for (const QString &t : texts)
                QVERIFY2(text.contains(t), qPrintable(t + "\n" + text));
        }
    }
}

void TstCliSummary::cheques()
{
    const QString from = kYear + "-01-01", to = kYear + "-12-31";
    // The ASCII apostrophe in the taker comes back as a full-width quote, and the negative amount
    // is accepted and shown as -12.50.
    Run r = cli(m_home, {"cheque", "add", "--taker", "张三's", "--number", "8001", "--amount", "-12.5", "--taken",
                         kYear + "-03-02", "--purpose", "春节慰问"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The cheque's id is the first column of the first output line.
    const QString id = lines(r.out).first().section('\t', 0, 0);
    QVERIFY(r.out.contains("\t102\t"));        // the first bank account of the year
    QVERIFY(r.out.contains("\t张三‘s\t8001\t-12.50\t春节慰问\t"));
    r = cli(m_home, {"cheque", "modify", id, "--amount", "20", "--note", "加急"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("\t8001\t20.00\t春节慰问\t"));
    // --text finds the cheque by its note. Two lines means one row plus the totals line.
    r = cli(m_home, {"cheques", "list", "--from", from, "--to", to, "--text", "加急"});
    QCOMPARE(lines(r.out).size(), 2);
    QVERIFY(r.out.contains("预计金额：20.00"));
    r = cli(m_home, {"cheques", "list", "--from", from, "--to", to, "--text", "慰问", "--xlsx",
                     m_dir.filePath("cheques.xlsx")});
    QCOMPARE(r.code, 0);
    QVERIFY(QFileInfo(m_dir.filePath("cheques.xlsx")).size() > 0);

    // Without --settled a cheque is not yet settled; --outstanding lists those and their total.
    r = cli(m_home, {"cheque", "add", "--taker", "李四", "--number", "8002", "--amount", "300", "--taken",
                     kYear + "-03-05", "--settled", kYear + "-03-09"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString settledId = lines(r.out).first().section('\t', 0, 0);
    r = cli(m_home, {"cheques", "list", "--from", from, "--to", to});
    QVERIFY(r.out.contains("预计金额：320.00"));
    r = cli(m_home, {"cheques", "list", "--from", from, "--to", to, "--outstanding"});
    QCOMPARE(lines(r.out).size(), 2);
    QVERIFY(r.out.contains("\t8001\t"));
    QVERIFY(r.out.contains("记录数：1，预计金额：20.00"));
    // --unsettled clears the date, so both cheques are outstanding again, totalling 320.00.
    r = cli(m_home, {"cheque", "modify", settledId, "--unsettled"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli(m_home, {"cheques", "list", "--from", from, "--to", to, "--outstanding"});
    QVERIFY(r.out.contains("记录数：2，预计金额：320.00"));
    QCOMPARE(cli(m_home, {"cheque", "delete", settledId}).code, 0);

    r = cli(m_home, {"cheque", "delete", id});
    QCOMPARE(r.code, 0);
    // Deleting the same id a second time gives code 1 and a message that the cheque no longer
    // exists.
    r = cli(m_home, {"cheque", "delete", id});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("该支票信息已不存在！"));
}

void TstCliSummary::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero amount") << QStringList{"cheque", "add", "--taker", "甲", "--number", "1", "--amount", "0"}
                                 << 1 << "预计金额不能为0！";
    QTest::newRow("no number") << QStringList{"cheque", "add", "--taker", "甲", "--amount", "5"} << 1
                               << "支票号必须填写！";
    // 33 characters is one more than the 32 the taker field allows.
    QTest::newRow("33 characters") << QStringList{"cheque", "add", "--taker", QString(33, 'x'), "--number", "1",
                                                  "--amount", "5"}
                                   << 1 << "领用单位及领用人不能超过32个字符！";
    // More than two decimal places are rejected, and the message quotes the input as given.
    QTest::newRow("bad amount") << QStringList{"cheque", "add", "--taker", "甲", "--number", "1", "--amount", "1.234"}
                                << 1 << "预计金额“1.234”不正确！";
    QTest::newRow("no right to summary") << QStringList{"--user", "clerk", "summary"} << 1
                                         << "您没有权限进行科目汇总表！";
    QTest::newRow("no right to cheques") << QStringList{"--user", "clerk", "cheques", "list"} << 1
                                         << "您没有权限进行支票登记！";
    QTest::newRow("no right to departments") << QStringList{"--user", "clerk", "departments", "ledger"} << 1
                                             << "您没有权限进行部门核算！";
    // A month out of range is a command-line error, with exit code 2 rather than 1.
    QTest::newRow("bad month") << QStringList{"summary", "--month", "13"} << 2 << "月份“13”无效，应为 01 至 12。";
}

void TstCliSummary::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Each row's message is checked as a substring of stderr.
    const Run r = cli(m_home, args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TstCliSummary)
#include "tst_cli_summary.moc"
