// The list grid: formats, footers with exact sums, filtering, current row, activation, export.
#include "TestBooks.h"
#include "common/RowTable.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#if __has_include("SheetReader.h")
#include "SheetReader.h"
// Defined only when the spreadsheet reader header is present; the export tests check this to
// decide what they can read back.
#define HAVE_SHEET_READER 1
#endif

using namespace qv;
using namespace qv::ui;
using qv::test::money;

// Registers QList<Money> with the metatype system, so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<qv::Money>)

namespace {

// Parses the text into a Money and wraps it in a QVariant, the form the grid's rows hold.
QVariant m(const char *text) { return QVariant::fromValue(money(text)); }

// A small chart: code, name, short code, class, book kind, balance.
const QStringList kChartFields = {"k_kmdh", "k_km", "k_jm", "k_kmlx", "k_zhzl", "k_ye"};

// Six accounts: 201 has no short code and 301 no balance. The balances add up to 1200.50 +
// 100.0001 + 100 − 35.10 + 0 = 1365.4001, shown as 1,365.40.
QList<QVariantList> chartRows()
{
    return {
        {"101", "现金", "XJ", "1", 1, m("1200.50")},
        {"102", "银行存款", "YHCK", "1", 2, m("100.0001")},
        {"10201", "工商银行", "GSYH", "1", 2, m("100")},
        {"201", "应付款", QVariant(), "2", 3, m("-35.10")},
        {"301", "结余", "JY", "3", 3, QVariant()},
        {"510", "会费收入", "HFSR", "5", 3, m("0")},
    };
}

// Columns in the same order as kChartFields. k_jm and k_kmlx are hidden, the code column counts
// rows and the balance column sums.
QList<GridColumn> chartColumns()
{
    return {
        GridColumn("k_kmdh", "科目代号", GridFormat::Text, FooterKind::Count),
        GridColumn("k_km", "科目名称"),
        GridColumn::hiddenField("k_jm"),
        GridColumn::hiddenField("k_kmlx"),
        GridColumn("k_zhzl", "帐户类型", GridFormat::Integer),
        GridColumn("k_ye", "余额", GridFormat::Money, FooterKind::Sum),
    };
}

// The chart rows as a core query holds them before they become a table.
struct ChartRow {
    QString code;
    QString name;
    // std::nullopt stands for the null short code of account 201.
    std::optional<QString> shortCode;
    QString accountClass;
    int bookKind = 0;
    // std::nullopt stands for the null balance of account 301.
    std::optional<Money> balance;
};

// Builds the same chart as a table of typed rows read through getters, so it can be compared with
// the same rows given as plain values.
RowTable typedChart()
{
    // Static, so the layout is built once. Each entry names the column and its kind and gives a
    // getter; an empty optional becomes an invalid QVariant, which matches the null in
    // chartRows().
    static const RowLayout<ChartRow> layout = {
        {{"k_kmdh"}, [](const ChartRow &r) { return QVariant(r.code); }},
        {{"k_km"}, [](const ChartRow &r) { return QVariant(r.name); }},
        {{"k_jm"}, [](const ChartRow &r) { return r.shortCode ? QVariant(*r.shortCode) : QVariant(); }},
        {{"k_kmlx"}, [](const ChartRow &r) { return QVariant(r.accountClass); }},
        {{"k_zhzl", QString(), ColumnKind::Integer}, [](const ChartRow &r) { return QVariant(r.bookKind); }},
        {{"k_ye", QString(), ColumnKind::Money},
         [](const ChartRow &r) { return r.balance ? moneyValue(*r.balance) : QVariant(); }},
    };
    // Turns each value row back into a ChartRow; null variants become std::nullopt.
    QList<ChartRow> rows;
    for (const QVariantList &v : chartRows())
        rows << ChartRow{v.at(0).toString(),
                         v.at(1).toString(),
                         v.at(2).isNull() ? std::nullopt : std::optional<QString>(v.at(2).toString()),
                         v.at(3).toString(),
                         v.at(4).toInt(),
                         v.at(5).isNull() ? std::nullopt : std::optional<Money>(v.at(5).value<Money>())};
    return makeRowTable(layout, rows);
}

// The codes of the shown rows, in view order. The filter tests compare this list with their
// expected codes.
QStringList shownCodes(const DataGrid &grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.value(r, "k_kmdh").toString();
    return out;
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellTexts_data();
    void cellTexts();
    void columnsInView();
    void loadsCoreRowTables();
    void typedRowsShowAsTheirValues_data();
    void typedRowsShowAsTheirValues();
    void footerSumsAreExact_data();
    void footerSumsAreExact();
    void footerFollowsFilter();
    void textFilter_data();
    void textFilter();
    void expressionFilter_data();
    void expressionFilter();
    void badExpressionIsRefused_data();
    void badExpressionIsRefused();
    void currentRowKeptAcrossReload();
    void releasedRowsAreFreed();
    void activationAndKeys();
    void columnsFitTheirContent();
    void exportReadsBack();
    void exportDialogReportsFailure();
};

// The format is held as int in the data table and turned back into a GridFormat in the test.
void TestGrid::cellTexts_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightAligned");

