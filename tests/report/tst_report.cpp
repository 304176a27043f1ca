/*
 * Exercises the report engine through Qt Test: value formatting, bracketed-expression evaluation,
 * building data sets from typed row tables, band pagination, carried lines between pages,
 * on-demand page layout, ledger print preparation, PDF output read back with pdftotext, and error
 * handling and fallback when loading templates. Helpers in the anonymous namespace build small
 * data sets whose sums and page breaks can be worked out by hand, and the short-page templates are
 * sized so each break follows from band heights. Most tests load a template, hand over data sets
 * and variables, and only then read pages(), page() or pageCount(). The pagination test swaps the
 * data set on the same Report and reads again, so the layout follows the latest data.
 */
#include "DataSet.h"
#include "common/RowTable.h"
#include "Expression.h"
#include "PrintJobs.h"
#include "PrintJobsBooks.h"
#include "Report.h"

#include "TestBooks.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::report;
using qv::test::money;

namespace {

// Builds a money value from decimal text through the test helper money() and wraps it in a
// QVariant, so data-set cells and formatValue cases hold real money values rather than doubles or
// strings.
QVariant m(const char *text) { return QVariant::fromValue(money(text)); }

// code, name, amount — three rows, one amount zero.
DataSet smallSet()
{
    DataSet ds;
    ds.fields = {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("amount")};
    // Several tests rely on these rows: the amounts sum to 1234.75, the zero in the second row
    // exercises hidden zeros, and evaluate looks names up by row index (row 1 is 银行存款, row 2 is
    // 应付款).
    ds.rows = {{QStringLiteral("1001"), QStringLiteral("现金"), m("1234.5")},
               {QStringLiteral("1002"), QStringLiteral("银行存款"), m("0")},
               {QStringLiteral("2001"), QStringLiteral("应付款"), m("0.25")}};
    return ds;
}

// A short page (100 mm, 10 mm margins): page header 6, column header 6, footer 6 leave
// 72 mm of flow; the title takes 10 on the first page. Rows are 10 mm high.
const char *kPagingTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="分页">
  <page size="custom" width="150" height="100" margin="10"/>
  <band type="pageHeader" height="6"><text x="0" y="0" width="130" height="6">[comName]</text></band>
  <band type="reportTitle" height="10"><text x="0" y="0" width="130" height="10">标题</text></band>
  <band type="columnHeader" height="6">
    <text x="0" y="0" width="40" height="6" frame="all">代码列</text>
    <text x="40" y="0" width="90" height="6" frame="all">金额列</text>
  </band>
  <band type="masterData" dataset="frxDBDataset1" height="10">
    <text x="0" y="0" width="40" height="10">行[frxDBDataset1."code"]</text>
    <text x="40" y="0" width="90" height="10" format="0.00">[frxDBDataset1."amount"]</text>
  </band>
  <band type="summary" height="8"><text x="0" y="0" width="130" height="8">总计 [SUM(frxDBDataset1."amount")] 共 [COUNT(frxDBDataset1)] 行</text></band>
  <band type="pageFooter" height="6"><text x="0" y="0" width="130" height="6">小计 [SUM(&lt;frxDBDataset1."amount"&gt;)] 第 [Page#] 页 共 [TotalPages#] 页</text></band>
</report>)";

// Row i carries code "i" and an amount of i yuan, so totals are easy to compute: 20 rows sum to
// 1+…+20 = 210, and each page footer's 小计 is the sum of the codes printed on that page.
DataSet numberedRows(int count)
{
    DataSet ds;
    ds.fields = {QStringLiteral("code"), QStringLiteral("amount")};
    for (int i = 1; i <= count; ++i)
        ds.rows << QVariantList{QString::number(i), QVariant::fromValue(Money::fromYuan(i))};
    return ds;
}

// The chart of accounts as the chart window hands it over.
DataSet chartRows(int count)
{
    static const QStringList classes = {QStringLiteral("资产"), QStringLiteral("负债"), QStringLiteral("权益"),
                                        QStringLiteral("成本"), QStringLiteral("损益")};
    // Five columns named as the chart print template expects, with count rows built so that
    // particular codes, names and amounts can be searched for in the PDF text.
    DataSet ds;
    ds.fields = {QStringLiteral("k_kmdh"), QStringLiteral("k_km"), QStringLiteral("zhlx"), QStringLiteral("jdfx"),
                 QStringLiteral("k_ye")};
    for (int i = 0; i < count; ++i) {
        // Codes are 101 plus i/10, followed by i%10+1 padded to two digits, so i=0 gives 10101 and
        // i=11 gives 10202; each prefix covers ten rows.
        const QString code = QString::number(101 + i / 10) + QStringLiteral("%1").arg(i % 10 + 1, 2, 10, QLatin1Char('0'));
        const QString name = i == 0 ? QStringLiteral("库存现金") : i == 1 ? QStringLiteral("银行存款")
                                                                         : QStringLiteral("明细科目%1").arg(i);
        // The class cycles through the five entries, the side is 借方 for even i and 贷方 for odd i,
        // and k_ye is i*1234567 units; i=1 prints 123.46 and i=119 prints 14,691.35, the values
        // chartTemplateToPdf searches for.
        ds.rows << QVariantList{code, name, classes.at(i % 5), i % 2 ? QStringLiteral("贷方") : QStringLiteral("借方"),
                                QVariant::fromValue(Money::fromUnits(qint64(i) * 1234567))};
    }
    return ds;
}

// Runs pdftotext on the file with UTF-8 output sent to standard output ("-") and returns that
// text; a run that takes longer than 30 seconds or exits nonzero gives an empty string, which the
// caller treats as failure.
QString runPdfToText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// QtTest runs each private slot as a test function; a slot with the _data suffix fills the table
// that the slot of the same name reads one row at a time with QFETCH.
class TestReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatValue_data();
    void formatValue();
    void evaluate_data();
    void evaluate();
    void dataSetFromRowsKeepsKinds();
    void paginationRepeatsHeadersAndEndsWithSummary();
    void stretchedRowGrowsAllItsCells();
    void carriedTotalsOverPageEnds_data();
    void carriedTotalsOverPageEnds();
    void pageOnDemandMatchesFullLayout();
    void ledgerPrintCarriesMovementsAndBalance_data();
    void ledgerPrintCarriesMovementsAndBalance();
    void chartTemplateToPdf();
    void chartListShowsOpeningBalancesAsMoney();
    void malformedTemplateIsRefused_data();
    void malformedTemplateIsRefused();
    void missingTemplateFallsBack();
};

