// quorvane-cli closing and books commands: closing the working month and its refusals, the
// ledgers, the journal and the daily sheet as lines and as spreadsheets, taking the month back,
// the new year and the rights.

#include "CliRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

void sql(const QString &home, const QString &statement)
{
    QVERIFY2(qv::test::execOnBooks(home, statement), qPrintable(statement));
}

// The lines of the output whose fields at the given positions hold the given values.
QStringList linesWith(const QString &out, int column, const QString &value)
{
    QStringList hits;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        if (line.split('\t').value(column) == value)
            hits << line;
    return hits;
}

// An amount of the CLI ("1234.50") in cents, and back as printed on ledger paper ("1,234.50").
qint64 cents(const QString &amount) { return QString(amount).remove('.').toLongLong(); }
QString paper(qint64 c)
{
    QString digits = QString::number(std::abs(c) / 100);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ',');
    return (c < 0 ? "-" : "") + digits + QString(".%1").arg(std::abs(c) % 100, 2, 10, QChar('0'));
}

} // namespace

class TstCliBooks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void closeQueryTakeBackAndNewYear();
    void refusals_data();
    void refusals();
    void printedLedgerCarriesOverPages();

private:
    QTemporaryDir m_dir;
    QString m_home;
};

void TstCliBooks::initTestCase()
{
    m_home = m_dir.path() + "/books";
    QCOMPARE(cli(m_home, {"init"}).code, 0);
    // An operator who may enter and look at vouchers only, with admin's (empty) password.
    sql(m_home, "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) "
                "select 'clerk',u_pwd,'','1100000000','','','','','','0' from zw_user where u_name='admin'");
    const QString d = kYear + "-03-05";
    for (const QStringList &v : {QStringList{"--kind", "1", "--header", "101", "--line", "401|会费||100"},
                                 QStringList{"--kind", "2", "--header", "101", "--line", "501|活动|30|"},
                                 QStringList{"--kind", "1", "--line", "402|拨缴||500"}}) {
        const Run r = cli(m_home, QStringList{"voucher", "add", "--date", d} + v);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
}

void TstCliBooks::closeQueryTakeBackAndNewYear()
{
    Run r = cli(m_home, {"close"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("还有没有审核的凭证，不能结帐！"));
    sql(m_home, "update zw_pz set k_fhf='1'");
    r = cli(m_home, {"close"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("本月结帐完成！"));

    // General ledger of the month: month total and year to date of the level-1 accounts.
    r = cli(m_home, {"ledger", "general", "--month", "03", "--account", "101"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, kYear + "-03-31\t\t本月合计\t100.00\t30.00\t借\t70.00\t\t3\t101\n" + kYear +
                        "-03-31\t\t本年累计\t100.00\t30.00\t借\t70.00\t\t4\t101\n");
    // Detail ledger: the receipt under its number text; cash is left to the journal.
    r = cli(m_home, {"ledger", "detail", "--month", "03"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(kYear + "-03-05\t现收-1\t会费\t0.00\t100.00\t贷\t100.00\t101\t0\t401\n"));
    QVERIFY(r.out.contains(kYear + "-03-05\t银收-3\t拨缴\t0.00\t500.00\t贷\t500.00\t102\t0\t402\n"));
    QVERIFY(linesWith(r.out, 9, "101").isEmpty());
    // Journal: the two cash rows, then the day total, each with the balance after it.
    r = cli(m_home, {"journal", "--account", "101", "--month", "03"});
    QCOMPARE(r.code, 0);
    const QStringList journal = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(journal.size(), 5);
    QCOMPARE(journal.at(0), kYear + "-03-05\t现收-1\t会费\t100.00\t0.00\t借\t100.00\t401\t0\t101");
    QCOMPARE(journal.at(1), kYear + "-03-05\t现付-2\t活动\t0.00\t30.00\t借\t70.00\t501\t0\t101");
    QCOMPARE(journal.at(2), kYear + "-03-05\t\t本日合计\t100.00\t30.00\t借\t70.00\t\t2\t101");
    r = cli(m_home, {"--json", "journal", "--account", "101", "--month", "3"});
    QVERIFY(r.out.contains("\"k_pzzh\": \"现付-2\""));

    // Daily sheet: receipts, payments and the voucher counts of cash and bank.
    r = cli(m_home, {"daily-sheet", "--date", kYear + "-03-05"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, kYear + "-03-05\t101-库存现金\t0.00\t100.00\t30.00\t70.00\t现金收付款凭证共2张\n" + kYear +
                        "-03-05\t102-银行存款\t0.00\t500.00\t0.00\t500.00\t银行收付款凭证共1张\n");
    r = cli(m_home, {"daily-sheet", "--date", kYear + "-03-06"});
    QVERIFY(r.out.startsWith(kYear + "-03-06\t101-库存现金\t70.00\t0.00\t0.00\t70.00\t"));

    // Spreadsheet exports instead of lines.
    for (const QStringList &command : {QStringList{"ledger", "general"}, QStringList{"ledger", "detail"},
                                       QStringList{"journal", "--account", "102"}, QStringList{"daily-sheet"}}) {
        const QString file = m_dir.filePath(command.join('_') + ".xlsx");
        r = cli(m_home, command + QStringList{"--xlsx", file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(file + "\t"));
        QVERIFY(QFileInfo(file).size() > 0);
    }

    // Printing to PDF: ledger paper with the account and period in the title and page totals.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        const QList<std::pair<QStringList, QStringList>> prints{
            {{"print", "journal", "--account", "101", "--month", "03"},
             {"日记帐：101-库存现金", "帐目年月：" + kYear + "年03月", "现付-2", "本页发生额"}},
            {{"print", "general-ledger", "--month", "03", "--account", "401"}, {"总帐：401-会费收入", "本年累计"}},
            {{"print", "detail-ledger", "--year", kYear}, {"所有科目明细帐", "帐目年月：" + kYear + "年", "银收-3"}},
            {{"print", "daily-sheet", "--date", kYear + "-03-05"},
             {"货币现金收支日报表", "生成日期：" + kYear + "-03-05", "现金收付款凭证共2张"}}};
        for (const auto &[command, texts] : prints) {
            const QString pdf = m_dir.filePath(command.at(1) + ".pdf");
            r = cli(m_home, command + QStringList{"--pdf", pdf});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QVERIFY(r.out.startsWith(pdf + "\t"));
            QProcess p;
            p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
            QVERIFY(p.waitForFinished(30000));
            const QString text = QString::fromUtf8(p.readAllStandardOutput());
            for (const QString &t : texts)
                QVERIFY2(text.contains(t), qPrintable(t + "\n" + text));
        }
        r = cli(m_home, {"print", "general-ledger", "--month", "04", "--pdf", m_dir.filePath("empty.pdf")});
        QCOMPARE(r.code, 1);
    }

    // Take the month back, close it again, then the new year.
    r = cli(m_home, {"reopen"});
    QCOMPARE(r.out.trimmed(), QStringLiteral("本月反结帐完成！"));
    QCOMPARE(cli(m_home, {"ledger", "general", "--month", "03"}).out, QString());
    r = cli(m_home, {"new-year"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("还有没结帐的凭证，不能生成新年度帐套！"));
    QCOMPARE(cli(m_home, {"close"}).code, 0);
    r = cli(m_home, {"undo-posting"});
    QCOMPARE(r.out.trimmed(), QStringLiteral("凭证状态恢复完成！"));
    QCOMPARE(cli(m_home, {"close"}).code, 0);
    r = cli(m_home, {"new-year"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), kYear + "年12月还没有结帐，不能生成新年度帐套！");

    // December closed with income and expenditure still open: refused, naming them.
    auto december = [&](const QStringList &args) { return qv::test::runCli(m_home, kYear + "-12-20", args); };
    r = december({"voucher", "add", "--date", kYear + "-12-20", "--kind", "1", "--header", "101", "--line",
                  "401|会费||10"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    sql(m_home, "update zw_pz set k_fhf='1'");
    QCOMPARE(december({"close"}).code, 0);
    r = december({"new-year"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("应先结转本年收支：\n401 会费收入 110.00\n") && r.err.contains("--keep-balances"),
             qPrintable(r.err));

    // The transfer goes into December: take it back first, then transfer, review and close.
    r = december({"year-end", "transfer"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), kYear + "-12 已经结帐，请先反结帐 " + kYear + "-12，再结转本年收支！");
    QCOMPARE(december({"reopen"}).code, 0);
    r = december({"year-end", "transfer", "--to", "331"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(kYear + "-12-31\t2\t1\t4\t580.00"), qPrintable(r.out)); // 610 income, 30 spent
    r = december({"year-end", "transfer"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.startsWith("没有需要结转的收支余额"));
    sql(m_home, "update zw_pz set k_fhf='1'");
    QCOMPARE(december({"close"}).code, 0);
    r = december({"new-year"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("生成新年度帐套完成！"));
    const QString next = QString::number(kYear.toInt() + 1);
    r = cli(m_home, {"accounts", "list", "--year", next});
    for (const auto &[code, opening] : {std::pair{"101", "80.00"}, {"401", "0.00"}, {"402", "0.00"}, {"501", "0.00"}})
        QCOMPARE(linesWith(r.out, 0, code).value(0).split('\t').value(5), QString(opening));
    const qint64 surplusBefore = cents(linesWith(cli(m_home, {"accounts", "list"}).out, 0, "331").value(0).split('\t').value(5));
    QCOMPARE(cents(linesWith(r.out, 0, "331").value(0).split('\t').value(5)), surplusBefore + 58000);
}

void TstCliBooks::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no vouchers in the month") << QStringList{"--date", kYear + "-04-15", "close"} << 1
                                              << "本月没有发生凭证，不需结帐！";
    QTest::newRow("no right to close") << QStringList{"--user", "clerk", "close"} << 1 << "您没有权限进行本月结帐！";
    QTest::newRow("no right to undo") << QStringList{"--user", "clerk", "undo-posting"} << 1
                                      << "您没有权限进行恢复登帐前状态！";
    QTest::newRow("no right to the ledger") << QStringList{"--user", "clerk", "ledger", "general"} << 1
                                            << "您没有权限进行查询总帐！";
    QTest::newRow("journal of an income account") << QStringList{"journal", "--account", "401"} << 1
                                                  << "不是" + kYear + "年度的现金或银行科目";
    QTest::newRow("journal without account") << QStringList{"journal"} << 2 << "--account";
    QTest::newRow("bad month") << QStringList{"ledger", "detail", "--month", "13"} << 2 << "月份“13”无效";
    QTest::newRow("bad day") << QStringList{"daily-sheet", "--date", kYear + "-02-30"} << 2 << "无效";
}

void TstCliBooks::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run r = cli(m_home, args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// The detail ledger of the demo books' busiest account runs over several pages: each page but the
// last ends with 过次页 and the next starts with 承前页, both with the sums of the account's
// postings printed so far and the balance after the last of them.
void TstCliBooks::printedLedgerCarriesOverPages()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir home;
    const QString day = "2025-12-10";
    Run r = qv::test::runCli(home.path(), day, {"demo", "--year", "2025"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList books{"--set", r.out.split('\t').value(1)};

    // date, number, summary, debit, credit, side, balance, counter account, kind, account
    r = qv::test::runCli(home.path(), day, books + QStringList{"ledger", "detail", "--year", "2025"});
    QHash<QString, int> postings;
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
        if (line.split('\t').value(8) == "0")
            ++postings[line.split('\t').value(9)];
    QString account;
    for (auto it = postings.begin(); it != postings.end(); ++it)
        if (account.isEmpty() || it.value() > postings.value(account))
            account = it.key();
    // The account's side by the chart: the balance runs the other way on the credit side.
    r = qv::test::runCli(home.path(), day, books + QStringList{"accounts", "list", "--year", "2025"});
    bool creditSide = false;
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
        if (line.split('\t').value(0) == account)
            creditSide = line.split('\t').value(3) == "2";
    const QString own = creditSide ? QStringLiteral("贷") : QStringLiteral("借");
    // A balance as ledger paper shows it: the side it stands on, then its size.
    auto shown = [&](qint64 balance) {
        return QStringList{balance == 0 ? QStringLiteral("平") : (balance > 0) == !creditSide ? QStringLiteral("借")
                                                                                                : QStringLiteral("贷"),
                           paper(std::abs(balance))};
    };

    r = qv::test::runCli(home.path(), day, books + QStringList{"ledger", "detail", "--year", "2025", "--account", account});
    qint64 opening = 0;
    QList<QStringList> moves;
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        if (f.value(8) == "1")
            opening = (f.value(5) == own ? 1 : -1) * cents(f.value(6));
        else if (f.value(8) == "0")
            moves << f;
    }
    QVERIFY(!moves.isEmpty());
    // Every posting row of the command shows the balance after it, worked out here from the
    // opening and the amounts.
    auto balanceAfter = [&](int rows) {
        qint64 debit = 0, credit = 0;
        for (int i = 0; i < rows; ++i) {
            debit += cents(moves.at(i).value(3));
            credit += cents(moves.at(i).value(4));
        }
        return opening + (creditSide ? credit - debit : debit - credit);
    };
    for (int i = 0; i < moves.size(); ++i) {
        const QStringList expected = shown(balanceAfter(i + 1));
        QCOMPARE((QStringList{moves.at(i).value(5), paper(cents(moves.at(i).value(6)))}), expected);
    }

    const QString pdf = home.filePath("mxz.pdf");
    r = qv::test::runCli(home.path(), day,
                         books + QStringList{"print", "detail-ledger", "--year", "2025", "--account", account, "--pdf", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));

    const QRegularExpression voucher(QStringLiteral("(现收|银收|现付|银付|转)-\\d+"));
    int printed = 0;
    QStringList carriedOut;
    for (int at = 0; at < pages.size(); ++at) {
        QStringList in, out;
        for (const QString &line : pages.at(at).split('\n')) {
            QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
            if (words.value(0) == QStringLiteral("承前页"))
                in = words.mid(1);
            if (words.value(0) == QStringLiteral("过次页")) {
                out = words.mid(1);
                // What the rows so far add up to: blank sums stay blank as on the rows.
                qint64 debit = 0, credit = 0;
                for (int i = 0; i < printed; ++i) {
                    debit += cents(moves.at(i).value(3));
                    credit += cents(moves.at(i).value(4));
                }
                QStringList expected;
                if (debit != 0)
                    expected << paper(debit);
                if (credit != 0)
                    expected << paper(credit);
                expected << shown(balanceAfter(printed));
                QCOMPARE(out, expected);
            }
            printed += int(line.count(voucher));
        }
        QCOMPARE(in, carriedOut); // none on the first page
        QCOMPARE(out.isEmpty(), at == pages.size() - 1);
        carriedOut = out;
    }
    QCOMPARE(printed, moves.size());
}

QTEST_GUILESS_MAIN(TstCliBooks)
#include "tst_cli_books.moc"