    QTest::newRow("money two decimals") << int(GridFormat::Money) << m("12.5") << "12.50" << true;
    // Half away from zero: −0.005 rounds to −0.01, not to −0.00.
    QTest::newRow("money rounds half away") << int(GridFormat::Money) << m("-0.005") << "-0.01" << true;
    // −27259215.594 rounds to .59 and is grouped by thousands.
    QTest::newRow("money grouped as printed") << int(GridFormat::Money) << m("-27259215.594") << "-27,259,215.59" << true;
    QTest::newRow("currency grouped") << int(GridFormat::MoneyCurrency) << m("1234567.8") << "￥1,234,567.80" << true;
    QTest::newRow("currency negative") << int(GridFormat::MoneyCurrency) << m("-0.5") << "-￥0.50" << true;
    QTest::newRow("four decimals") << int(GridFormat::Money4) << m("6.8312") << "6.8312" << true;
    QTest::newRow("null amount is blank") << int(GridFormat::Money) << QVariant() << "" << true;
    QTest::newRow("integer") << int(GridFormat::Integer) << QVariant(42) << "42" << true;
    // A text format keeps the leading zeros of a code and aligns it left.
    QTest::newRow("text code keeps zeros") << int(GridFormat::Text) << QVariant("0010") << "0010" << false;
    QTest::newRow("date value") << int(GridFormat::Date) << QVariant(QDate(2014, 3, 5)) << "2014-03-05" << false;
    // A date given as text shows the same as a QDate value.
    QTest::newRow("date text") << int(GridFormat::Date) << QVariant("2014-03-05") << "2014-03-05" << false;
    // "1" shows as 是 and "2" as 否.
    QTest::newRow("flag yes") << int(GridFormat::Flag) << QVariant("1") << "是" << false;
    QTest::newRow("flag no") << int(GridFormat::Flag) << QVariant("2") << "否" << false;
}

void TestGrid::cellTexts()
{
    QFETCH(int, format);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(bool, rightAligned);

    DataGrid grid;
    grid.setColumns({GridColumn{"v", "值", GridFormat(format)}});
    grid.setRows({"v"}, {{value}});
    const QModelIndex cell = grid.view()->model()->index(0, 0);
    // The model's display text and DataGrid::displayText must agree.
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
    QCOMPARE(grid.displayText(0, "v"), text);
    // The alignment role comes back as an int and is turned into Qt::Alignment flags.
    const auto align = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
    QCOMPARE(bool(align & Qt::AlignRight), rightAligned);
}

void TestGrid::columnsInView()
{
    DataGrid grid;
    // A new grid has the object name "cxGrid1View" before any columns are set.
    QCOMPARE(grid.objectName(), QString("cxGrid1View"));
    grid.setColumns(chartColumns());
    grid.setRows(kChartFields, chartRows());

    QAbstractItemModel *model = grid.view()->model();
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("科目名称"));
    QVERIFY(grid.view()->isColumnHidden(grid.columnIndex("k_jm")));
    QVERIFY(!grid.view()->isColumnHidden(grid.columnIndex("k_km")));
    // Hidden fields are still readable and the raw amount is exact.
    QCOMPARE(grid.value(0, "k_jm").toString(), QString("XJ"));
    QCOMPARE(grid.value(1, "k_ye").value<Money>(), money("100.0001"));
    // An unknown field or a row past the end gives an invalid QVariant rather than failing.
    QCOMPARE(grid.value(1, "no_such_field"), QVariant());
    QCOMPARE(grid.value(99, "k_km"), QVariant());
}

// The table carries its own column kinds; "je" is declared a Rate, and k_ye has no kind.
void TestGrid::loadsCoreRowTables()
{
    // Rows as a core query hands them over: amounts are Money (0.10, 12345678901.2345, null);
    // an aliased amount column ("je") is an amount because its column says so.
    RowTable table({{"k_kmdh", "科目"},
                    {"k_jf", "借方", ColumnKind::Money},
                    {"k_df", "贷方", ColumnKind::Money},
                    {"je", "金额", ColumnKind::Rate},
                    {"k_ye", "余额"}});
    // Row 0 holds 0.10 and 12345678901.2345; row 1 leaves k_df null.
    table.addRow({"101", moneyValue(money("0.10")), moneyValue(money("12345678901.2345")), moneyValue(money("0.0005")),
                  "12"});
    table.addRow({"102", moneyValue(money("0.20")), QVariant(), moneyValue(money("0.0007")), "3"});

    DataGrid grid;
    GridColumn code{"k_kmdh", "科目"};
    // The grid's own columns take precedence: k_df as Money4 shows all four decimals of the stored
    // amount.
    GridColumn jf{"k_jf", "借方", GridFormat::Money};
    jf.footer = FooterKind::Sum;
    GridColumn df{"k_df", "贷方", GridFormat::Money4};
    GridColumn je{"je", "金额", GridFormat::Money4};
    grid.setColumns({code, jf, df, je});
    grid.setRows(table);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.value(0, "k_jf").value<Money>(), money("0.10"));
    QCOMPARE(grid.value(0, "k_df").value<Money>(), money("12345678901.2345"));
    QCOMPARE(grid.displayText(0, "k_df"), QString("12345678901.2345"));
    QVERIFY(grid.value(1, "k_df").isNull());
    QCOMPARE(grid.value(1, "je").value<Money>(), money("0.0007"));
    // Sum footer on k_jf: 0.10 + 0.20 = 0.30.
    QCOMPARE(grid.footerText("k_jf"), QString("0.30"));
    QCOMPARE(grid.value(0, "k_kmdh").toString(), QString("101"));

    // Without columns of its own the grid shows the table's, formatted by their kinds; a text
    // column named like a stored amount stays a text.
    DataGrid plain;
    // With no columns set, setRows takes the table's five columns, their captions and formats from
    // their kinds.
    plain.setRows(table);
    QCOMPARE(plain.columns().size(), 5);
    QCOMPARE(plain.columns().at(1).caption, QString("借方"));
    QCOMPARE(plain.displayText(0, "k_jf"), QString("0.10"));
    // The Rate column "je" shows four decimals: 0.0005.
    QCOMPARE(plain.displayText(0, "je"), QString("0.0005"));
    QCOMPARE(plain.displayText(0, "k_ye"), QString("12"));
    // k_ye has no kind, so it becomes a Text column and "12" shows as given.
    QCOMPARE(plain.columns().at(4).format, GridFormat::Text);
}

void TestGrid::typedRowsShowAsTheirValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");

    // Each row pairs a filter expression with a text filter; an empty text leaves the text filter
    // unset, and the empty expression filters nothing.
    QTest::newRow("everything") << "" << "";
    QTest::newRow("class") << "k_kmlx = '1'" << "";
    QTest::newRow("amounts") << "k_ye > 100 or k_ye < 0" << "";
    QTest::newRow("null values") << "k_jm is null or k_ye is null" << "";
    QTest::newRow("text in names and codes") << "" << "yh";
    QTest::newRow("text in amounts") << "" << "100.00";
}

// A table of typed rows makes its values only when the grid asks for them; everything the
// grid shows, filters and sums is the same as for the same rows given as values.
void TestGrid::typedRowsShowAsTheirValues()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);

    // Two grids with the same columns and key field: one loads the typed table, the other the same
    // rows as values.
    const RowTable typed = typedChart();
    DataGrid lazy;
    DataGrid values;
    for (DataGrid *grid : {&lazy, &values}) {
        grid->setColumns(chartColumns());
        grid->setKeyField("k_kmdh");
    }
    lazy.setRows(typed);
    values.setRows(kChartFields, chartRows());
    if (!text.isEmpty()) {
        lazy.setTextFilter(text, {"k_jm", "k_km", "k_kmdh", "k_ye"});
        values.setTextFilter(text, {"k_jm", "k_km", "k_kmdh", "k_ye"});
    }
    // Both grids must accept the expression, the empty one included.
    QVERIFY(lazy.setFilterExpression(expression).ok);
    QVERIFY(values.setFilterExpression(expression).ok);

    QCOMPARE(shownCodes(lazy), shownCodes(values));
    // Without this check, an expression that filtered out every row would make the comparisons
    // below pass on nothing.
    QVERIFY(lazy.rowCount() > 0);
    for (const GridColumn &c : chartColumns()) {
        QCOMPARE(lazy.footerText(c.field), values.footerText(c.field));
        for (int r = 0; r < lazy.rowCount(); ++r) {
            const QModelIndex cell = lazy.view()->model()->index(r, lazy.columnIndex(c.field));
            QCOMPARE(cell.data(Qt::DisplayRole).toString(), values.displayText(r, c.field));
            QCOMPARE(lazy.value(r, c.field), values.value(r, c.field));
        }
    }

    // Printed reports read the whole table at once: the same values row by row.
    QCOMPARE(typed.rows().size(), chartRows().size());
    for (int r = 0; r < typed.rowCount(); ++r)
        QCOMPARE(typed.rows().at(r), chartRows().at(r));
}

void TestGrid::footerSumsAreExact_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<Money>>("amounts");
    QTest::addColumn<QString>("sum");

    QTest::newRow("0.10 + 0.20") << int(GridFormat::Money) << QList<Money>{money("0.10"), money("0.20")} << "0.30";
    // The sum is rounded once: 0.0050 + 0.0050 + 0.0049 = 0.0149 → 0.01. Rounding each amount
    // first would give 0.01 + 0.01 + 0.00 = 0.02.
    QTest::newRow("four decimals add up before rounding")
        << int(GridFormat::Money) << QList<Money>{money("0.0050"), money("0.0050"), money("0.0049")} << "0.01";
    QTest::newRow("four-decimal column") << int(GridFormat::Money4)
                                         << QList<Money>{money("0.0001"), money("0.0001"), money("0.0001")} << "0.0003";
    QTest::newRow("cancelling") << int(GridFormat::Money) << QList<Money>{money("-1.10"), money("1.10")} << "0.00";
    // 9999999999999.99 + 0.01 = 10,000,000,000,000.00, shown with the currency sign.
    QTest::newRow("large") << int(GridFormat::MoneyCurrency)
                           << QList<Money>{money("9999999999999.99"), money("0.01")} << "￥10,000,000,000,000.00";
    QList<Money> tenths;
    for (int i = 0; i < 1000; ++i)
        tenths << money("0.1");
    // 1000 × 0.1 must come out at exactly 100.00.
    QTest::newRow("a thousand tenths") << int(GridFormat::Money) << tenths << "100.00";
    // With no rows the sum footer shows 0.00.
    QTest::newRow("no rows") << int(GridFormat::Money) << QList<Money>{} << "0.00";
    QTest::newRow("up to the largest amount") << int(GridFormat::Money)
                                              << QList<Money>{money("89999999999999.99"), money("0.01")}
                                              << "90,000,000,000,000.00";
    // Eleven of the largest amount once wrapped round to a negative sum.
    QTest::newRow("beyond the largest amount") << int(GridFormat::Money)
                                               << QList<Money>(11, money("90000000000000")) << "金额超出范围";
}