void TestReport::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("hideZeros");
    QTest::addColumn<QString>("expected");

    // Money with an empty format gets two decimals; "￥,0.00" groups thousands and puts the
    // currency sign after any minus sign, as the negative case shows.
    QTest::newRow("money default two decimals") << m("1234.5") << "" << false << "1234.50";
    QTest::newRow("money fixed") << m("1234.5") << "0.00" << false << "1234.50";
    QTest::newRow("money grouped") << m("1234567.891") << "#,##0.00" << false << "1,234,567.89";
    QTest::newRow("money currency") << m("1234.5") << "￥,0.00" << false << "￥1,234.50";
    QTest::newRow("money currency negative") << m("-1234.5") << "￥,0.00" << false << "-￥1,234.50";
    QTest::newRow("money four decimals") << m("-0.0005") << "0.0000" << false << "-0.0005";
    QTest::newRow("money grouped four decimals") << m("-1234567.0001") << "#,##0.0000" << false << "-1,234,567.0001";
    // Beyond what a double carries exactly.
    QTest::newRow("money huge exact") << m("8999999999999.9999") << "#,##0.0000" << false << "8,999,999,999,999.9999";
    // Halves round away from zero: -0.005 becomes -0.01 with two decimals, and -2.5 becomes -3
    // with format "0".
    QTest::newRow("money half fen rounds away") << m("-0.005") << "0.00" << false << "-0.01";
    QTest::newRow("money whole yuan") << m("-2.5") << "0" << false << "-3";
    QTest::newRow("zero shown") << m("0") << "0.00" << false << "0.00";
    // With hideZeros set, a zero amount becomes an empty string under any format, the default one
    // included.
    QTest::newRow("zero blank") << m("0") << "#,##0.00" << true << "";
    QTest::newRow("zero blank default format") << m("0") << "" << true << "";
    QTest::newRow("nonzero not blank") << m("0.01") << "0.00" << true << "0.01";
    // Non-money inputs: an integer is read as yuan, text that reads as an amount is formatted as
    // money, other text passes through unchanged even with hideZeros, and a null value gives an
    // empty string.
    QTest::newRow("integer as yuan") << QVariant(3) << "0.00" << false << "3.00";
    QTest::newRow("text amount") << QVariant(QStringLiteral("12.5")) << "￥,0.00" << false << "￥12.50";
    QTest::newRow("text zero blank") << QVariant(QStringLiteral("0")) << "" << true << "";
    QTest::newRow("text not an amount") << QVariant(QStringLiteral("摘要")) << "0.00" << true << "摘要";
    QTest::newRow("null") << QVariant() << "0.00" << false << "";
    // A "date:" prefix reformats ISO date text with the pattern after it; an impossible date such
    // as 2014-02-30 comes back as written.
    QTest::newRow("date text") << QVariant(QStringLiteral("2014-03-05")) << "date:yyyy年M月d日" << false << "2014年3月5日";
    QTest::newRow("date value") << QVariant(QDate(2014, 12, 31)) << "" << false << "2014-12-31";
    QTest::newRow("bad date stays") << QVariant(QStringLiteral("2014-02-30")) << "date:yyyy年" << false << "2014-02-30";
}

void TestReport::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(bool, hideZeros);
    QFETCH(QString, expected);
    QCOMPARE(report::formatValue(value, format, hideZeros), expected);
}

void TestReport::evaluate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");

    QTest::newRow("literal only") << "科目账户表" << "" << 0 << "科目账户表";
    // Variable names match without regard to case, so [COMNAME] finds the "comname" entry set up
    // in evaluate; an unknown name gives empty text and the literal around it stays.
    QTest::newRow("variable, case-insensitive") << "单位：[COMNAME]" << "" << 0 << "单位：某某工会";
    QTest::newRow("unknown variable is empty") << "<[nothing]>" << "" << 0 << "<>";
    QTest::newRow("field of current row") << "[frxDBDataset1.\"name\"]" << "" << 1 << "银行存款";
    QTest::newRow("field with format") << "[frxDBDataset1.\"amount\"]" << "#,##0.00" << 0 << "1,234.50";
    QTest::newRow("field name case") << "[FRXDBDATASET1.\"NAME\"]" << "" << 2 << "应付款";
    // The row number applies only to the current data set; a field of any other set reads that
    // set's first row, so 甲 even though row 2 is asked for.
    QTest::newRow("other data set shows its first row") << "[frxDBDataset2.\"x\"]" << "" << 2 << "甲";
    QTest::newRow("unknown field is empty") << "[frxDBDataset1.\"nope\"]" << "" << 0 << "";
    // A sum covers every row of the data set whatever currentRow is: 1234.5 + 0 + 0.25 = 1234.75;
    // a trailing band-name argument leaves the result unchanged.
    QTest::newRow("sum of money") << "[SUM(<frxDBDataset1.\"amount\">)]" << "0.00" << 0 << "1234.75";
    QTest::newRow("sum with band argument") << "[SUM(<frxDBDataset1.\"amount\">,MasterData1)]" << "" << 0 << "1234.75";
    // Eleven of the largest amount once printed a wrapped, negative total.
    QTest::newRow("sum beyond the largest amount") << "[SUM(<frxDBDataset3.\"amount\">)]" << "0.00" << 0
                                                   << "金额超出范围";
    QTest::newRow("count") << "记录数：[COUNT(frxDBDataset1)]" << "" << 0 << "记录数：3";
    QTest::newRow("page and line numbers") << "第 [Page#] 页 第[Line#]行" << "" << 1 << "第 2 页 第2行";
    // Inside brackets a single-quoted string is a literal, "[[" escapes an opening bracket, and a
    // bracket that never closes leaves the text as it is.
    QTest::newRow("quoted literal") << "['[x]']" << "" << 0 << "[x]";
    QTest::newRow("doubled bracket") << "[[Page#]" << "" << 0 << "[Page#]";
    QTest::newRow("unclosed bracket") << "a[b" << "" << 0 << "a[b";
    // A variable named date takes precedence over the built-in date from EvalContext::now
    // (2020-01-02), while [Time] has no variable and comes from now as 08:30:00.
    QTest::newRow("date variable wins") << "[Date]" << "" << 0 << "2014-03-15";
    QTest::newRow("time built in") << "[Time]" << "" << 0 << "08:30:00";
}

