// Printed vouchers: the form of each kind with its capitals and counter account, long
// vouchers over several forms with the total on the last, and the blank rows that keep a
// form's table down to its totals.

#include "TestBooks.h"

#include "PrintJobsVouchers.h"
#include "Report.h"

#include "review/VoucherQuery.h"
#include "vouchers/VoucherEntry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using qv::test::money;

namespace {

// Codes 10201 and 50101 sit under 102 and 501, so a printed name can join the parent's name with
// the child's, as the full-name check relies on.
void makeChart(test::TestBooks &books)
{
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("10201", "工行", "1", 2);
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3);
    books.makeAccount("50101", "办公费", "5", 3);
}

// Saves a voucher of the kind with the given lines (code, debit, credit) and gives its serial.
int saveVoucher(test::TestBooks &books, VoucherKind kind, const QList<std::tuple<QString, QString, QString>> &lines)
{
    // Each call uses a fresh entry on the given books; every tuple becomes one row of the given
    // kind.
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    for (const auto &[code, debit, credit] : lines) {
        const qint64 id = entry.addRow(kind);
        entry.setLineAccount(id, code);
        // Every summary starts with the same prefix, which the long-voucher test counts to find
        // how many lines were printed.
        entry.setSummary(id, QStringLiteral("摘要") + code);
        entry.setTransferAmounts(id, money(qPrintable(debit)), money(qPrintable(credit)));
    }
    VoucherHeader h;
    h.date = QStringLiteral("2014-03-05");
    // The header account is the counter account printed on receipt and payment forms as code and
    // name; the attachment count is printed on the form as well.
    h.headerAccount = QStringLiteral("10201");
    h.attachments = QStringLiteral("2");
    const SaveResult r = entry.save(kind, h);
    // qFatal ends the whole test run, as a helper returning a serial has no way to fail just the
    // current test.
    if (!r.outcome.ok)
        qFatal("save failed: %s", qPrintable(r.outcome.message));
    return r.serial;
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    // The trailing dash sends the extracted text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A timeout or a non-zero exit gives an empty string, so the callers' contains checks fail
    // instead of the test hanging.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The top of the first placed text holding `what` on the page, -1 when none does.
double topOf(const report::Page &page, const QString &what)
{
    for (const report::PlacedText &t : page.texts)
        if (t.text.contains(what))
            return t.rect.top();
    return -1;
}

} // namespace

class TstVoucherPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printedFormHoldsCapitalsAndCounterAccount_data();
    void printedFormHoldsCapitalsAndCounterAccount();
    void longVoucherContinuesWithTotalOnTheLast();
    void totalsStayAtTheFormsBottom();
    void missingAndBlankVouchers();
};

void TstVoucherPrint::printedFormHoldsCapitalsAndCounterAccount_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("capitals");
    QTest::addColumn<QString>("counter");
    QTest::newRow("receipt") << 1 << "壹仟贰佰元伍角" << "10201--工行";
    QTest::newRow("payment") << 2 << "壹仟贰佰元伍角" << "10201--工行";
    // Transfer vouchers carry no header account, so no counter-account label is expected.
    QTest::newRow("transfer: debit total, no counter account") << 3 << "壹仟贰佰元伍角" << "";
}

void TstVoucherPrint::printedFormHoldsCapitalsAndCounterAccount()
{
    QFETCH(int, kind);
    QFETCH(QString, capitals);
    QFETCH(QString, counter);
    // The PDF is read back through pdftotext, so the test cannot run without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    test::TestBooks books;
    makeChart(books);
    books.session().unitName = QStringLiteral("某某工会委员会");
    books.session().finManager = QStringLiteral("李四");
    const VoucherKind k = VoucherKind(kind);
    // Receipt and payment lines are both debits, 1000 + 200.5, with the other side taken from the
    // header account; the transfer lines balance each other at 1200.5. Either way the debit total
    // is 1200.5, which every data row expects in capitals.
    const int serial = k == VoucherKind::Transfer
                           ? saveVoucher(books, k, {{"50101", "1200.5", "0"}, {"401", "0", "1200.5"}})
                           : saveVoucher(books, k, {{"50101", "1000", "0"}, {"401", "200.5", "0"}});
    books.makeOperator(QStringLiteral("王五"), QString(), QStringLiteral("11111111")); // may review
    // The reviewer created just above must exist before the review flag is set, and its name is
    // then printed on the form.
    QVERIFY(voucherquery::setVoucherReview(books.db(), QStringLiteral("王五"), "2014-03-05", serial, true).ok);
    // Entry leaves the cashier empty; an imported voucher brings one.
    books.db().execSql("update zw_pz set k_cn='赵六' where k_lsh=?", {serial});

    report::Report report;
    const Outcome prepared = report::prepareVoucherPrint(report, books.db(), books.session(), "2014-03-05", serial);
    QVERIFY2(prepared.ok, qPrintable(prepared.message));
    // The report is built from the template shipped with the program, not the built-in form.
    QVERIFY(!report.usedFallback()); // the shipped form
    QTemporaryDir dir;
    const QString pdf = dir.filePath("voucher.pdf");
    QVERIFY(report.savePdf(pdf).ok);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(capitals), qPrintable(text));
    QVERIFY(text.contains("某某工会委员会"));
    // 1200.5 prints with a thousands separator and two decimals.
    QVERIFY(text.contains("1,200.50"));
    QVERIFY(text.contains("业务支出-办公费")); // full account name
    QVERIFY(text.contains("2014年3月5日"));
    for (const char *label : {"财务负责人：李四", "复核：王五", "出纳：赵六", "制证：admin", "附件 2 张"})
        QVERIFY2(text.contains(QString::fromUtf8(label)), label);
    // The form built in, for books without the shipped templates, signs the same.
    QVERIFY(report.loadTemplate(QStringLiteral("missing.fr3"), report::voucherFormXml(k)).ok);
    QVERIFY(report.usedFallback());
    const QString builtIn = report.pages().first().plainText();
    for (const char *label : {"复核：王五", "出纳：赵六", "制证：admin"})
        QVERIFY2(builtIn.contains(QString::fromUtf8(label)), qPrintable(builtIn));
    if (counter.isEmpty()) {
        QVERIFY(!text.contains("应借科目") && !text.contains("应贷科目："));
    } else {
        // A receipt names its counter account on the debit side, a payment on the credit side.
        const QString label = k == VoucherKind::Receipt ? QStringLiteral("应借科目：") : QStringLiteral("应贷科目：");
        QVERIFY2(text.contains(label + counter), qPrintable(text));
    }
}