void TestGrid::footerSumsAreExact()
{
    QFETCH(int, format);
    QFETCH(QList<Money>, amounts);
    QFETCH(QString, sum);

    // A count column next to the summed one; its footer must read 记录数：N for every amount list.
    GridColumn count{"n", "行"};
    count.footer = FooterKind::Count;
    GridColumn amount{"je", "金额", GridFormat(format)};
    amount.footer = FooterKind::Sum;
    DataGrid grid;
    grid.setColumns({count, amount});
    QList<QVariantList> rows;
    for (int i = 0; i < amounts.size(); ++i)
        rows << QVariantList{i, QVariant::fromValue(amounts.at(i))};
    grid.setRows({"n", "je"}, rows);

    QCOMPARE(grid.footerText("je"), sum);
    QCOMPARE(grid.footerText("n"), QString("记录数：%1").arg(amounts.size()));

    // The same amounts held as a member of typed rows are summed from the member itself.
    struct Line {
        int n = 0;
        Money amount;
    };
    // Static, so one layout serves every data row; the amount column comes from moneyMember
    // pointing at Line::amount.
    static const RowLayout<Line> layout = {
        {{"n", QString(), ColumnKind::Integer}, [](const Line &l) { return QVariant(l.n); }},
        moneyMember<Line>({"je", QString(), ColumnKind::Money}, &Line::amount),
    };
    QList<Line> lines;
    for (int i = 0; i < amounts.size(); ++i)
        lines << Line{i, amounts.at(i)};
    DataGrid typed;
    typed.setColumns({count, amount});
    // Loads the typed rows into a second grid with the same columns; both footers must match the
    // value grid's.
    typed.setRows(makeRowTable(layout, lines));
    QCOMPARE(typed.footerText("je"), sum);
    QCOMPARE(typed.footerText("n"), QString("记录数：%1").arg(amounts.size()));
}

void TestGrid::footerFollowsFilter()
{
    DataGrid grid;
    QList<GridColumn> cols = chartColumns();
    cols[1].footer = FooterKind::Label; // "部门数："-style label under one column, count under another
    cols[1].footerText = "帐套数：";
    // CountValue puts the bare row count, "6", under k_zhzl.
    cols[4].footer = FooterKind::CountValue;
    grid.setColumns(cols);
    grid.setRows(kChartFields, chartRows());
    QCOMPARE(grid.footerText("k_kmdh"), QString("记录数：6"));
    QCOMPARE(grid.footerText("k_ye"), QString("1,365.40")); // the null balance adds nothing
    QCOMPARE(grid.footerText("k_km"), QString("帐套数："));
    QCOMPARE(grid.footerText("k_zhzl"), QString("6"));

    // The spy counts rowsChanged; one change of filter must emit it exactly once.
    QSignalSpy changed(&grid, &DataGrid::rowsChanged);
    QVERIFY(grid.setFilterExpression("k_kmlx = '1'").ok);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(grid.footerText("k_kmdh"), QString("记录数：3"));
    // Class 1 only: 1200.50 + 100.0001 + 100 = 1400.5001 → 1,400.50.
    QCOMPARE(grid.footerText("k_ye"), QString("1,400.50"));
    QCOMPARE(grid.footerText("k_zhzl"), QString("3"));

    // No name matches, so no rows remain; the current row becomes −1 and currentValue gives an
    // invalid QVariant.
    grid.setTextFilter("nothing like this", {"k_km"});
    QCOMPARE(grid.footerText("k_kmdh"), QString("记录数：0"));
    QCOMPARE(grid.footerText("k_ye"), QString("0.00"));
    QCOMPARE(grid.currentRow(), -1);
    QVERIFY(!grid.currentValue("k_kmdh").isValid());

    // clearFilter drops both the expression and the text filter, since all six rows come back.
    grid.clearFilter();
    QCOMPARE(grid.footerText("k_kmdh"), QString("记录数：6"));
}

void TestGrid::textFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");

    // The text may appear anywhere in the value: "10" is in 101, 102, 10201 and 510.
    QTest::newRow("code anywhere") << "10" << QStringList{"101", "102", "10201", "510"};
    QTest::newRow("name") << "银行" << QStringList{"102", "10201"};
    // "yh" matches the short codes YHCK and GSYH regardless of case.
    QTest::newRow("short code, lower case") << "yh" << QStringList{"102", "10201"};
    QTest::newRow("mixed case") << "Hf" << QStringList{"510"};
    QTest::newRow("no match") << "xyz" << QStringList{};
    // Every row with a value in one of the fields; the all-null row stays out.
    QTest::newRow("empty text") << "" << QStringList{"101", "102", "10201", "201", "301", "510"};
}