void TestReport::evaluate()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(int, row);
    QFETCH(QString, expected);

    const DataSet one = smallSet();
    DataSet two;
    two.fields = {QStringLiteral("x")};
    two.rows = {{QStringLiteral("甲")}, {QStringLiteral("乙")}};
    DataSet large;
    large.fields = {QStringLiteral("amount")};
    // Eleven rows of Money::kMaxUnits give a sum that no amount can hold; the case expects the
    // 金额超出范围 message rather than a wrapped value.
    for (int i = 0; i < 11; ++i)
        large.rows << QVariantList{QVariant::fromValue(Money::fromUnits(Money::kMaxUnits))};
    // The hash keys and currentDataSet are lower case while the expressions use mixed case, so
    // every lookup has to fold case.
    const QHash<QString, const DataSet *> sets = {{QStringLiteral("frxdbdataset1"), &one},
                                                  {QStringLiteral("frxdbdataset2"), &two},
                                                  {QStringLiteral("frxdbdataset3"), &large}};
    const QHash<QString, QString> vars = {{QStringLiteral("comname"), QStringLiteral("某某工会")},
                                          {QStringLiteral("date"), QStringLiteral("2014-03-15")}};
    EvalContext c;
    c.dataSets = &sets;
    c.variables = &vars;
    c.currentDataSet = QStringLiteral("frxdbdataset1");
    c.currentRow = row;
    c.page = 2;
    // now is fixed so that [Time] has a known value; its date is shadowed by the date variable.
    c.now = QDateTime(QDate(2020, 1, 2), QTime(8, 30));
    QCOMPARE(evaluateText(text, c, format), expected);
}

void TestReport::dataSetFromRowsKeepsKinds()
{
    // A summed and aliased amount ("sum(k_jf) as jf") is an amount because its column says so;
    // a text column named like a stored amount stays a text.
    RowTable table({{QStringLiteral("k_kmdh")},
                    {QStringLiteral("jf"), QString(), ColumnKind::Money},
                    {QStringLiteral("k_ye")},
                    {QStringLiteral("k_lsh"), QString(), ColumnKind::Integer}});
    // The jf column holds money through moneyValue, while k_ye holds text that only looks like
    // stored units; fromRows must keep each kind as declared.
    table.addRow({QStringLiteral("1001"), moneyValue(money("1234.5")), QStringLiteral("12345000"), qint64(7)});
    table.addRow({QStringLiteral("1002"), QVariant(), QStringLiteral("1"), qint64(8)});
    const DataSet ds = DataSet::fromRows(table);
    QCOMPARE(ds.fields, (QStringList{"k_kmdh", "jf", "k_ye", "k_lsh"}));
    QCOMPARE(ds.rowCount(), 2);
    QCOMPARE(ds.value(0, "jf").value<Money>(), money("1234.5"));
    // Lookup by field name ignores case, since K_YE finds k_ye.
    QCOMPARE(ds.value(0, "K_YE").toString(), QStringLiteral("12345000"));
    QCOMPARE(ds.value(0, "k_lsh").toInt(), 7);
    QVERIFY(ds.value(1, "jf").isNull()); // a null amount stays null (blank)
    // isMoneyField follows the kind declared for the RowTable column, not the field name.
    QVERIFY(ds.isMoneyField(ds.fieldIndex("jf")));
    QVERIFY(!ds.isMoneyField(ds.fieldIndex("k_ye")));
}

void TestReport::paginationRepeatsHeadersAndEndsWithSummary()
{
    Report r;
    QVERIFY(r.loadXml(kPagingTemplate).ok);
    r.setDataSet(QStringLiteral("frxDBDataset1"), numberedRows(20));
    // The value is given in quoted text form; the printed page header shows it with the outer
    // quotes removed and the doubled quote reduced to one, as the startsWith check below expects.
    r.setVariable(QStringLiteral("comName"), QStringLiteral("'某某''工会'")); // quoted text form

    // Flow per page: 100 - 10 - 10 - 6 (footer) - 6 (page header) = 68 mm.
    // Page 1: title 10 + column header 6 → 5 rows; later pages: column header 6 → 6 rows.
    // 20 rows: 5 + 6 + 6 + 3, the summary fits after the last three.
    const QList<Page> &pages = r.pages();
    QCOMPARE(pages.size(), 4);
    const QList<int> rowsPerPage = {5, 6, 6, 3};
    // next steps through row numbers in print order across pages, so each page's checks start
    // where the previous page stopped.
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString text = pages.at(p).plainText();
        QVERIFY2(text.startsWith(QStringLiteral("某某'工会\n")), qPrintable(text));
        // The column header repeats exactly once per page, the title is on the first page only,
        // and the summary is on the last page only.
        QCOMPARE(text.count(QStringLiteral("代码列")), 1);
        QCOMPARE(text.contains(QStringLiteral("标题")), p == 0);
        QCOMPARE(text.contains(QStringLiteral("总计")), p == pages.size() - 1);
        qint64 pageSum = 0;
        for (int i = 0; i < rowsPerPage.at(p); ++i, ++next) {
            QVERIFY2(text.contains(QStringLiteral("行%1\n").arg(next)), qPrintable(text));
            pageSum += next;
        }
        // The first row of the following page must not appear on this one.
        QVERIFY(!text.contains(QStringLiteral("行%1\n").arg(next)));
        // The footer sums only this page's rows, with two decimals: on page 2, rows 6 to 11 give
        // 小计 51.00. TotalPages# is 4 on every page.
        QVERIFY2(text.endsWith(QStringLiteral("小计 %1.00 第 %2 页 共 4 页").arg(pageSum).arg(p + 1)), qPrintable(text));
    }
    // 1 + 2 + … + 20 = 210 over all pages.
    QVERIFY(pages.last().plainText().contains(QStringLiteral("总计 210.00 共 20 行")));

    // Nothing is placed below the page footer's top edge except the footer itself.
    for (const Page &page : pages)
        for (const PlacedText &t : page.texts)
            if (!t.text.startsWith(QStringLiteral("小计")))
                QVERIFY(t.rect.bottom() <= 100 - 10 - 6 + 1e-6);

    // A summary that no longer fits moves to a page of its own, under the repeated header.
    r.setDataSet(QStringLiteral("frxDBDataset1"), numberedRows(17)); // 5 + 6 + 6: last page full
    // Setting a new data set on the same Report lays it out again. With 17 rows, pages 1 to 3 hold
    // 5, 6 and 6 rows; page 3 has 62 − 60 = 2 mm left, less than the 8 mm summary, so the summary
    // goes to page 4.
    QCOMPARE(r.pageCount(), 4);
    const QString last = r.pages().last().plainText();
    QVERIFY(last.contains(QStringLiteral("代码列")));
    QVERIFY(last.contains(QStringLiteral("总计 153.00 共 17 行")));
    // Page 4 holds no rows, so its footer subtotal is 0.00 while the summary still totals 1+…+17 =
    // 153.
    QVERIFY(last.contains(QStringLiteral("小计 0.00 第 4 页")));

    // No rows at all: one page with headers, the summary and zero totals.
    r.setDataSet(QStringLiteral("frxDBDataset1"), numberedRows(0));
    QCOMPARE(r.pageCount(), 1);
    // With no rows the summary's sum prints as plain 0, without the two decimals a money sum gets,
    // and COUNT gives 0.
    QVERIFY(r.pages().first().plainText().contains(QStringLiteral("总计 0 共 0 行")));
}