void TstVoucherPrint::longVoucherContinuesWithTotalOnTheLast()
{
    test::TestBooks books;
    makeChart(books);
    QList<std::tuple<QString, QString, QString>> lines;
    // Debits of 1 to 24 add up to 300, so the single credit of 300 balances the voucher's 25
    // lines.
    for (int i = 1; i <= 24; ++i)
        lines.append({QStringLiteral("50101"), QString::number(i), QStringLiteral("0")});
    lines.append({QStringLiteral("401"), QStringLiteral("0"), QStringLiteral("300")});
    const int serial = saveVoucher(books, VoucherKind::Transfer, lines);

    report::Report report;
    QVERIFY(report::prepareVoucherPrint(report, books.db(), books.session(), "2014-03-05", serial).ok);
    const QList<report::Page> &pages = report.pages();
    // Twenty-five lines do not fit on fewer than three forms.
    QVERIFY(pages.size() >= 3);
    int rowsPrinted = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString text = pages.at(p).plainText();
        QVERIFY(text.contains(QStringLiteral("转  帐  凭  证")));
        QVERIFY(text.contains(QStringLiteral("第 %1 页  共 %2 页").arg(p + 1).arg(pages.size())));
        QVERIFY(text.contains(QStringLiteral("借方金额")));
        QVERIFY(text.contains(QStringLiteral("财务负责人")));
        const bool last = p == pages.size() - 1;
        // The capitals of the total and the figure 300.00 appear on the last form only.
        QCOMPARE(text.contains(QStringLiteral("叁佰元整")), last);
        QCOMPARE(text.contains(QStringLiteral("300.00")), last);
        // Counting the summary prefix counts printed lines, whichever form they landed on.
        rowsPrinted += text.count(QStringLiteral("摘要"));
    }
    QCOMPARE(rowsPrinted, 25); // every line once, none lost between forms
}

void TstVoucherPrint::totalsStayAtTheFormsBottom()
{
    // With 1 or 6 lines the form keeps its table and totals in the same place.
    double totalsTop[2] = {0, 0};
    // Each size gets its own books, so the two vouchers and their serials never mix.
    for (int n : {1, 6}) {
        test::TestBooks books;
        makeChart(books);
        QList<std::tuple<QString, QString, QString>> lines;
        for (int i = 0; i < n; ++i)
            lines.append({QStringLiteral("401"), QString::number(i + 1), QStringLiteral("0")});
        const int serial = saveVoucher(books, VoucherKind::Receipt, lines);
        report::Report report;
        QVERIFY(report::prepareVoucherPrint(report, books.db(), books.session(), "2014-03-05", serial).ok);
        QCOMPARE(report.pageCount(), 1);
        const report::Page &page = report.pages().first();
        // Slot 0 holds the top of the totals for one line, slot 1 for six lines.
        totalsTop[n == 1 ? 0 : 1] = topOf(page, QStringLiteral("合          计"));
        // Blank framed rows fill the table: more framed cells than the lines alone need.
        int framedEmpty = 0;
        for (const report::PlacedText &t : page.texts)
            framedEmpty += t.text.isEmpty() && t.style->frame.any() ? 1 : 0;
        QVERIFY(framedEmpty >= 3);
    }
    // The totals sit low on the page even for a single line, and at the same height as with six
    // lines.
    QVERIFY(totalsTop[0] > 80);
    QCOMPARE(totalsTop[0], totalsTop[1]);
}

void TstVoucherPrint::missingAndBlankVouchers()
{
    test::TestBooks books;
    makeChart(books);
    report::Report report;
    // No voucher has been saved in these books, so serial 9 is not found, and the message names
    // the date and serial asked for.
    const Outcome missing = report::prepareVoucherPrint(report, books.db(), books.session(), "2014-03-05", 9);
    QVERIFY(!missing.ok);
    QCOMPARE(missing.message, QStringLiteral("没有找到日期为2014-03-05、流水号为9的凭证！"));
    // With no kind given, a request in the unpadded date form is refused as well.
    QVERIFY(!report::prepareVoucherPrint(report, books.db(), books.session(), "2014-3-5", 1).ok);

    // A voucher whose lines were all blank: the window still prints its (empty) form.
    const Outcome blank = report::prepareVoucherPrint(report, books.db(), books.session(), "2014-03-05", 1,
                                                      VoucherKind::Payment);
    QVERIFY2(blank.ok, qPrintable(blank.message));
    const QString text = report.pages().first().plainText();
    QVERIFY(text.contains(QStringLiteral("付  款  凭  证")));
    QVERIFY(text.contains(QStringLiteral("金额大写：")));
    // With no amount, nothing follows the capitals label, so no currency unit appears.
    QVERIFY(!text.contains(QStringLiteral("元")));
}

QTEST_MAIN(TstVoucherPrint)
#include "tst_voucher_print.moc"