void TestGrid::textFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, codes);

    QList<QVariantList> rows = chartRows();
    // A seventh row whose code, name and short code are all null.
    rows << QVariantList{QVariant(), QVariant(), QVariant(), "1", 3, QVariant()};
    DataGrid grid;
    grid.setColumns(chartColumns());
    grid.setRows(kChartFields, rows);
    grid.setTextFilter(text, {"k_jm", "k_km", "k_kmdh"});
    QCOMPARE(shownCodes(grid), codes);
    QVERIFY(grid.isFiltered());
    // totalRowCount counts the loaded rows, here 7, whatever the filter hides.
    QCOMPARE(grid.totalRowCount(), 7);
}

void TestGrid::expressionFilter_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("codes");

    const QStringList all{"101", "102", "10201", "201", "301", "510"};
    QTest::newRow("text equals") << "k_kmlx = '1'" << QStringList{"101", "102", "10201"};
    QTest::newRow("and like") << "k_kmlx = '1' and k_km like '%现金%'" << QStringList{"101"};
    QTest::newRow("keywords any case") << "K_KMLX = '2' OR k_kmlx='3'" << QStringList{"201", "301"};
    // With and taken first, this reads k_kmlx = '5' or (k_kmlx = '1' and k_zhzl = 2), giving 510
    // plus 102 and 10201.
    QTest::newRow("and binds tighter than or")
        << "k_kmlx = '5' or k_kmlx = '1' and k_zhzl = 2" << QStringList{"102", "10201", "510"};
    QTest::newRow("parentheses") << "(k_kmlx = '5' or k_kmlx = '1') and k_zhzl = 3" << QStringList{"510"};
    // The comparison is exact: 102 at 100.0001 is above 100, while 10201 at exactly 100 is not.
    QTest::newRow("amount exact above") << "k_ye > 100" << QStringList{"101", "102"};
    QTest::newRow("amount exact at") << "k_ye >= 100.00" << QStringList{"101", "102", "10201"};
    QTest::newRow("amount four decimals") << "k_ye = 100.0001" << QStringList{"102"};
    // A quoted number compared with an amount column is matched as an amount: '-35.1' equals
    // −35.10.
    QTest::newRow("amount as text") << "k_ye = '-35.1'" << QStringList{"201"};
    QTest::newRow("negative literal") << "k_ye < -35" << QStringList{"201"};
    // 301 has a null balance and drops out; 510 is 0 and also drops out.
    QTest::newRow("not equal skips null") << "k_ye <> 0" << QStringList{"101", "102", "10201", "201"};
    QTest::newRow("integer field") << "k_zhzl <= 2" << QStringList{"101", "102", "10201"};
    QTest::newRow("not") << "not k_kmlx = '1'" << QStringList{"201", "301", "510"};
    // 201's short code is null, so k_jm = 'XJ' is not true and neither is its not; 201 stays out
    // along with 101.
    QTest::newRow("not of null comparison is not true") << "not k_jm = 'XJ'"
                                                         << QStringList{"102", "10201", "301", "510"};
    QTest::newRow("is null") << "k_jm is null" << QStringList{"201"};
    QTest::newRow("is not null") << "k_ye is not null and k_jm is not null" << QStringList{"101", "102", "10201", "510"};
    // "_" matches exactly one character: 银行存款 has 行 second, while 工商银行 has it fourth.
    QTest::newRow("like one character") << "k_km like '_行%'" << QStringList{"102"};
    QTest::newRow("like case-insensitive") << "k_jm like 'gs%'" << QStringList{"10201"};
    QTest::newRow("not like") << "k_kmdh not like '10%'" << QStringList{"201", "301", "510"};
    QTest::newRow("category digit") << "k_kmlx like '%5%'" << QStringList{"510"};
    // A doubled quote is a quote inside the text. No name is a'b, so only 301 remains.
    QTest::newRow("quote inside text") << "k_km = 'a''b' or k_kmdh = '301'" << QStringList{"301"};
    QTest::newRow("bracketed field") << "[k_kmdh] = '510'" << QStringList{"510"};
    // 201 has a null short code, so its comparison is not true and the row drops out.
    QTest::newRow("field against field") << "k_kmdh != k_jm" << QStringList{"101", "102", "10201", "301", "510"};
    // An expression of spaces only clears the filter.
    QTest::newRow("empty clears") << "   " << all;
}

void TestGrid::expressionFilter()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, codes);

    DataGrid grid;
    grid.setColumns(chartColumns());
    grid.setRows(kChartFields, chartRows());
    const Outcome applied = grid.setFilterExpression(expression);
    QVERIFY2(applied.ok, qPrintable(applied.message));
    QCOMPARE(shownCodes(grid), codes);

    // Reloading keeps the filter in force.
    grid.setRows(kChartFields, chartRows());
    QCOMPARE(shownCodes(grid), codes);
}