void TestReport::stretchedRowGrowsAllItsCells()
{
    Report r;
    // Only the second cell wraps, but stretch="true" makes the whole band as tall as its tallest
    // cell.
    QVERIFY(r.loadXml(R"(<report><page size="A4"/>
      <band type="masterData" dataset="d" height="6" stretch="true">
        <text x="0" y="0" width="20" height="6" frame="all">[d."a"]</text>
        <text x="20" y="0" width="30" height="6" wrap="true" frame="all">[d."b"]</text>
      </band></report>)")
                  .ok);
    DataSet d;
    d.fields = {QStringLiteral("a"), QStringLiteral("b")};
    d.rows = {{QStringLiteral("1"), QStringLiteral("短")},
              {QStringLiteral("2"), QStringLiteral("一个很长很长的科目名称需要折成好几行才能放得下").repeated(2)},
              {QStringLiteral("3"), QStringLiteral("短")}};
    r.setDataSet(QStringLiteral("d"), d);
    const QList<PlacedText> &t = r.pages().first().texts;
    // Three rows of two cells give six placed texts in row order: indices 2 and 3 are the long
    // row's cells, and 4 is the first cell of the row after it.
    QCOMPARE(t.size(), 6);
    QCOMPARE(t.at(0).rect.height(), 6.0);
    QVERIFY(t.at(2).rect.height() > 12.0);                 // the long name wrapped
    QCOMPARE(t.at(2).rect.height(), t.at(3).rect.height()); // the row's cells grow together
    QCOMPARE(t.at(4).rect.top(), t.at(2).rect.bottom());    // the next row starts below it
}

// Carried lines on the short page of kPagingTemplate's size: flow from 22 to 84 mm on every
// page; rows 10 mm, the carried lines 8 mm.
const char *kCarryTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="接续">
  <page size="custom" width="150" height="100" margin="10"/>
  <band type="pageHeader" height="6"><text x="0" y="0" width="130" height="6">页眉</text></band>
  <band type="columnHeader" height="6"><text x="0" y="0" width="130" height="6">栏目</text></band>
  <band type="masterData" dataset="d" carryGroup="grp" height="10">
    <text x="0" y="0" width="40" height="10">[d."code"]</text>
    <text x="40" y="0" width="90" height="10">[d."amount"]</text>
  </band>
  <band type="carryOut" dataset="d" height="8"><text x="0" y="0" width="130" height="8">过次页 [SUM(d."amount")] [d."bal"]</text></band>
  <band type="carryIn" dataset="d" height="8"><text x="0" y="0" width="130" height="8">承前页 [SUM(d."amount")] [d."bal"]</text></band>
  <band type="pageFooter" height="6"><text x="0" y="0" width="130" height="6">本页 [SUM(d."amount")]</text></band>
</report>)";

void TestReport::carriedTotalsOverPageEnds_data()
{
    QTest::addColumn<QString>("groups"); // the group of each row, in order
    QTest::addColumn<QStringList>("pages");

    // Five rows fit with room kept for 过次页 (six would fit without it); the last row of an
    // account needs no such room.
    QTest::newRow("one account over three pages")
        << QStringLiteral("AAAAAAAAAAAA")
        << QStringList{"A1 A2 A3 A4 A5 过次页", "承前页 A6 A7 A8 A9 过次页", "承前页 A10 A11 A12"};
    // A1 and A2 close account A on page 1 without a carried line. B1–B3 fill the rest of page 1
    // with a 过次页, and B4–B8 follow a 承前页: 8 + 50 = 58 mm fits because B8 ends its account.
    QTest::newRow("each account carries its own sums")
        << QStringLiteral("AABBBBBBBB") << QStringList{"A1 A2 B1 B2 B3 过次页", "承前页 B4 B5 B6 B7 B8"};
    // Six 10 mm rows fill the 62 mm flow without a carried line because A6 is the last row of A,
    // and B1 opens a new account on page 2 with no 承前页.
    QTest::newRow("an account ending at the page foot carries nothing")
        << QStringLiteral("AAAAAAB") << QStringList{"A1 A2 A3 A4 A5 A6", "B1"};
    QTest::newRow("one page") << QStringLiteral("AAB") << QStringList{"A1 A2 B1"};
}