void TestGrid::badExpressionIsRefused_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("missing value") << "k_kmlx =" << "不完整";
    QTest::newRow("missing operator") << "k_kmlx" << "比较符";
    QTest::newRow("unclosed parenthesis") << "(k_kmlx = '1'" << ")";
    QTest::newRow("stray close") << "k_kmlx = '1')" << ")";
    QTest::newRow("unknown field") << "no_such = 1" << "no_such";
    QTest::newRow("unclosed text") << "k_km = 'abc" << "单引号";
    QTest::newRow("like without text") << "k_km like 5" << "like";
    QTest::newRow("dangling and") << "k_kmlx = '1' and" << "不完整";
    QTest::newRow("keyword as operand") << "and = 1" << "and";
    QTest::newRow("unknown character") << "k_kmlx ~ '1'" << "~";
    QTest::newRow("is without null") << "k_jm is 'x'" << "null";
    QTest::newRow("two points") << "k_ye > 1.2.3" << "1.2.3";
    // A semicolon is refused as an unknown character; the filter is not SQL.
    QTest::newRow("SQL is not spoken") << "k_kmlx = '1'; delete from zw_kmzh" << ";";
}

void TestGrid::badExpressionIsRefused()
{
    QFETCH(QString, expression);
    QFETCH(QString, mentions);

    DataGrid grid;
    grid.setColumns(chartColumns());
    grid.setRows(kChartFields, chartRows());
    // A valid filter is set first, so the test can show that a refused one leaves it in force.
    QVERIFY(grid.setFilterExpression("k_kmlx = '1'").ok);
    const Outcome refused = grid.setFilterExpression(expression);
    QVERIFY(!refused.ok);
    // Every refusal message starts with 筛选条件有误： and names the part at fault.
    QVERIFY2(refused.message.startsWith("筛选条件有误："), qPrintable(refused.message));
    QVERIFY2(refused.message.contains(mentions), qPrintable(refused.message));
    // The filter in force stays.
    QCOMPARE(shownCodes(grid), (QStringList{"101", "102", "10201"}));
}

void TestGrid::currentRowKeptAcrossReload()
{
    DataGrid grid;
    grid.setColumns(chartColumns());
    grid.setKeyField("k_kmdh");
    grid.setRows(kChartFields, chartRows());
    // Loading rows makes the first row current.
    QCOMPARE(grid.currentRow(), 0);
    QVERIFY(grid.selectWhere("k_kmdh", "10201"));
    QCOMPARE(grid.currentRow(), 2);

    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    // A new account lands before the current one: the current row follows its account.
    QList<QVariantList> rows = chartRows();
    // Account 100 goes in front, so 10201 moves from row 2 to row 3; currentRowChanged fires once,
    // with 3.
    rows.insert(0, QVariantList{"100", "新科目", "XKM", "1", 3, m("0")});
    grid.setRows(kChartFields, rows);
    QCOMPARE(grid.currentValue("k_kmdh").toString(), QString("10201"));
    QCOMPARE(grid.currentRow(), 3);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.last().at(0).toInt(), 3);

    // Filters that keep the current account keep it current.
    QVERIFY(grid.setFilterExpression("k_zhzl = 2").ok);
    QCOMPARE(grid.currentValue("k_kmdh").toString(), QString("10201"));
    grid.clearFilter();
    QCOMPARE(grid.currentValue("k_kmdh").toString(), QString("10201"));

    // The current account deleted: the grid stays at the same position.
    rows.removeAt(3);
    grid.setRows(kChartFields, rows);
    QCOMPARE(grid.currentRow(), 3);
    QCOMPARE(grid.currentValue("k_kmdh").toString(), QString("201"));

    // Deleting the last rows clamps to the new last row.
    QVERIFY(grid.selectWhere("k_kmdh", "510"));
    // Two rows are left, so the current 510 is gone and the current row clamps to 1, the new last
    // row.
    grid.setRows(kChartFields, rows.mid(0, 2));
    QCOMPARE(grid.currentRow(), 1);

    // clear() leaves no current row and emits currentRowChanged with −1.
    grid.clear();
    QCOMPARE(grid.currentRow(), -1);
    QCOMPARE(moved.last().at(0).toInt(), -1);
}

// Before a new query the grid lets go of its rows, so that the new ones can take their memory;
// the next load keeps the current row as if the old rows had stayed.
void TestGrid::releasedRowsAreFreed()
{
    DataGrid grid;
    grid.setColumns(chartColumns());
    grid.setKeyField("k_kmdh");
    // A one-column layout that reads the code straight from each QString row.
    static const RowLayout<QString> codes = {{{"k_kmdh"}, [](const QString &code) { return QVariant(code); }}};
    auto source = std::make_shared<const TypedRowSource<QString>>(codes, QList<QString>{"101", "102", "10201"});
    // The weak_ptr watches the rows without keeping them alive.
    const std::weak_ptr<const RowSource> held = source;
    // Moving the shared_ptr into the table leaves the local `source` empty, so it no longer holds
    // the rows.
    grid.setRows(RowTable({RowColumn("k_kmdh")}, std::move(source)));
    QVERIFY(grid.selectWhere("k_kmdh", "10201"));
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);

    // The grid is the only holder of the typed rows: once it lets go, they are gone.
    QVERIFY(!held.expired());
    // releaseRows empties the grid: no rows, and the count footer shows 0.
    grid.releaseRows();
    QVERIFY(held.expired());
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.footerText("k_kmdh"), QString("记录数：0"));

    // The same rows again, with one more before the current account: it stays current.
    QList<QVariantList> rows = chartRows();
    rows.insert(0, QVariantList{"100", "新科目", "XKM", "1", 3, m("0")});
    // Account 100 goes in front, so 10201 is now at row 3 and stays current.
    grid.setRows(kChartFields, rows);
    QCOMPARE(grid.currentValue("k_kmdh").toString(), QString("10201"));
    QCOMPARE(grid.footerText("k_kmdh"), QString("记录数：7"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.last().at(0).toInt(), 3);
}