void TestReport::carriedTotalsOverPageEnds()
{
    QFETCH(QString, groups);
    QFETCH(QStringList, pages);

    // Amounts with cents; bal is each account's running sum, as a ledger's balance column.
    DataSet d;
    // grp is the column that the masterData band's carryGroup attribute names; rows with the same
    // group letter form one account.
    d.fields = {QStringLiteral("grp"), QStringLiteral("code"), QStringLiteral("amount"), QStringLiteral("bal")};
    QHash<QString, Money> amount, balance;
    QHash<QChar, int> counts;
    Money run;
    for (int i = 0; i < groups.size(); ++i) {
        const QChar g = groups.at(i);
        // The running balance restarts when the group letter changes, so bal is a running sum per
        // account, as in a ledger.
        if (i > 0 && groups.at(i - 1) != g)
            run = Money();
        const QString code = QString(g) + QString::number(++counts[g]);
        // Row i's amount is (i+1)*10101 units, so each code maps to its own amount, which the
        // checks below look up by the code text.
        const Money a = Money::fromUnits(qint64(i + 1) * 10101);
        run += a;
        amount.insert(code, a);
        balance.insert(code, run);
        d.rows << QVariantList{QString(g), code, QVariant::fromValue(a), QVariant::fromValue(run)};
    }
    Report r;
    QVERIFY(r.loadXml(kCarryTemplate).ok);
    r.setDataSet(QStringLiteral("d"), d);
    // Page 2 of the first case: 承前页 8 + four rows 40 + 过次页 8 = 56 mm fits in 62, while a fifth row
    // would need 66.
    QCOMPARE(r.pageCount(), pages.size());

    // What each carried line must show: the sums of its account's rows so far and the balance of
    // the last of them; 承前页 repeats the 过次页 before it.
    MoneySum sum;
    QString last, carriedOut;
    for (int p = 0; p < pages.size(); ++p) {
        QStringList seen;
        MoneySum pageSum;
        for (const PlacedText &t : r.pages().at(p).texts) {
            // Row texts are recognised as keys of amount, that is, codes like A3; the amount and
            // balance cells never match a code.
            if (amount.contains(t.text)) {
                if (last.isEmpty() || last.at(0) != t.text.at(0))
                    sum = MoneySum();
                sum += amount.value(t.text);
                pageSum += amount.value(t.text);
                last = t.text;
                seen << t.text;
            } else if (t.text.startsWith(QStringLiteral("过次页")) || t.text.startsWith(QStringLiteral("承前页"))) {
                const QString line = t.text.left(3);
                seen << line;
                // Expected figures: the account's sum so far and the balance of the last row
                // placed before this line, both with two decimals.
                const QString figures = QStringLiteral("%1 %2").arg(sum.value()->toFixed2(), balance.value(last).toFixed2());
                QCOMPARE(t.text, line + QLatin1Char(' ') + figures);
                if (line == QStringLiteral("过次页")) {
                    // 100 − 10 (bottom margin) − 6 (footer) = 84 mm is the footer's top edge; 1e-6
                    // absorbs floating-point error.
                    QVERIFY2(t.rect.bottom() <= 100 - 10 - 6 + 1e-6, qPrintable(t.text)); // above the footer
                    carriedOut = figures;
                } else {
                    // A 承前页 must repeat the figures of the latest 过次页 exactly.
                    QCOMPARE(figures, carriedOut);
                }
            }
        }
        // seen lists row codes and carried-line labels in placement order, and this must match the
        // expected page string exactly.
        QCOMPARE(seen.join(QLatin1Char(' ')), pages.at(p));
        // The page footer still sums the rows of its own page only.
        QVERIFY(r.pages().at(p).plainText().endsWith(QStringLiteral("本页 ") + pageSum.value()->toFixed2()));
    }
}

// One account's ledger rows with the balance after each row as ledger paper must show it.
struct LedgerCase {
    // rows and balances run in parallel: balances.at(i) is the running balance that paper must
    // show on rows.at(i).
    QList<LedgerRow> rows;
    QList<Money> balances;
};

// Every row is booked to account 501. Only postings (kind "0") get a voucher text, made from "转-"
// and the summary without its first character, so 笔5 gives 转-5.
LedgerRow ledgerRow(const QString &kind, const QString &date, const QString &summary, const QString &side,
                    Money debit, Money credit, Money balance)
{
    LedgerRow r;
    r.account = QStringLiteral("501");
    r.accountName = QStringLiteral("活动支出");
    r.kind = kind;
    r.date = date;
    r.summary = summary;
    r.direction = side;
    r.debit = debit;
    r.credit = credit;
    r.balance = balance;
    r.voucherText = kind == QLatin1String("0") ? QStringLiteral("转-%1").arg(summary.mid(1)) : QString();
    return r;
}

// Detail ledger of a month (no opening row): 30 postings, month total, year to date; the
// balance before the month (1000) shows only through the year-to-date row.
LedgerCase detailMonth()
{
    LedgerCase c;
    Money bal = Money::fromYuan(1000), debits;
    for (int n = 1; n <= 30; ++n) {
        // Posting n debits n*1002500 units, growing the balance from 1000 yuan; debits collects
        // the month's total.
        const Money d = Money::fromUnits(qint64(n) * 1002500);
        bal += d;
        debits += d;
        c.rows << ledgerRow("0", QStringLiteral("2014-03-%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("笔%1").arg(n),
                            "借", d, Money(), Money());
        c.balances << bal;
    }
    // Kind "3" is the month total and "4" the year to date; in balances both show the final
    // balance, even though the month row's own balance field is given debits.
    c.rows << ledgerRow("3", "2014-03-31", "月计", "借", debits, Money(), debits);
    c.rows << ledgerRow("4", "2014-03-31", "累计", "借", debits, Money(), bal);
    c.balances << bal << bal;
    return c;
}

// Journal of a year: opening, then every day a receipt, a payment and the day total.
LedgerCase journalDays()
{
    LedgerCase c;
    Money bal = Money::fromYuan(500);
    // Kind "1" is the opening row, carrying the prior-year balance of 500 yuan.
    c.rows << ledgerRow("1", "2014-01-01", "上年结转", "借", Money(), Money(), bal);
    c.balances << bal;
    for (int day = 1; day <= 12; ++day) {
        const QString date = QStringLiteral("2014-01-%1").arg(day, 2, 10, QLatin1Char('0'));
        // Each day receives 100+day yuan and pays (30+day)*10000+5 units. The receipt row shows
        // the balance after the receipt; the payment row and the kind "2" day-total row show the
        // balance after both.
        const Money in = Money::fromYuan(100 + day), out = Money::fromUnits(qint64(30 + day) * 10000 + 5);
        c.rows << ledgerRow("0", date, QStringLiteral("收%1").arg(day), "借", in, Money(), Money());
        c.balances << bal + in;
        bal += in - out;
        c.rows << ledgerRow("0", date, QStringLiteral("付%1").arg(day), "借", Money(), out, Money());
        c.rows << ledgerRow("2", date, QStringLiteral("日计%1").arg(day), "借", in, out, bal);
        c.balances << bal << bal;
    }
    return c;
}

// General ledger of a credit-side account: opening, then each month's total and year to date.
LedgerCase generalYear()
{
    LedgerCase c;
    Money bal = Money::fromYuan(1000), debits, credits;
    c.rows << ledgerRow("1", "2014-01-01", "上年结转", "贷", Money(), Money(), bal);
    c.balances << bal;
    for (int m = 1; m <= 12; ++m) {
        const QString date = QStringLiteral("2014-%1-28").arg(m, 2, 10, QLatin1Char('0'));
        // Each month's credit exceeds its debit, so this credit-side account's balance grows by cr
        // − d. The month-total row carries that month's movement, and the year-to-date row carries
        // the running totals and balance.
        const Money d = Money::fromYuan(10 * m), cr = Money::fromUnits(qint64(100 * m) * 10000 + 1);
        debits += d;
        credits += cr;
        bal += cr - d;
        c.rows << ledgerRow("3", date, QStringLiteral("月计%1").arg(m), "贷", d, cr, cr - d);
        c.rows << ledgerRow("4", date, QStringLiteral("累计%1").arg(m), "贷", debits, credits, bal);
        c.balances << bal << bal;
    }
    return c;
}

// A page laid out on its own (the pages before it only paginated) is the page of the whole
// layout: same breaks, carried lines, stretched rows and page total; asked in any order.
void TestReport::pageOnDemandMatchesFullLayout()
{
    // The template combines stretched 7 mm rows, 6 mm carried lines, a summary, a page-total
    // footer and a header using TotalPages#, so every page depends on everything laid out before
    // it.
    const QByteArray xml = R"(<report><page size="custom" width="150" height="100" margin="10"/>
      <band type="pageHeader" height="6"><text x="0" y="0" width="130" height="6">第 [Page#] 页 共 [TotalPages#] 页</text></band>
      <band type="columnHeader" height="6"><text x="0" y="0" width="130" height="6">栏目</text></band>
      <band type="masterData" dataset="d" carryGroup="grp" height="7" stretch="true">
        <text x="0" y="0" width="30" height="7" frame="all">[d."code"]</text>
        <text x="30" y="0" width="40" height="7" wrap="true" frame="all">[d."text"]</text>
        <text x="70" y="0" width="60" height="7" format="#,##0.00">[d."amount"]</text>
      </band>
      <band type="carryOut" dataset="d" height="6"><text x="0" y="0" width="130" height="6">过次页 [SUM(d."amount")]</text></band>
      <band type="carryIn" dataset="d" height="6"><text x="0" y="0" width="130" height="6">承前页 [SUM(d."amount")]</text></band>
      <band type="summary" height="6"><text x="0" y="0" width="130" height="6">合计 [SUM(d."amount")]</text></band>
      <band type="pageFooter" height="6"><text x="0" y="0" width="130" height="6">本页 [SUM(d."amount")]</text></band>
    </report>)";
    DataSet d;
    d.fields = {QStringLiteral("grp"), QStringLiteral("code"), QStringLiteral("text"), QStringLiteral("amount")};
    // The group changes every 70 rows (i/70), and every seventh row has a long text that wraps and
    // stretches its row, so page breaks depend on both carried lines and stretching.
    for (int i = 0; i < 300; ++i)
        d.rows << QVariantList{QString::number(i / 70), QString::number(i),
                               i % 7 == 3 ? QStringLiteral("一段要折成好几行才能放下的很长很长的摘要文字") : QStringLiteral("短"),
                               QVariant::fromValue(Money::fromUnits(qint64(i) * 1234))};
    Report whole, onDemand;
    for (Report *r : {&whole, &onDemand}) {
        QVERIFY(r->loadXml(xml).ok);
        r->setDataSet(QStringLiteral("d"), d);
        // Both reports get the same fixed time, so any date or time text matches between them.
        r->setNow(QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    }
    const QList<Page> all = whole.pages();
    QVERIFY(all.size() > 20);
    // pageCount on the on-demand report must agree with the full layout before any of its pages
    // has been laid out.
    QCOMPARE(onDemand.pageCount(), int(all.size()));
    QList<int> order;
    // Pages are requested out of order: every third page from the last backwards, then the first,
    // the second and the middle one, so pages are laid out without the ones before them.
    for (int i = int(all.size()) - 1; i >= 0; i -= 3)
        order << i;
    order << 0 << 1 << int(all.size()) / 2;
    for (int i : std::as_const(order)) {
        const Page &p = onDemand.page(i);
        QCOMPARE(p.plainText(), all.at(i).plainText());
        QCOMPARE(p.texts.size(), all.at(i).texts.size());
        // Comparing the last text's rectangle checks positions as well as text, so stretched rows
        // must shift later content the same way in both reports.
        QCOMPARE(p.texts.last().rect, all.at(i).texts.last().rect);
        QCOMPARE(p.lines.size(), all.at(i).lines.size());
    }
    for (int i = 0; i < all.size(); ++i) // page after page, as printing asks for them
        QCOMPARE(onDemand.page(i).plainText(), all.at(i).plainText());
    QVERIFY(onDemand.page(0).plainText().contains(QStringLiteral("第 1 页 共 %1 页").arg(all.size())));
    // Asking for the index one past the last page gives a page with no texts.
    QVERIFY(onDemand.page(int(all.size())).texts.isEmpty());
}

void TestReport::ledgerPrintCarriesMovementsAndBalance_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("movement"); // the row kind that counts into carried sums
    QTest::newRow("detail ledger: postings, not month or year totals") << QStringLiteral("detail") << QStringLiteral("0");
    QTest::newRow("journal: postings, not day totals") << QStringLiteral("journal") << QStringLiteral("0");
    QTest::newRow("general ledger: month totals, not year to date") << QStringLiteral("general") << QStringLiteral("3");
}

void TestReport::ledgerPrintCarriesMovementsAndBalance()
{
    QFETCH(QString, book);
    QFETCH(QString, movement);
    LedgerCase c = book == QLatin1String("detail") ? detailMonth()
                   : book == QLatin1String("journal") ? journalDays()
                                                      : generalYear();
    // The ledger queries give each row its balance; paper shows it on every row and carries it.
    for (int i = 0; i < c.rows.size(); ++i) {
        // The print functions read runningBalance and balanceSide; here they are set from the
        // case's expected balances and each row's direction.
        c.rows[i].runningBalance = c.balances.at(i);
        c.rows[i].balanceSide = c.rows.at(i).direction;
    }
    const LedgerPeriod period{QStringLiteral("2014"), QString()};
    Report r;
    const QString label = QStringLiteral("501-活动支出");
    // Each book has its own prepare function; they share the row list, period and label, and
    // report through an Outcome whose message explains a failure.
    const Outcome o = book == QLatin1String("detail")    ? prepareDetailLedgerPrint(r, c.rows, period, label, QString())
                      : book == QLatin1String("journal") ? prepareJournalPrint(r, c.rows, period, label, QString())
                                                         : prepareGeneralLedgerPrint(r, c.rows, period, label, QString());
    QVERIFY2(o.ok, qPrintable(o.message));
    QVERIFY(!r.usedFallback());
    // Each case is sized to take exactly two pages, so one 过次页 ends page 1 and one 承前页 opens page
    // 2.
    QCOMPARE(r.pageCount(), 2);

    // shown formats money with #,##0.00, optionally blanking zero, to match how the ledger layouts
    // are expected to print amounts.
    auto shown = [](Money m, bool hideZero = false) {
        return qv::report::formatValue(QVariant::fromValue(m), QStringLiteral("#,##0.00"), hideZero);
    };
    QHash<QString, int> rowOf;
    for (int i = 0; i < c.rows.size(); ++i)
        rowOf.insert(c.rows.at(i).summary, i);
    int last = -1;
    QStringList carried;
    for (int p = 0; p < 2; ++p) {
        const QList<PlacedText> &texts = r.pages().at(p).texts;
        QStringList lines;
        for (int i = 0; i < texts.size(); ++i) {
            // after holds the texts of up to five placed items following item i, where the figures
            // of a row or carried line are expected.
            const QStringList after = [&] {
                QStringList l;
                for (int j = i + 1; j < std::min(i + 6, int(texts.size())); ++j)
                    l << texts.at(j).text;
                return l;
            }();
            if (rowOf.contains(texts.at(i).text)) {
                // Every row shows the balance after it, postings and month totals included.
                last = rowOf.value(texts.at(i).text);
                QVERIFY2(after.contains(shown(c.balances.at(last))), qPrintable(texts.at(i).text));
                continue;
            }
            if (texts.at(i).text != QStringLiteral("过次页") && texts.at(i).text != QStringLiteral("承前页"))
                continue;
            lines << texts.at(i).text;
            MoneySum debit, credit;
            // Carried sums add debit and credit only over rows of the movement kind, up to the
            // last printed row, so total rows of other kinds are not counted again.
            for (int k = 0; k <= last; ++k) {
                if (c.rows.at(k).kind == movement) {
                    debit += c.rows.at(k).debit;
                    credit += c.rows.at(k).credit;
                }
            }
            // The expected carried line shows debit and credit with zeros hidden, the first row's
            // direction, and the balance after the last printed row.
            const QStringList expected{shown(*debit.value(), true), shown(*credit.value(), true), QString(c.rows.first().direction),
                                       shown(c.balances.at(last))};
            for (const QString &e : expected)
                QVERIFY2(after.contains(e), qPrintable(texts.at(i).text + QLatin1Char(' ') + e + QLatin1Char('\n') +
                                                       after.join(QLatin1Char('|'))));
            carried << expected.join(QLatin1Char(' '));
        }
        QCOMPARE(lines, p == 0 ? QStringList{QStringLiteral("过次页")} : QStringList{QStringLiteral("承前页")});
    }
    QCOMPARE(carried.size(), 2);
    // The 承前页 on page 2 must repeat the 过次页 figures of page 1 exactly.
    QCOMPARE(carried.at(0), carried.at(1));
    // last stopping on the final row shows that every row was printed.
    QCOMPARE(last, c.rows.size() - 1);
}

void TestReport::chartTemplateToPdf()
{
    // The test needs the external pdftotext tool and is skipped when it cannot be found on the
    // path.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    Report r;
    // QV_RESOURCES_DIR is a string literal joined to the relative path at compile time.
    const Outcome loaded = r.loadFile(QStringLiteral(QV_RESOURCES_DIR "/report/kmzh.fr3"));
    QVERIFY2(loaded.ok, qPrintable(loaded.message));
    QVERIFY(!r.usedFallback());
    r.setDataSet(QStringLiteral("frxDBDataset1"), chartRows(120));
    // A fixed time makes the 打印日期 line predictable: 2014-03-15 09:05:07.
    r.setNow(QDateTime(QDate(2014, 3, 15), QTime(9, 5, 7)));
    const int pages = r.pageCount();
    QVERIFY(pages >= 3);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kmzh.pdf"));
    const Outcome saved = r.savePdf(pdf);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    const QString text = runPdfToText(pdf);
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");

    // pdftotext ends each page with a form feed, so the count of \f equals the page count.
    QCOMPARE(text.count(QLatin1Char('\f')), pages);
    // The title is printed once, on the first page, while the column captions repeat on every
    // page.
    QCOMPARE(text.count(QStringLiteral("科目账户表")), 1);
    QVERIFY(text.contains(QStringLiteral("打印日期：2014-03-15 09:05:07")));
    QCOMPARE(text.count(QStringLiteral("科目名称")), pages); // column captions on every page
    for (const char *row : {"10101", "库存现金", "银行存款", "明细科目119", "123.46", "14,691.35", "借方", "贷方", "损益"})
        QVERIFY2(text.contains(QString::fromUtf8(row)), row);
    QVERIFY(text.contains(QStringLiteral("记录数：120")));
    // pdftotext drops the spaces between Chinese and digits.
    QVERIFY(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("第%1页共%1页").arg(pages)));
}