void TestGrid::activationAndKeys()
{
    DataGrid grid;
    grid.resize(500, 200);
    grid.setColumns(chartColumns());
    QList<QVariantList> rows;
    // 200 rows, so the page keys move by more than one row.
    for (int i = 0; i < 200; ++i)
        rows << QVariantList{QString::number(1000 + i), "科目", "KM", "1", 3, m("1")};
    grid.setRows(kChartFields, rows);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.view()->setFocus();

    QSignalSpy activated(&grid, &DataGrid::rowActivated);
    QTableView *view = grid.view();

    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(grid.currentRow(), 199);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(grid.currentRow(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(grid.currentRow(), 2);
    QTest::keyClick(view, Qt::Key_PageDown);
    const int afterPage = grid.currentRow();
    // PageDown moves by a screenful; the exact count depends on row height, so only the direction
    // is checked.
    QVERIFY(afterPage > 3);
    QTest::keyClick(view, Qt::Key_PageUp);
    QVERIFY(grid.currentRow() < afterPage);
    QTest::keyClick(view, Qt::Key_Up);

    const int here = grid.currentRow();
    // Return and keypad Enter each activate the current row once.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.last().at(0).toInt(), here);
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(activated.count(), 2);

    const QRect cell = view->visualRect(grid.view()->model()->index(1, 1));
    // A double click arrives after the first click of the pair.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // The click followed by the double click counts as one activation, on row 1, which also
    // becomes current.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(activated.count(), 3);
    QCOMPARE(activated.last().at(0).toInt(), 1);
    QCOMPARE(grid.currentRow(), 1);
}

// Amount and code columns are as wide as their widest value and footer; the text column takes
// the rest of the width and gives it back first. A footer too narrow shows "…", never a cut.
void TestGrid::columnsFitTheirContent()
{
    GridColumn code("k_kmdh", "科目代号", GridFormat::Text, FooterKind::Count);
    GridColumn name("k_zy", "摘要");
    GridColumn debit("k_jf", "借方金额", GridFormat::Money, FooterKind::Sum);
    // The column may grow past 40 to fit its widest amount.
    debit.width = 40; // a least width, not a cap
    GridColumn note("k_bz", "备注");
    QList<QVariantList> rows;
    // 34,922 rows: the codes repeat every seven rows, and every fifth row has a note.
    for (int i = 0; i < 34922; ++i)
        rows << QVariantList{QStringLiteral("102%1").arg(i % 7), QStringLiteral("收到第%1笔会费").arg(i), m("780.59"),
                             i % 5 ? QString() : QStringLiteral("备")};
    rows[17][2] = m("-1259215.59"); // the widest amount lies inside the rows
    rows[30][2] = m("28518431.18");
    DataGrid grid;
    grid.resize(900, 400);
    grid.setColumns({code, name, debit, note});
    grid.setRows({"k_kmdh", "k_zy", "k_jf", "k_bz"}, rows);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTableView *view = grid.view();
    QHeaderView *h = view->horizontalHeader();
    const QFontMetrics fm = view->fontMetrics();
    // A text fits if its advance plus 8 pixels of margin is no wider than the column.
    auto fits = [&](int column, const QString &text) { return fm.horizontalAdvance(text) + 8 <= h->sectionSize(column); };

    QCOMPARE(grid.footerText("k_kmdh"), QString("记录数：34922"));
    for (const char *field : {"k_kmdh", "k_jf"})
        QVERIFY2(!grid.footerElided(field), field);
    // Rows 17 and 30 hold the widest amounts and must show whole.
    for (int r : {17, 30})
        QVERIFY2(fits(2, grid.displayText(r, "k_jf")), qPrintable(grid.displayText(r, "k_jf")));
    QVERIFY(fits(2, grid.footerText("k_jf")));
    // 摘要 takes what is left: the columns fill the view without a horizontal scroll.
    const int used = h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2) + h->sectionSize(3);
    // A difference of up to 2 pixels is allowed between the sum of the columns and the viewport
    // width.
    QVERIFY2(qAbs(used - view->viewport()->width()) <= 2, qPrintable(QString("%1 / %2").arg(used).arg(view->viewport()->width())));
    QVERIFY(h->sectionSize(1) > h->sectionSize(3));

    // Narrow: 摘要 gives its width back first; amounts and footers stay whole.
    const int amountWidth = h->sectionSize(2);
    // At 420 wide the amount column keeps its width and 摘要 shrinks below 200.
    grid.resize(420, 400);
    QApplication::processEvents();
    QCOMPARE(h->sectionSize(2), amountWidth);
    QVERIFY(h->sectionSize(1) < 200);
    QVERIFY(!grid.footerElided("k_jf") && !grid.footerElided("k_kmdh"));

    // A column made narrower by hand shows its sum shortened with "…" and says so.
    h->resizeSection(2, 50);
    QVERIFY(grid.footerElided("k_jf"));
    // footerText still gives the whole sum even while the footer is shown elided.
    QCOMPARE(grid.footerText("k_jf"), QString("54,517,418.39")); // 34,920 × 780.59 + 28,518,431.18 − 1,259,215.59
}

void TestGrid::exportReadsBack()
{
#ifndef HAVE_SHEET_READER
    // Without the reader there is nothing to read the file back with.
    QSKIP("no spreadsheet reader in this build");
#else
    QTemporaryDir dir;
    DataGrid grid;
    QList<GridColumn> cols = chartColumns();
    cols[5].format = GridFormat::MoneyCurrency; // shown as "￥…", written as a number
    grid.setColumns(cols);
    QList<QVariantList> rows = chartRows();
    // A code with leading zeros in class 1, so it passes the filter below; it must come back as
    // text "001".
    rows << QVariantList{"001", "前导零", "QDL", "1", 3, m("0.0049")};
    grid.setRows(kChartFields, rows);
    // The class 1 filter leaves four rows; only these are exported.
    QVERIFY(grid.setFilterExpression("k_kmlx = '1'").ok);

    const QString path = dir.filePath("科目.xlsx");
    const Outcome written = grid.exportXlsx(path);
    QVERIFY2(written.ok, qPrintable(written.message));

    const sheet::ReadResult read = sheet::readFirstSheet(path);
    QVERIFY2(read.ok, qPrintable(read.message));
    // Visible columns only, in order, with their captions.
    QCOMPARE(read.sheet.header, (QStringList{"科目代号", "科目名称", "帐户类型", "余额"}));
    QCOMPARE(read.sheet.rows.size(), 4); // the rows shown, not the rows loaded

    struct Expected {
        QString code, name;
        double kind;
        double balance;
    };
    const QList<Expected> expected = {
        {"101", "现金", 1, 1200.50},
        {"102", "银行存款", 2, 100.0001},
        {"10201", "工商银行", 2, 100},
        {"001", "前导零", 3, 0.0049},
    };
    for (int r = 0; r < expected.size(); ++r) {
        const QList<sheet::Cell> &row = read.sheet.rows.at(r);
        QCOMPARE(row.at(0).kind, sheet::CellKind::Text);
        QCOMPARE(row.at(0).text, expected.at(r).code);
        QCOMPARE(row.at(1).kind, sheet::CellKind::Text);
        QCOMPARE(row.at(1).text, expected.at(r).name);
        QCOMPARE(row.at(2).kind, sheet::CellKind::Number);
        QCOMPARE(row.at(2).number, expected.at(r).kind);
        QCOMPARE(row.at(3).kind, sheet::CellKind::Number);
        // Both sides go through fromSpreadsheetNumber, so the comparison does not depend on how
        // the double was written.
        QCOMPARE(Money::fromSpreadsheetNumber(row.at(3).number), Money::fromSpreadsheetNumber(expected.at(r).balance));
    }
#endif
}

void TestGrid::exportDialogReportsFailure()
{
    QTemporaryDir dir;
    DataGrid grid;
    grid.setColumns(chartColumns());
    grid.setRows(kChartFields, chartRows());

    // The answerer keeps every message shown and answers each with true.
    QList<messages::Shown> shown;
    messages::setAnswerer([&](const messages::Shown &s) {
        shown << s;
        return true;
    });
    QString suggested;
    QString filter;
    QString answer;
    // The save-file provider records the suggested name and the filter and returns `answer`; while
    // `answer` is unset, the export returns false and shows nothing.
    setSaveFileProvider([&](QWidget *, const QString &name, const QString &f) {
        suggested = name;
        filter = f;
        return answer;
    });

    // Cancelled: nothing written, nothing shown.
    QVERIFY(!exportGridWithDialog(nullptr, grid, "科目帐户"));
    QCOMPARE(suggested, QString("科目帐户"));
    QCOMPARE(filter, QString("Excel 工作簿 (*.xlsx)"));
    QVERIFY(shown.isEmpty());

#ifdef HAVE_SHEET_READER
    // A name without the extension gets it.
    answer = dir.filePath("list");
    QVERIFY(exportGridWithDialog(nullptr, grid, "科目帐户"));
    QVERIFY(QFileInfo::exists(dir.filePath("list.xlsx")));
    QVERIFY(shown.isEmpty());
#endif

    // A folder that does not exist: refused through the message seam.
    answer = dir.filePath("missing/folder/list.xlsx");
    QVERIFY(!exportGridWithDialog(nullptr, grid, "科目帐户"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QString("系统提示"));
#ifdef HAVE_SHEET_READER
    QVERIFY2(shown.first().text.endsWith(
                 QString("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(dir.filePath("missing/folder")))),
             qPrintable(shown.first().text));
#else
    QCOMPARE(shown.first().text, QString("无法导出：本程序未带电子表格写入功能。"));
#endif

    // Both seams are put back so later tests are not affected.
    clearSaveFileProvider();
    messages::clearAnswerer();
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