void TestReport::chartListShowsOpeningBalancesAsMoney()
{
    test::TestBooks books;
    books.makeAccount(QStringLiteral("102"), QStringLiteral("银行存款"), QStringLiteral("1"), 2);
    books.makeAccount(QStringLiteral("401"), QStringLiteral("会费收入"), QStringLiteral("5"), 3, QStringLiteral("2"));
    // k_ye is stored as integer units through money(...).units(), so the chart print has to turn
    // stored integers back into money with currency format, including the minus sign before ￥.
    books.db().execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_kmdh='102'"), {money("5000").units()});
    books.db().execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_kmdh='401'"), {money("-12.5").units()});
    Report r;
    QVERIFY(prepareChartPrint(r, books.db(), books.session()).ok);
    QVERIFY(!r.usedFallback());
    const QString text = r.pages().first().plainText();
    for (const char *amount : {"￥5,000.00", "-￥12.50"})
        QVERIFY2(text.contains(QString::fromUtf8(amount)), qPrintable(text));
}

void TestReport::malformedTemplateIsRefused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("needle");

    // needle is a part the error message must contain, such as the line of the unclosed element,
    // the unknown band type, the bad number as written, or the missing dataset attribute.
    QTest::newRow("not xml") << QByteArray("科目账户表") << "不是有效的 XML";
    QTest::newRow("unclosed") << QByteArray("<report>\n<band type=\"summary\" height=\"5\">") << "第 2 行";
    QTest::newRow("wrong root") << QByteArray("<html/>") << "<report>";
    QTest::newRow("unknown band") << QByteArray("<report><band type=\"footer\"/></report>") << "footer";
    QTest::newRow("bad number") << QByteArray("<report><band type=\"summary\" height=\"abc\"/></report>") << "abc";
    QTest::newRow("data band without data set") << QByteArray("<report><band type=\"masterData\" height=\"5\"/></report>")
                                                << "dataset";
    QTest::newRow("carried line without data set") << QByteArray("<report><band type=\"carryOut\" height=\"5\"/></report>")
                                                   << "dataset";
    QTest::newRow("margins too wide") << QByteArray("<report><page size=\"custom\" width=\"50\" height=\"50\" margin=\"30\"/></report>")
                                      << "页边距";
}

void TestReport::malformedTemplateIsRefused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, needle);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.fr3"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();

    Report r;
    r.setDataSet(QStringLiteral("frxDBDataset1"), smallSet());
    // A fallback is passed, yet a file that exists but fails to parse is reported as an error
    // rather than replaced by it.
    const Outcome o = r.loadFile(path, QStringLiteral("<report/>"));
    QVERIFY(!o.ok);
    // The message names the file by its base name, bad.fr3, not its full temporary path.
    QVERIFY2(o.message.startsWith(QStringLiteral("报表模板“bad.fr3”格式错误")), qPrintable(o.message));
    QVERIFY2(o.message.contains(needle), qPrintable(o.message));
    QCOMPARE(r.errorMessage(), o.message);
    QVERIFY(!r.usedFallback()); // a broken file is reported, not silently replaced
    // After a failed load the report has no pages, and savePdf fails with the same message.
    QCOMPARE(r.pageCount(), 0);
    const Outcome pdf = r.savePdf(dir.filePath(QStringLiteral("out.pdf")));
    QVERIFY(!pdf.ok);
    QCOMPARE(pdf.message, o.message);
}

void TestReport::missingTemplateFallsBack()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("dept.fr3"));

    // The caller's built-in layout.
    Report withFallback;
    // genericListXml builds a list template with the given title and one column per entry; each
    // entry names a field and its caption, and the second also gives a currency format and right
    // alignment.
    const QString fallback =
        Report::genericListXml(QStringLiteral("部门"), {{QStringLiteral("code"), QStringLiteral("部门代码"), 30},
                                                         {QStringLiteral("amount"), QStringLiteral("金额"), 0,
                                                          QStringLiteral("￥,0.00"), Qt::AlignRight}});
    // The file does not exist, so loadFile succeeds by using the given fallback, and usedFallback
    // reports this.
    QVERIFY(withFallback.loadFile(missing, fallback).ok);
    QVERIFY(withFallback.usedFallback());
    withFallback.setDataSet(QStringLiteral("frxDBDataset1"), smallSet());
    QString text = withFallback.pages().first().plainText();
    for (const char *s : {"部门\n", "部门代码", "金额", "1001", "￥1,234.50", "记录数：3", "第 1 页 共 1 页"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    // The name field is not among the listed columns, so 现金 must not appear.
    QVERIFY(!text.contains(QStringLiteral("现金"))); // only the listed columns

    // No fallback given: every field of the data set, captions where known, amounts with two decimals.
    Report generic;
    // With no fallback argument, a generic list is built from the data set's fields; its title is
    // the missing file's base name, dept.
    QVERIFY(generic.loadFile(missing).ok);
    QVERIFY(generic.usedFallback());
    // Caption keys match field names regardless of case, so NAME labels the name field; other
    // fields keep their own names as captions.
    generic.setFieldCaptions({{QStringLiteral("NAME"), QStringLiteral("名称")}});
    generic.setDataSet(QStringLiteral("frxDBDataset1"), smallSet());
    text = generic.pages().first().plainText();
    for (const char *s : {"dept\n", "code", "名称", "amount", "银行存款", "1234.50", "0.25", "记录数：3"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);

    // The generic layout can also be written to PDF, and the file must not be empty.
    QVERIFY(generic.savePdf(dir.filePath(QStringLiteral("dept.pdf"))).ok);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("dept.pdf"))).size() > 0);
}

// QTEST_MAIN supplies main(), and the moc include provides the meta-object code for the Q_OBJECT
// class defined in this .cpp file.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
