// The statement engine: template import, the generation walk of each statement, and the
// shipped templates on a small book.

#include "TestBooks.h"
#include "db/DbError.h"
#include "session/PasswordHash.h"
#include "session/Rights.h"
#include "statements/Budgets.h"
#include "statements/Consolidation.h"
#include "statements/StandardTemplates.h"
#include "statements/StatementEngine.h"

#include <QTest>

using namespace qv;
using qv::test::failWhen;
using qv::test::money;

// Both types become QTest data columns below, so both need meta-type registration.
Q_DECLARE_METATYPE(qv::ImportTable)
Q_DECLARE_METATYPE(QList<qv::consolidation::Member>)

namespace {

// The year the helpers default to, the same year as the books' work date.
const QString kYear = QStringLiteral("2014");

QVariantList cells(std::initializer_list<QVariant> values)
{
    // Turns a braced list into one template row, so a row can mix texts, doubles and null
    // QVariants for empty cells. A row may be shorter than the header.
    return QVariantList(values);
}

// A template sheet with a header of the statement's width.
ImportTable sheetOf(StatementKind kind, const QList<QVariantList> &rows)
{
    ImportTable t;
    // Header cells are named c1, c2, ... up to the statement's sheet width. Imports succeed with
    // these names, so the tests control the width alone; badTemplateKeepsTheOldOne_data cuts it
    // down to check the refusals.
    for (int i = 0; i < statementDescription(kind).sheetColumns; ++i)
        t.header << QStringLiteral("c%1").arg(i + 1);
    t.rows = rows;
    return t;
}

class Books : public test::TestBooks {
public:
    // Books whose work date is 2014-03-15, in March of kYear.
    Books() : TestBooks(QStringLiteral("2014-03-15")) {}

    void account(const QString &code, const char *opening = "0", const QString &year = kYear)
    {
        // Creates the account for the year only when no row for that code and year exists, then
        // always sets its opening k_ye. So account("331", "0") followed by account("331", "50")
        // leaves one account that opens at 50.
        if (db().lookupValue(QStringLiteral("select count(*) from zw_kmzh where k_kmdh=? and k_nian=?"), {code, year})
                .toInt() == 0)
            makeAccount(code, QStringLiteral("科目") + code, QStringLiteral("1"), 3, QStringLiteral("1"), year);
        // The opening is stored as the integer units of the Money value.
        db().execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_kmdh=? and k_nian=?"),
                     {money(opening).units(), code, year});
    }
    // A ledger row written directly: general ledger for level-1 codes, detail ledger otherwise.
    void ledger(const QString &code, const QString &date, const char *flag, const char *balance)
    {
        // A three-character code goes to zw_zz and any longer one to zw_mxz: 401 lands in zw_zz,
        // 40301 in zw_mxz.
        const QString table = code.size() == 3 ? QStringLiteral("zw_zz") : QStringLiteral("zw_mxz");
        // Debit and credit are 0 and k_jdfx is 1. Only the date, its year (the first four
        // characters), the code, the balance and k_flag vary.
        db().execSql(QStringLiteral("insert into ") + table +
                         QStringLiteral(" (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) "
                                        "values (?,?,?,'',0,0,?,'1',?)"),
                     {date.left(4), date, code, money(balance).units(), QString::fromLatin1(flag)});
    }
    // Closing balance after March (year-to-date row) and March's movement (month-total row).
    void closedMarch(const QString &code, const char *movement, const char *balance)
    {
        // Flag 3 holds the movement and flag 4 the balance, both dated the last day of March.
        ledger(code, QStringLiteral("2014-03-31"), "3", movement);
        ledger(code, QStringLiteral("2014-03-31"), "4", balance);
    }

    // Each call constructs a fresh StatementEngine; the tests rely only on what it stores.
    StatementEngine engine() { return StatementEngine(db()); }
    void setTemplate(StatementKind kind, const QList<QVariantList> &rows)
    {
        // The template goes through the same import as a user's sheet, with all of its checks.
        const Outcome ok = engine().importTemplate(kind, sheetOf(kind, rows));
        // On failure, QVERIFY2 in this void helper returns only from the helper. QTest has already
        // recorded the failure, and the calling test runs on.
        QVERIFY2(ok.ok, qPrintable(ok.message));
    }
    Outcome generate(StatementKind kind, const QString &month = QStringLiteral("03"), const QString &year = kYear)
    {
        // A period for the given month and year, with the session's code levels and the unit short
        // name 机关工会, which fundsCollectionTakesUnitAndCodeAmounts expects in every unit cell.
        StatementPeriod p;
        p.year = year;
        p.month = month;
        p.levels = session().codeLevels();
        p.unitShortName = QStringLiteral("机关工会");
        return engine().generate(kind, p);
    }
    QList<StatementRow> rows(StatementKind kind, const QString &month = QStringLiteral("2014-03"))
    {
        // Stored rows of one month, named as yyyy-MM.
        return engine().monthRows(kind, month);
    }
};

template <typename Row, typename Convert> QList<Row> typed(const QList<StatementRow> &rows, Convert convert)
{
    QList<Row> out;
    for (const StatementRow &r : rows)
        out << convert(r);
    return out;
}

} // namespace

class TstStatements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each private slot is run by QTest as one test; a slot ending in _data supplies the rows its
    // namesake fetches.
    void balanceRowsAndRunningSums();
    void balancingAccount_data();
    void balancingAccount();
    void markersInAnUnexpectedOrderDoNotStopTheWalk();
    void closingAmountIsTheLatestBalanceUpToTheMonth_data();
    void closingAmountIsTheLatestBalanceUpToTheMonth();
    void incomeSubtotalsCountLevelOneOnly();
    void surplusBroughtForward_data();
    void surplusBroughtForward();
    void budgetKeepsApprovedBudgetAndComputesCompletion();
    void budgetsEnteredForTheYearFillTheStatement();
    void budgetRefusals_data();
    void budgetRefusals();
    void budgetSheetImport();
    void receivablesComputeRowsWithAnAccountOnTheRight();
    void fundsCollectionTakesUnitAndCodeAmounts();
    void importReadsCellsAsTheTemplateNeeds();
    void badTemplateKeepsTheOldOne_data();
    void badTemplateKeepsTheOldOne();
    void storedTemplateNamingAnAccountTwiceCountsItOnce();
    void generationReplacesOnlyItsMonthAndRefusesWithoutTemplateOrChart();
    void consolidationAddsCellByCell();
    void consolidationRefusals_data();
    void consolidationRefusals();
    void consolidationChecksThePasswordOfEverySet_data();
    void consolidationChecksThePasswordOfEverySet();
    void totalsBeyondTheRangeAreRefused_data();
    void totalsBeyondTheRangeAreRefused();
    void anEngineErrorLeavesMonthAndTemplateAsTheyWere();
    void shippedStatementsBalanceOnASmallBook();
};

void TstStatements::balanceRowsAndRunningSums()
{
    Books b;
    // For each account: code, opening, and March closing balance. 10101 is a sub-account of 101,
    // so its rows go to the detail ledger.
    const char *codes[][3] = {{"101", "10", "100"}, {"102", "20", "200"}, {"121", "30", "300"}, {"131", "40", "400"},
                              {"10101", "3", "30"}};
    for (const auto &c : codes) {
        b.account(QString::fromLatin1(c[0]), c[1]);
        b.closedMarch(QString::fromLatin1(c[0]), "1", c[2]);
    }
    // Rows 0 to 9: three accounts, the HJ01 subtotal, 131, a text row 合计 with template amounts 7
    // and 8, a row with no code that keeps 5 and 6, the unknown K999, the sub-account K10101, and
    // the ZJ01 total.
    b.setTemplate(StatementKind::Balance,
                  {cells({"K101", "现金"}), cells({"K102", "银行"}), cells({"K121", "借出款"}),
                   cells({"HJ01", "小计", 1.0, 2.0}), cells({"K131", "应收"}), cells({"合计", "文字行", 7.0, 8.0}),
                   cells({QVariant(), "空编号", 5.0, 6.0}), cells({"K999", "没有的科目", 3.0, 4.0}),
                   cells({"K10101", "现金下的明细"}), cells({"ZJ01", "资产总计"})});
    QVERIFY(b.generate(StatementKind::Balance).ok);
    const QList<BalanceRow> r = typed<BalanceRow>(b.rows(StatementKind::Balance), toBalanceRow);
    // Every template row, computed or not, gives one stored row.
    QCOMPARE(r.size(), 10);
    // The K prefix is dropped from an account marker, while HJ01 loses its marker altogether.
    QCOMPARE(r[0].assetCode, QStringLiteral("101"));
    QCOMPARE(r[0].assetOpening, money("10"));
    QCOMPARE(r[0].assetClosing, money("100"));
    // HJ01 after three asset rows: their sum; ZJ01: every asset row, those before HJ01 included.
    // A sub-account shows its own amounts, its closing one from the detail ledger, and is not
    // counted again under its account.
    QCOMPARE(r[3].assetCode, QString());
    // HJ01 sums the three accounts above it: 10 + 20 + 30 = 60 opening and 100 + 200 + 300 = 600
    // closing. The template's 1 and 2 are replaced.
    QCOMPARE(r[3].assetOpening, money("60"));
    QCOMPARE(r[3].assetClosing, money("600"));
    QCOMPARE(r[8].assetCode, QStringLiteral("10101"));
    QCOMPARE(r[8].assetOpening, money("3"));
    QCOMPARE(r[8].assetClosing, money("30"));
    // ZJ01 sums 10 + 20 + 30 + 40 = 100 and 100 + 200 + 300 + 400 = 1000. The 3 and 30 of 10101
    // are left out.
    QCOMPARE(r[9].assetOpening, money("100"));
    QCOMPARE(r[9].assetClosing, money("1000"));
    // Rows without an account marker keep the template's amounts.
    QCOMPARE(r[5].assetCode, QStringLiteral("合计"));
    QCOMPARE(r[5].assetClosing, money("8"));
    QCOMPARE(r[6].assetOpening, money("5"));
    // An account missing from the chart and the ledgers gives 0.
    QCOMPARE(r[7].assetCode, QStringLiteral("999"));
    QCOMPARE(r[7].assetOpening, Money());
    QCOMPARE(r[7].assetClosing, Money());
}

void TstStatements::balancingAccount_data()
{
    // balancing = assets − liabilities − net assets: 1000 − 300 − 500 = 200, 1000 − 300 − 900 =
    // −200, and to the fen 1000.01 − 300.02 − 500.03 = 199.96.
    QTest::addColumn<QString>("assets");
    QTest::addColumn<QString>("liabilities");
    QTest::addColumn<QString>("netAssetsTo322");
    QTest::addColumn<QString>("balancing");

    QTest::newRow("surplus") << "1000"
                             << "300"
                             << "500"
                             << "200";
    QTest::newRow("deficit") << "1000"
                             << "300"
                             << "900"
                             << "-200";
    QTest::newRow("fen") << "1000.01"
                         << "300.02"
                         << "500.03"
                         << "199.96";
    QTest::newRow("empty books") << "0"
                                 << "0"
                                 << "0"
                                 << "0";
}

void TstStatements::balancingAccount()
{
    QFETCH(QString, assets);
    QFETCH(QString, liabilities);
    QFETCH(QString, netAssetsTo322);
    QFETCH(QString, balancing);
    // net is what 301 and 322 close at together.
    const Money net = money(netAssetsTo322.toUtf8().constData());
    Books b;
    // All five accounts open at 0; the second call for 331 only changes its opening to 50.
    for (const char *code : {"101", "201", "301", "322", "331"})
        b.account(QString::fromLatin1(code), "0");
    b.account(QStringLiteral("331"), "50");
    b.closedMarch(QStringLiteral("101"), "0", assets.toUtf8().constData());
    b.closedMarch(QStringLiteral("201"), "0", liabilities.toUtf8().constData());
    // 301 closes at net − 100 and 322 at 100, so together they make net: for the surplus row, 400
    // + 100 = 500.
    b.closedMarch(QStringLiteral("301"), "0", (net - money("100")).toPlainText().toUtf8().constData());
    b.closedMarch(QStringLiteral("322"), "0", "100");
    b.closedMarch(QStringLiteral("331"), "0", "999"); // never read: 331 balances the sheet
    // The right-hand column runs 201, HJ02, 301, 322, 331, HJ03 and ZJ02. The left has 101 in the
    // first row and ends with HJ01 and ZJ01.
    b.setTemplate(StatementKind::Balance, {cells({"K101", "现金", 0.0, 0.0, "K201", "应付"}),
                                           cells({QVariant(), QVariant(), 0.0, 0.0, "HJ02", "负债合计"}),
                                           cells({QVariant(), QVariant(), 0.0, 0.0, "K301", "固定基金"}),
                                           cells({QVariant(), QVariant(), 0.0, 0.0, "K322", "后备金"}),
                                           cells({QVariant(), QVariant(), 0.0, 0.0, "K331", "结余"}),
                                           cells({"HJ01", "资产合计", 0.0, 0.0, "HJ03", "净资产合计"}),
                                           cells({"ZJ01", "资产总计", 0.0, 0.0, "ZJ02", "负债和净资产总计"})});
    QVERIFY(b.generate(StatementKind::Balance).ok);
    const QList<BalanceRow> r = typed<BalanceRow>(b.rows(StatementKind::Balance), toBalanceRow);
    // HJ02 in row 1 sums the single liability above it.
    QCOMPARE(r[1].claimClosing, money(liabilities.toUtf8().constData()));
    QCOMPARE(r[4].claimCode, QStringLiteral("331"));
    // 331 keeps its chart opening of 50, while its closing is computed rather than read.
    QCOMPARE(r[4].claimOpening, money("50"));
    QCOMPARE(r[4].claimClosing, money(balancing.toUtf8().constData()));
    QCOMPARE(r[5].claimCode, QString()); // HJ03 loses its marker because ZJ02 follows
    // HJ03 = 301 + 322 + 331 = net + balancing, and its opening is 0 + 0 + 50.
    QCOMPARE(r[5].claimClosing, net + money(balancing.toUtf8().constData()));
    QCOMPARE(r[5].claimOpening, money("50"));
    // ZJ02 = liabilities + HJ03: for the surplus row 300 + 500 + 200 = 1000, equal to ZJ01 on the
    // asset side. The openings give 0 + 50.
    QCOMPARE(r[6].assetClosing, money(assets.toUtf8().constData()));
    QCOMPARE(r[6].claimClosing, r[6].assetClosing);
    QCOMPARE(r[6].claimOpening, money("50"));
}

void TstStatements::markersInAnUnexpectedOrderDoNotStopTheWalk()
{
    Books b;
    // Openings 10 and 4, March closings 100 and 40.
    b.account(QStringLiteral("101"), "10");
    b.account(QStringLiteral("201"), "4");
    b.closedMarch(QStringLiteral("101"), "0", "100");
    b.closedMarch(QStringLiteral("201"), "0", "40");
    // No ZJ02 at all: HJ03 keeps its marker and shows its section.
    b.setTemplate(StatementKind::Balance, {cells({"K101", "现金", 0.0, 0.0, "K201", "应付"}),
                                           cells({"ZJ01", "资产总计", 0.0, 0.0, "HJ03", "小计"})});
    QVERIFY(b.generate(StatementKind::Balance).ok);
    QList<BalanceRow> r = typed<BalanceRow>(b.rows(StatementKind::Balance), toBalanceRow);
    // HJ03 sums the one claim row above it to 40, and it keeps its marker.
    QCOMPARE(r[1].claimCode, QStringLiteral("HJ03"));
    QCOMPARE(r[1].claimClosing, money("40"));
    QCOMPARE(r[1].assetClosing, money("100"));

    // ZJ02 before ZJ01, subtotals missing: the walk still ends and every row is there.
    b.setTemplate(StatementKind::Balance,
                  {cells({QVariant(), QVariant(), 0.0, 0.0, "ZJ02", "总计"}),
                   cells({"K101", "现金", 0.0, 0.0, "K201", "应付"}), cells({"ZJ01", "资产总计"})});
    QVERIFY(b.generate(StatementKind::Balance).ok);
    r = typed<BalanceRow>(b.rows(StatementKind::Balance), toBalanceRow);
    // All three rows are stored. ZJ02 loses its marker even as the very first row, and ZJ01 still
    // totals the cash of 100.
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].claimCode, QString());
    QCOMPARE(r[2].assetClosing, money("100"));
}

void TstStatements::closingAmountIsTheLatestBalanceUpToTheMonth_data()
{
    // For January, both the brought-forward 500 and the closing 600 fall in the month, and 600 is
    // taken. February has no row of its own and takes January's 600; December takes March's 800.
    // The 2013 row of 999 is never used, and the bank has only its brought-forward 300.
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("bank");

    // Cash: brought forward 500, January closed at 600, March at 800. Bank: only brought forward.
    QTest::newRow("January holds both rows: the year to date wins") << "01"
                                                                    << "600"
                                                                    << "300";
    QTest::newRow("month without closing") << "02"
                                           << "600"
                                           << "300";
    QTest::newRow("closed month") << "03"
                                  << "800"
                                  << "300";
    QTest::newRow("later month") << "12"
                                 << "800"
                                 << "300";
}

void TstStatements::closingAmountIsTheLatestBalanceUpToTheMonth()
{
    QFETCH(QString, month);
    QFETCH(QString, cash);
    QFETCH(QString, bank);
    Books b;
    b.account(QStringLiteral("101"));
    b.account(QStringLiteral("102"));
    // Flag 1 is the balance brought forward on 1 January, and flag 4 a month's closing balance.
    b.ledger(QStringLiteral("101"), QStringLiteral("2014-01-01"), "1", "500");
    b.ledger(QStringLiteral("101"), QStringLiteral("2014-01-31"), "4", "600");
    b.ledger(QStringLiteral("101"), QStringLiteral("2014-03-31"), "4", "800");
    b.ledger(QStringLiteral("101"), QStringLiteral("2013-12-31"), "4", "999"); // another year
    b.ledger(QStringLiteral("102"), QStringLiteral("2014-01-01"), "1", "300");
    b.setTemplate(StatementKind::Balance, {cells({"K101", "现金"}), cells({"K102", "银行"})});
    // The month goes to generate, and the rows are read back under 2014-MM.
    QVERIFY(b.generate(StatementKind::Balance, month).ok);
    const QList<BalanceRow> r = typed<BalanceRow>(b.rows(StatementKind::Balance, kYear + "-" + month), toBalanceRow);
    QCOMPARE(r[0].assetClosing, money(cash.toUtf8().constData()));
    QCOMPARE(r[1].assetClosing, money(bank.toUtf8().constData()));
}

void TstStatements::incomeSubtotalsCountLevelOneOnly()
{
    Books b;
    for (const char *c : {"401", "403", "40301", "501"})
        b.account(QString::fromLatin1(c));
    // Month and year-to-date amounts: 401 10/100, 403 5/50, 40301 2/20, 501 4/40.
    b.closedMarch(QStringLiteral("401"), "10", "100");
    b.closedMarch(QStringLiteral("403"), "5", "50");
    b.closedMarch(QStringLiteral("40301"), "2", "20");
    b.closedMarch(QStringLiteral("501"), "4", "40");
    // Two ZJ01 rows: one before any expenditure subtotal, and one after HJ02.
    b.setTemplate(StatementKind::Income,
                  {cells({"K401", "会费"}), cells({"K403", "补助"}), cells({"K40301", "回拨"}),
                   cells({"HJ01", "收入合计"}), cells({"ZJ01", "结余（支出未到）"}), cells({"K501", "支出"}),
                   cells({"HJ02", "支出合计"}), cells({"ZJ01", "收支结余"})});
    QVERIFY(b.generate(StatementKind::Income).ok);
    const QList<IncomeRow> r = typed<IncomeRow>(b.rows(StatementKind::Income), toIncomeRow);
    // A level-2 row shows its own amounts from the detail ledger but adds nothing to HJ01.
    QCOMPARE(r[2].code, QStringLiteral("40301"));
    QCOMPARE(r[2].month, money("2"));
    QCOMPARE(r[2].yearToDate, money("20"));
    // HJ01 = 10 + 5 = 15 and 100 + 50 = 150, without the 2 and 20 of 40301.
    QCOMPARE(r[3].month, money("15"));
    QCOMPARE(r[3].yearToDate, money("150"));
    // ZJ01 before HJ02 takes the expenditure as 0.
    QCOMPARE(r[4].yearToDate, money("150"));
    QCOMPARE(r[6].yearToDate, money("40"));
    QCOMPARE(r[7].code, QString());
    // The second ZJ01 loses its marker and gives 15 − 4 = 11 and 150 − 40 = 110.
    QCOMPARE(r[7].month, money("11"));
    QCOMPARE(r[7].yearToDate, money("110"));
}

void TstStatements::surplusBroughtForward_data()
{
    QTest::addColumn<QList<QVariantList>>("tail");
    QTest::addColumn<QString>("total");

    // Income 100 less expenditure 40 for the year; 331 opened at 70.
    QTest::newRow("SN01 reads the opening of 331")
        << QList<QVariantList>{cells({"SN01", "上年结余", 9.0, 0.0}), cells({"ZJ02", "累计结余"})} << "130";
    // Without SN01, a row whose item contains 上年结余 lends its template amount of 30: 60 + 30 = 90.
    QTest::newRow("line titled 上年结余 without SN01")
        << QList<QVariantList>{cells({QVariant(), "加：上年结余", 0.0, 30.0}), cells({"ZJ02", "累计结余"})} << "90";
    // With neither, ZJ02 equals the year's surplus, 100 − 40 = 60.
    QTest::newRow("neither") << QList<QVariantList>{cells({"ZJ02", "累计结余"})} << "60";
}

void TstStatements::surplusBroughtForward()
{
    QFETCH(QList<QVariantList>, tail);
    QFETCH(QString, total);
    Books b;
    b.account(QStringLiteral("401"));
    b.account(QStringLiteral("501"));
    b.account(QStringLiteral("331"), "70");
    b.closedMarch(QStringLiteral("401"), "10", "100");
    b.closedMarch(QStringLiteral("501"), "4", "40");
    QList<QVariantList> rows{cells({"K401", "收入"}), cells({"HJ01", "收入合计"}), cells({"K501", "支出"}),
                             cells({"HJ02", "支出合计"}), cells({"ZJ01", "收支结余"})};
    // The fixed rows are five, so the first tail row becomes row 5.
    b.setTemplate(StatementKind::Income, rows + tail);
    QVERIFY(b.generate(StatementKind::Income).ok);
    const QList<IncomeRow> r = typed<IncomeRow>(b.rows(StatementKind::Income), toIncomeRow);
    // ZJ02, the last row, loses its marker.
    QCOMPARE(r.last().code, QString());
    QCOMPARE(r.last().yearToDate, money(total.toUtf8().constData()));
    if (tail.first().first() == QVariant("SN01")) {
        QCOMPARE(r[5].yearToDate, money("70"));
        QCOMPARE(r[5].month, money("9")); // the month column keeps the template's amount
    }
}

void TstStatements::budgetKeepsApprovedBudgetAndComputesCompletion()
{
    Books b;
    for (const char *c : {"401", "40301", "501", "50101"})
        b.account(QString::fromLatin1(c));
    b.closedMarch(QStringLiteral("401"), "10", "100");
    b.closedMarch(QStringLiteral("40301"), "2", "20");
    b.closedMarch(QStringLiteral("501"), "4", "40");
    b.closedMarch(QStringLiteral("50101"), "1", "1");
    // The K401 row gives 200, 0, 55, 180 and a remark. The 200 stays as the approved amount and
    // the 180 as the budget, while the 55 gives way to the computed completion 100 ÷ 200 × 100 =
    // 50.
    b.setTemplate(StatementKind::Budget,
                  {cells({"K401", "会费收入", 200.0, 0.0, 55.0, 180.0, "说明一"}),
                   cells({"K40301", "回拨", 0.0, 0.0, 12.0}), cells({"HJ01", "收入合计", 300.0}),
                   cells({"K501", "支出", 80.0}), cells({"HJ02", "支出合计"}), cells({"ZJ01", "收支结余", -1.0}),
                   cells({"K50101", "办公费", 5.12})});
    QVERIFY(b.generate(StatementKind::Budget).ok);
    const QList<BudgetRow> r = typed<BudgetRow>(b.rows(StatementKind::Budget), toBudgetRow);
    QCOMPARE(r[0].final, money("100"));
    QCOMPARE(r[0].approved, money("200"));
    QCOMPARE(r[0].budget, money("180"));
    QCOMPARE(r[0].completion, money("50"));
    QCOMPARE(r[0].remark, QStringLiteral("说明一"));
    QCOMPARE(r[1].final, money("20"));
    QCOMPARE(r[1].completion, Money()); // no approved budget, no percentage
    QCOMPARE(r[2].final, money("100")); // level 1 only
    // HJ01 keeps the template's approved 300, and 100 ÷ 300 × 100 = 33.3333 to four places.
    QCOMPARE(r[2].completion, money("33.3333"));
    QCOMPARE(r[4].final, money("40"));
    QCOMPARE(r[5].code, QString());
    QCOMPARE(r[5].final, money("60"));
    // ZJ01 has a final of 100 − 40 = 60 against the template's −1, so 60 ÷ −1 × 100 = −6000.
    QCOMPARE(r[5].completion, money("-6000"));
    // 1 ÷ 5.12 × 100 = 19.53125: the half rounds up.
    QCOMPARE(r[6].completion, money("19.5313"));
}

// Budgets entered for the year stand beside the final amounts; the subtotals add the level-1
// accounts' budgets; the completion is final ÷ approved × 100.
void TstStatements::budgetsEnteredForTheYearFillTheStatement()
{
    Books b;
    for (const char *c : {"401", "40301", "501", "502"})
        b.account(QString::fromLatin1(c));
    // Final amounts for March: 401 150, 40301 20, 501 45, 502 5.
    b.closedMarch(QStringLiteral("401"), "10", "150");
    b.closedMarch(QStringLiteral("40301"), "2", "20");
    b.closedMarch(QStringLiteral("501"), "4", "45");
    b.closedMarch(QStringLiteral("502"), "1", "5");
    b.setTemplate(StatementKind::Budget,
                  {cells({"K401", "会费收入", 999.0}), cells({"K40301", "回拨"}), cells({"HJ01", "收入合计"}),
                   cells({"K501", "支出"}), cells({"K502", "其他支出"}), cells({"HJ02", "支出合计"}),
                   cells({"ZJ01", "收支结余"})});
    SqlConnection &db = b.db();
    QVERIFY(budgets::set(db, "admin", kYear, "401", money("200"), money("180")).ok);
    QVERIFY(budgets::set(db, "admin", kYear, "40301", money("30"), money("30")).ok);
    QVERIFY(budgets::set(db, "admin", kYear, "501", money("90"), money("100")).ok);
    QVERIFY(budgets::set(db, "admin", "2013", "501", money("1"), money("1")).ok == false); // no 2013 chart
    QVERIFY(b.generate(StatementKind::Budget).ok);
    const QList<BudgetRow> r = typed<BudgetRow>(b.rows(StatementKind::Budget), toBudgetRow);
    QCOMPARE(r[0].approved, money("200")); // the entered budget, not the template's 999
    QCOMPARE(r[0].budget, money("180"));
    QCOMPARE(r[0].completion, money("75"));   // 150 / 200
    QCOMPARE(r[1].completion, money("66.6667")); // 20 / 30
    QCOMPARE(r[2].approved, money("200"));    // level 1 only
    QCOMPARE(r[2].final, money("150"));
    QCOMPARE(r[3].completion, money("50"));   // 45 / 90
    QCOMPARE(r[4].approved, Money());         // 502 has no budget
    // HJ02 takes approved 90 and budget 100 from 501 alone, and a final of 45 + 5 = 50.
    QCOMPARE(r[5].approved, money("90"));
    QCOMPARE(r[5].budget, money("100"));
    QCOMPARE(r[5].final, money("50"));
    QCOMPARE(r[6].approved, money("110"));    // 200 − 90
    QCOMPARE(r[6].final, money("100"));
    // 100 ÷ 110 × 100 = 90.90909…, kept to four places.
    QCOMPARE(r[6].completion, money("90.9091"));

    // Zero for both figures removes a budget; the window lists the template's accounts first.
    QVERIFY(budgets::set(db, "admin", kYear, "40301", Money(), Money()).ok);
    const QList<Budget> shown = budgets::forStatement(db, kYear);
    QStringList accounts;
    for (const Budget &x : shown)
        accounts << x.account + QLatin1Char(':') + x.approved.toFixed2();
    // forStatement lists the template's accounts in template order, with 0.00 where no budget is
    // entered; the removed 40301 reads 0.00 just like 502.
    QCOMPARE(accounts, (QStringList{"401:200.00", "40301:0.00", "501:90.00", "502:0.00"}));
    // Only 401 and 501 remain stored.
    QCOMPARE(budgets::list(db, kYear).size(), 2);
    // The three successful sets and the removal each log one budget.set entry; the refused 2013
    // set logs none.
    QCOMPARE(db.lookupValue("select count(*) from zw_czrz where rz_lx='budget.set'"), QString("4"));
}

void TstStatements::budgetRefusals_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("message");
    QTest::newRow("year") << "14" << "401" << "年度不正确！";
    QTest::newRow("unknown account") << "2014" << "999" << "科目代号“999”在2014年度不存在！";
    QTest::newRow("no chart that year") << "2015" << "401" << "科目代号“401”在2015年度不存在！";
}

void TstStatements::budgetRefusals()
{
    QFETCH(QString, year);
    QFETCH(QString, account);
    QFETCH(QString, message);
    Books b;
    b.account(QStringLiteral("401"));
    const Outcome o = budgets::set(b.db(), "admin", year, account, money("5"), money("5"));
    QCOMPARE(o.message, message);
    QVERIFY(!o.ok);
    // The overload without a year finds no budget at all after the refusal.
    QVERIFY(budgets::list(b.db()).isEmpty());
}

// A sheet of budgets goes in whole or not at all; the export's layout reads back.
void TstStatements::budgetSheetImport()
{
    Books b;
    for (const char *c : {"401", "501"})
        b.account(QString::fromLatin1(c));
    ImportTable sheet;
    sheet.header = {"年度", "科目代号", "科目名称", "核定预算数", "预算数"};
    // The first row gives its code as the number 401.0, which reads as 401, and its empty 预算数 cell
    // reads as zero. The second row gives its amounts as text.
    sheet.rows = {cells({"2014", 401.0, "会费收入", 1200.5, QVariant()}), cells({"2014", "501", "", "80", "75.25"})};
    Outcome o = budgets::importTable(b.db(), "admin", sheet);
    QVERIFY2(o.ok, qPrintable(o.message));
    // The success message counts the imported rows, here 2.
    QCOMPARE(o.message, QStringLiteral("预算导入成功，共2条！"));
    const QList<Budget> all = budgets::list(b.db(), kYear);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].account, QStringLiteral("401"));
    QCOMPARE(all[0].approved, money("1200.5"));
    QCOMPARE(all[0].planned, Money()); // an empty 预算数 cell is zero
    QCOMPARE(all[1].planned, money("75.25"));

    // A third data row with an unknown account, and a change to the first row's approved amount.
    // The header is row 1, so the new row is row 4. Nothing of the sheet may be stored, not even
    // the change to the first row.
    sheet.rows << cells({"2014", "999", "", "1", "1"});
    sheet.rows[0][3] = 5.0;
    o = budgets::importTable(b.db(), "admin", sheet);
    QCOMPARE(o.message, QStringLiteral("第4行：科目代号“999”在2014年度不存在！"));
    QCOMPARE(budgets::list(b.db(), kYear)[0].approved, money("1200.5")); // nothing stored
    // Row 4 now repeats 501 for 2014, which the sheet already holds.
    sheet.rows.removeLast();
    sheet.rows << cells({"2014", "501", "", "1", "1"});
    QCOMPARE(budgets::importTable(b.db(), "admin", sheet).message, QStringLiteral("第4行：2014年度的科目“501”重复！"));
    // A header without the expected captions refuses the sheet.
    sheet.header = {"科目代号", "金额"};
    QVERIFY(!budgets::importTable(b.db(), "admin", sheet).ok);

    // The rows every view shows carry the headers the import reads.
    const RowTable t = budgets::table(all);
    QStringList captions;
    for (const RowColumn &c : t.columns())
        captions << c.caption;
    QCOMPARE(captions, (QStringList{"年度", "科目代号", "科目名称", "核定预算数", "预算数"}));
}

void TstStatements::receivablesComputeRowsWithAnAccountOnTheRight()
{
    Books b;
    for (const char *c : {"131", "132", "221", "225"})
        b.account(QString::fromLatin1(c));
    b.closedMarch(QStringLiteral("131"), "0", "13");
    b.closedMarch(QStringLiteral("132"), "0", "14");
    b.closedMarch(QStringLiteral("221"), "0", "22");
    b.closedMarch(QStringLiteral("225"), "0", "25");
    // Row 0 has accounts on both sides, row 1 only K132 on the left, and row 2 only K225 on the
    // right, with a template 3 on its left.
    b.setTemplate(StatementKind::Receivables,
                  {cells({"K131", "应收上级", "会费", 1.0, "K221", "应付上级", "经费", 2.0}),
                   cells({"K132", "应收下级", QVariant(), 7.0, QVariant(), QVariant(), QVariant(), 8.0}),
                   cells({QVariant(), QVariant(), QVariant(), 3.0, "K225", "其他应付"})});
    QVERIFY(b.generate(StatementKind::Receivables).ok);
    const QList<ReceivablesRow> r = typed<ReceivablesRow>(b.rows(StatementKind::Receivables), toReceivablesRow);
    QCOMPARE(r[0].assetCode, QStringLiteral("131"));
    QCOMPARE(r[0].assetAmount, money("13"));
    QCOMPARE(r[0].claimCode, QStringLiteral("221"));
    QCOMPARE(r[0].claimAmount, money("22"));
    QCOMPARE(r[0].assetDetail, QStringLiteral("会费"));
    // "K" on the left only: not computed at all.
    QCOMPARE(r[1].assetCode, QStringLiteral("K132"));
    QCOMPARE(r[1].assetAmount, money("7"));
    QCOMPARE(r[1].claimAmount, money("8"));
    // Row 2 is computed because of its right-hand account. Its left side has no code, so that
    // amount becomes 0 instead of the template's 3.
    QCOMPARE(r[2].assetAmount, Money());
    QCOMPARE(r[2].claimAmount, money("25"));
}

void TstStatements::fundsCollectionTakesUnitAndCodeAmounts()
{
    Books b;
    for (const char *c : {"131", "132", "402"})
        b.account(QString::fromLatin1(c));
    b.closedMarch(QStringLiteral("131"), "0", "13");
    b.closedMarch(QStringLiteral("132"), "0", "14");
    b.closedMarch(QStringLiteral("402"), "0", "42");
    // Ratios and amounts in the sheet are not read; any first character is dropped.
    b.setTemplate(StatementKind::Funds, {cells({"某单位", "K131", 0.5, 9.0, "X132", 0.0, 0.0, "K402"}),
                                         cells({"第二行", QVariant(), QVariant(), QVariant(), "K402"})});
    QVERIFY(b.generate(StatementKind::Funds).ok);
    const QList<FundsRow> r = typed<FundsRow>(b.rows(StatementKind::Funds), toFundsRow);
    QCOMPARE(r.size(), 2);
    for (const FundsRow &row : r) {
        QCOMPARE(row.unit, QStringLiteral("机关工会"));
        for (const Money &ratio : row.ratios)
            QCOMPARE(ratio, Money());
    }
    // Code cells keep their K. amounts[i] belongs to the i-th code column: X132 gives 14 for 132,
    // and the empty fourth column gives 0.
    QCOMPARE(r[0].codes[0], QStringLiteral("K131"));
    QCOMPARE(r[0].amounts[0], money("13"));
    QCOMPARE(r[0].amounts[1], money("14"));
    QCOMPARE(r[0].amounts[2], money("42"));
    QCOMPARE(r[0].amounts[3], Money());
    // The second row's only code sits in the second code column, so amounts[0] is 0 and amounts[1]
    // is 42.
    QCOMPARE(r[1].amounts[0], Money());
    QCOMPARE(r[1].amounts[1], money("42"));
}

void TstStatements::importReadsCellsAsTheTemplateNeeds()
{
    Books b;
    b.setTemplate(StatementKind::Balance,
                  {cells({" HJ01 ", 101.0, "1,234.5", QVariant(), 101.0, "  负债", 0.25, "  "})});
    const QList<BalanceRow> r = typed<BalanceRow>(b.engine().templateRows(StatementKind::Balance), toBalanceRow);
    QCOMPARE(r.size(), 1);
    // Surrounding spaces are trimmed from codes, and a number in a code or item column becomes 101
    // without decimals. 1,234.5 loses its grouping comma, and an empty amount cell reads 0.
    QCOMPARE(r[0].assetCode, QStringLiteral("HJ01"));
    QCOMPARE(r[0].assetItem, QStringLiteral("101"));
    QCOMPARE(r[0].assetOpening, money("1234.5"));
    QCOMPARE(r[0].assetClosing, Money());
    QCOMPARE(r[0].claimCode, QStringLiteral("101"));
    QCOMPARE(r[0].claimItem, QStringLiteral("  负债")); // leading spaces of texts are the layout
    QCOMPARE(r[0].claimOpening, money("0.25"));
}

void TstStatements::badTemplateKeepsTheOldOne_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<ImportTable>("sheet");
    QTest::addColumn<QString>("message");

    ImportTable narrow = sheetOf(StatementKind::Balance, {cells({"K101", "现金"})});
    // Three header columns, fewer than the balance sheet needs.
    narrow.header = narrow.header.mid(0, 3);
    QTest::newRow("too few columns") << int(StatementKind::Balance) << narrow << "只有3列";
    ImportTable funds = sheetOf(StatementKind::Funds, {cells({"单位", "K131"})});
    // 18 of the 19 columns that the funds sheet needs.
    funds.header = funds.header.mid(0, 18);
    QTest::newRow("funds sheet without the last code column") << int(StatementKind::Funds) << funds << "需要19列";
    QTest::newRow("header only") << int(StatementKind::Income) << sheetOf(StatementKind::Income, {}) << "没有模板数据";
    // The second data row's third cell is text. Sheet rows count the header as row 1, so that is
    // row 3, column 3; likewise data rows 1 and 3 of the duplicate row below are rows 2 and 4.
    QTest::newRow("amount not a number") << int(StatementKind::Income)
                                         << sheetOf(StatementKind::Income,
                                                    {cells({"K401", "会费"}), cells({"K402", "拨缴", "十元"})})
                                         << "第3行第3列";
    // The same account twice would be counted twice.
    QTest::newRow("account named twice")
        << int(StatementKind::Balance)
        << sheetOf(StatementKind::Balance, {cells({"K101", "现金"}), cells({"HJ01", "合计"}),
                                            cells({QVariant(), QVariant(), 0.0, 0.0, "K101", "又是现金"})})
        << "科目编号K101出现了两次（第2行和第4行）";
    // A row of numbers where codes and items belong is refused as not being a balance-sheet
    // template.
    QTest::newRow("voucher import sheet as the balance sheet")
        << int(StatementKind::Balance)
        << sheetOf(StatementKind::Balance, {cells({2014.0, 3.0, 10.0, 3.0, 1.0, 1.0, 1.0, "101"})})
        << "导入文件不是资产负债表的模板";
    // The shipped balance-sheet template offered as the income statement is refused, and the
    // refusal names which template it is.
    ImportTable balanceAsIncome = standardStatementTemplate(StatementKind::Balance);
    QTest::newRow("balance sheet template as the income statement")
        << int(StatementKind::Income) << balanceAsIncome << "导入文件是资产负债表的模板，不是收入支出表的模板";
    // 1000 text rows and one HJ01 row make 1001 rows, one over the limit of 1000.
    QTest::newRow("more rows than a statement has")
        << int(StatementKind::Income)
        << sheetOf(StatementKind::Income, QList<QVariantList>(1000, cells({"文字行"})) << cells({"HJ01", "合计"}))
        << "导入文件有1001行，收入支出表模板最多1000行";
}

void TstStatements::badTemplateKeepsTheOldOne()
{
    QFETCH(int, kind);
    QFETCH(ImportTable, sheet);
    QFETCH(QString, message);
    Books b; // starts with the shipped templates
    const StatementKind k = StatementKind(kind);
    // The shipped template's row count, compared again after the refusal.
    const int before = b.engine().templateRows(k).size();
    QVERIFY(before > 0);
    const Outcome refused = b.engine().importTemplate(k, sheet);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.message.contains(message), qPrintable(refused.message));
    // Every refusal also says that the old template was left unchanged.
    QVERIFY(refused.message.contains(QStringLiteral("原有模板未改动")));
    QCOMPARE(b.engine().templateRows(k).size(), before);
}

// Templates imported before repeats were refused may still hold one.
void TstStatements::storedTemplateNamingAnAccountTwiceCountsItOnce()
{
    Books b;
    b.account(QStringLiteral("101"), "10");
    b.closedMarch(QStringLiteral("101"), "1", "100");
    b.account(QStringLiteral("401"));
    b.closedMarch(QStringLiteral("401"), "7", "70");
    // The templates are written straight into their tables, past the import's duplicate check.
    b.db().execSql(QStringLiteral("delete from zw_zcfzbmodel"));
    b.db().execSql(QStringLiteral("insert into zw_zcfzbmodel (zc_bh01,zc_zcbl,zc_ncs01,zc_qms01,zc_ncs02,zc_qms02) values "
                                  "('K101','现金',0,0,0,0),('K101','现金',0,0,0,0),('ZJ01','资产总计',0,0,0,0)"));
    b.db().execSql(QStringLiteral("delete from zw_srzcbmodel"));
    b.db().execSql(QStringLiteral("insert into zw_srzcbmodel (zc_bh,zc_xm,zc_bys,zc_bnlj) values "
                                  "('K401','会费',0,0),('K401','会费',0,0),('HJ01','收入合计',0,0)"));
    QVERIFY(b.generate(StatementKind::Balance).ok);
    QVERIFY(b.generate(StatementKind::Income).ok);
    const QList<BalanceRow> balance = typed<BalanceRow>(b.rows(StatementKind::Balance), toBalanceRow);
    // ZJ01, row 2, counts 101 once: 10 and 100, not 20 and 200.
    QCOMPARE(balance[2].assetOpening, money("10"));
    QCOMPARE(balance[2].assetClosing, money("100"));
    const QList<IncomeRow> income = typed<IncomeRow>(b.rows(StatementKind::Income), toIncomeRow);
    // HJ01 likewise takes 7 and 70 from 401 only once.
    QCOMPARE(income[2].month, money("7"));
    QCOMPARE(income[2].yearToDate, money("70"));
}

void TstStatements::generationReplacesOnlyItsMonthAndRefusesWithoutTemplateOrChart()
{
    Books b;
    b.account(QStringLiteral("101"));
    // 101 has only a brought-forward balance of 5.
    b.ledger(QStringLiteral("101"), QStringLiteral("2014-01-01"), "1", "5");
    b.setTemplate(StatementKind::Balance, {cells({"K101", "现金"}), cells({"ZJ01", "资产总计"})});
    // February generates with the plain success message, although the books' work date is in
    // March.
    QCOMPARE(b.generate(StatementKind::Balance, QStringLiteral("02")).message, QStringLiteral("报表生成结束！"));
    QVERIFY(b.generate(StatementKind::Balance, QStringLiteral("03")).ok);
    // Generating March twice still leaves two rows, so a new run replaces the month's rows rather
    // than adding to them; February's two rows stay as they were.
    QVERIFY(b.generate(StatementKind::Balance, QStringLiteral("03")).ok);
    QCOMPARE(b.rows(StatementKind::Balance, QStringLiteral("2014-03")).size(), 2);
    QCOMPARE(b.rows(StatementKind::Balance, QStringLiteral("2014-02")).size(), 2);

    // There is no chart for 2015, so the run is refused and nothing is stored for 2015-03.
    const Outcome noChart = b.generate(StatementKind::Balance, QStringLiteral("03"), QStringLiteral("2015"));
    QVERIFY(!noChart.ok);
    QCOMPARE(noChart.message, QStringLiteral("2015年度没有科目帐户，不能生成报表！"));
    QVERIFY(b.rows(StatementKind::Balance, QStringLiteral("2015-03")).isEmpty());

    // Without the income template, generation is refused with the prompt to import one.
    b.db().execSql(QStringLiteral("delete from zw_srzcbmodel"));
    const Outcome noTemplate = b.generate(StatementKind::Income);
    QVERIFY(!noTemplate.ok);
    QCOMPARE(noTemplate.message, QStringLiteral("报表模板不存在，请先导入模板！"));
}

void TstStatements::totalsBeyondTheRangeAreRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QVariant>("stored"); // each account's ledger balances afterwards
    // Each half in range, together one beyond it.
    const QVariant half = Money::kMaxUnits / 2 + 1;
    QTest::newRow("balance sheet total") << int(StatementKind::Balance) << "101" << "102" << half;
    QTest::newRow("income subtotal") << int(StatementKind::Income) << "401" << "402" << half;
    QTest::newRow("budget subtotal") << int(StatementKind::Budget) << "401" << "402" << half;
    // A text in k_ye that is not an amount must be refused in the same way.
    QTest::newRow("a stored balance that is no amount") << int(StatementKind::Balance) << "101" << "102"
                                                        << QVariant("12元");
}

void TstStatements::totalsBeyondTheRangeAreRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QVariant, stored);
    const auto k = StatementKind(kind);
    // The text row is skipped on a server.
    if (stored.typeId() == QMetaType::QString && test::onServer())
        QSKIP("a server's amount columns take only numbers");
    Books b;
    for (const QString &code : {first, second}) {
        b.account(code);
        // Both accounts first close at 1, so the month holds valid rows that must be kept.
        b.closedMarch(code, "1", "1");
    }
    // Two accounts and their HJ01 total; the total is where the sum goes past the range.
    b.setTemplate(k, {cells({"K" + first, "甲"}), cells({"K" + second, "乙"}), cells({"HJ01", "合计"})});
    QVERIFY(b.generate(k).ok);
    auto amounts = [&] {
        QStringList out;
        for (const StatementRow &r : b.rows(k))
            for (const Money &m : r.amount)
                out << m.toPlainText();
        return out;
    };
    const QStringList before = amounts();
    // Both codes are three characters long, so all their ledger rows are in zw_zz, and every k_ye
    // there takes the stored value.
    b.db().execSql(QStringLiteral("update zw_zz set k_ye=?"), {stored});
    const Outcome refused = b.generate(k);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, Money::outOfRangeMessage());
    QCOMPARE(amounts(), before); // the month keeps what it had
}

// A failure half-way (here a trigger refusing one row) undoes the whole generation or import.
void TstStatements::anEngineErrorLeavesMonthAndTemplateAsTheyWere()
{
    Books b;
    b.account(QStringLiteral("101"));
    b.ledger(QStringLiteral("101"), QStringLiteral("2014-01-01"), "1", "5");
    b.setTemplate(StatementKind::Balance, {cells({"K101", "现金"}), cells({"ZJ01", "资产总计"})});
    QVERIFY(b.generate(StatementKind::Balance).ok);
    // Asks failWhen for a before-insert trigger on the given table that fails any new row whose
    // zc_zcbl is 坏行.
    auto refuseBadRows = [&b](const char *table) {
        failWhen(b.db(), QStringLiteral("refuse_%1").arg(QLatin1String(table)),
                 QStringLiteral("before insert on %1").arg(QLatin1String(table)), "new.zc_zcbl='坏行'", "refused");
    };
    // Guards the stored statement rows, then adds a 坏行 row straight to the template, so the next
    // balance-sheet generation must throw.
    refuseBadRows("zw_zcfzbdata");
    b.db().execSql(QStringLiteral("insert into zw_zcfzbmodel (zc_bh01,zc_zcbl) values ('K101','坏行')"));
    QVERIFY_THROWS_EXCEPTION(DbError, b.generate(StatementKind::Balance));
    const QList<BalanceRow> kept = typed<BalanceRow>(b.rows(StatementKind::Balance), toBalanceRow);
    // The month keeps its two earlier rows, with the ZJ01 closing still at 5.
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[1].assetClosing, money("5"));

    // Now the template table is guarded too; the sheet's second row is the one it refuses.
    refuseBadRows("zw_zcfzbmodel");
    // before also counts the 坏行 row inserted directly above.
    const int before = b.engine().templateRows(StatementKind::Balance).size();
    const ImportTable bad = sheetOf(StatementKind::Balance, {cells({"K102", "银行"}), cells({"K101", "坏行"})});
    QVERIFY_THROWS_EXCEPTION(DbError, b.engine().importTemplate(StatementKind::Balance, bad));
    QCOMPARE(b.engine().templateRows(StatementKind::Balance).size(), before);
    // No transaction is left open after either throw.
    QCOMPARE(b.db().transactionDepth(), 0);
}

// The shipped templates on a small book of the standard chart, closed for March: cash 5000 at
// the start of the year, income 800 and expenditure 300 in March, both paid in cash.
void TstStatements::shippedStatementsBalanceOnASmallBook()
{
    test::TestBooks b(QStringLiteral("2014-03-15"), true);
    StatementEngine engine(b.db());
    // Sets the opening of every row for the code, whatever its year; the next statement moves
    // every account into 2014.
    auto opening = [&b](const char *code, const char *amount) {
        b.db().execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_kmdh=?"),
                       {money(amount).units(), QString::fromLatin1(code)});
    };
    opening("101", "5000");
    opening("201", "1000");
    opening("301", "3000");
    opening("331", "1000");
    b.db().execSql(QStringLiteral("update zw_kmzh set k_nian='2014'"));
    auto ledger = [&b](const char *code, const char *date, const char *flag, const char *amount) {
        b.db().execSql(
            QStringLiteral("insert into zw_zz (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) "
                           "values ('2014',?,?,'',0,0,?,'1',?)"),
            {QString::fromLatin1(date), QString::fromLatin1(code), money(amount).units(), QString::fromLatin1(flag)});
    };
    // Brought-forward rows on 1 January for the four accounts with openings. Only the first
    // element names std::pair; the other braced elements take its type.
    for (const auto &[code, amount] : {std::pair{"101", "5000"}, {"201", "1000"}, {"301", "3000"}, {"331", "1000"}})
        ledger(code, "2014-01-01", "1", amount);
    for (const auto &[code, month, balance] :
         {std::tuple{"101", "500", "5500"}, {"401", "800", "800"}, {"501", "300", "300"}}) {
        ledger(code, "2014-03-31", "3", month);
        ledger(code, "2014-03-31", "4", balance);
    }

    // A default CodeLevels() and the unit 工会 for every kind.
    StatementPeriod p{QStringLiteral("2014"), QStringLiteral("03"), CodeLevels(), QStringLiteral("工会")};
    for (StatementKind kind : allStatementKinds()) {
        const Outcome ok = engine.generate(kind, p);
        QVERIFY2(ok.ok, qPrintable(ok.message));
    }

    const QList<BalanceRow> sheet =
        typed<BalanceRow>(engine.monthRows(StatementKind::Balance, "2014-03"), toBalanceRow);
    const BalanceRow totals = sheet.last();
    QCOMPARE(totals.assetItem, QStringLiteral("资产总计"));
    // Assets open at cash's 5000 and close at 5500.
    QCOMPARE(totals.assetOpening, money("5000"));
    QCOMPARE(totals.assetClosing, money("5500"));
    // Claims must equal assets: 1000 + 3000 + 1000 = 5000 at the opening and 1000 + 3000 + 1500 =
    // 5500 at the closing.
    QCOMPARE(totals.claimOpening, totals.assetOpening);
    QCOMPARE(totals.claimClosing, totals.assetClosing);
    for (const BalanceRow &row : sheet)
        if (row.claimCode == QLatin1String("331"))
            QCOMPARE(row.claimClosing, money("1500"));

    const QList<IncomeRow> income = typed<IncomeRow>(engine.monthRows(StatementKind::Income, "2014-03"), toIncomeRow);
    // Finds the first row whose item contains the text, or a default IncomeRow when none does.
    auto line = [&income](const QString &item) {
        for (const IncomeRow &r : income)
            if (r.item.contains(item))
                return r;
        return IncomeRow();
    };
    // 800 − 300 = 500 both for March and for the year, since nothing moved before March.
    QCOMPARE(line(QStringLiteral("收支结余")).month, money("500"));
    QCOMPARE(line(QStringLiteral("收支结余")).yearToDate, money("500"));
    QCOMPARE(line(QStringLiteral("上年结余")).yearToDate, money("1000"));
    // 500 + 1000 brought forward from 331.
    QCOMPARE(line(QStringLiteral("累计结余")).yearToDate, money("1500"));

    const QList<BudgetRow> budget = typed<BudgetRow>(engine.monthRows(StatementKind::Budget, "2014-03"), toBudgetRow);
    // The budget's last row ends at the same 500.
    QCOMPARE(budget.last().final, money("500"));

    const QList<FundsRow> funds = typed<FundsRow>(engine.monthRows(StatementKind::Funds, "2014-03"), toFundsRow);
    // One funds row, holding the period's unit.
    QCOMPARE(funds.size(), 1);
    QCOMPARE(funds[0].unit, QStringLiteral("工会"));
}

namespace {

// A stored row of the statement: text cells by column name, amounts by column name.
StatementRow statementRow(StatementKind kind, const QMap<QString, QString> &texts, const QMap<QString, const char *> &amounts)
{
    // Walks the description's columns in order. A money column gets its named amount, or zero, and
    // an empty text; any other column gets its named text, or an empty one. So each row holds one
    // text and one amount per column.
    const StatementDescription &d = statementDescription(kind);
    StatementRow row;
    for (const StatementDescription::Column &c : d.columns) {
        row.text << (c.money ? QString() : texts.value(c.name));
        row.amount << (c.money && amounts.contains(c.name) ? money(amounts.value(c.name)) : Money());
    }
    return row;
}

consolidation::Member member(const QString &title, const QList<StatementRow> &rows, const QString &currency = "RMB")
{
    // A set's title, its currency (RMB unless given) and its stored rows.
    return consolidation::Member{title, currency, rows};
}

} // namespace

void TstStatements::consolidationAddsCellByCell()
{
    // Budget: amounts add; the completion is the summed final over the summed approved budget
    // (80 / 400 = 20 %), never the sum of the sets' percentages (50 % + 10 %); a remark stays
    // only where every set gives it.
    const StatementDescription &budget = statementDescription(StatementKind::Budget);
    // One 401 budget row; the approved amount fills both zc_hdys and zc_yss.
    auto budgetRow = [](const char *remark, const char *approved, const char *final, const char *percent) {
        return statementRow(StatementKind::Budget, {{"zc_bh", "401"}, {"zc_xm", "会费收入"}, {"zc_sm", remark}},
                            {{"zc_hdys", approved}, {"zc_jss", final}, {"zc_wcys", percent}, {"zc_yss", approved}});
    };
    // A total row with a remark and a final of 0.01.
    auto total = [](const char *remark) {
        return statementRow(StatementKind::Budget, {{"zc_xm", "收入合计"}, {"zc_sm", remark}}, {{"zc_jss", "0.01"}});
    };
    // 甲: approved 100, final 50, 50 %, remark 按时. 乙: approved 300, final 30, 10 %, no remark.
    consolidation::Result r = consolidation::combine(
        budget, {member("甲", {budgetRow("按时", "100", "50", "50"), total("同")}),
                 member("乙", {budgetRow("", "300", "30", "10"), total("同")})});
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.members, QStringList({"甲", "乙"}));
    const BudgetRow first = toBudgetRow(r.rows.at(0));
    // 100 + 300 = 400 and 50 + 30 = 80.
    QCOMPARE(first.approved, money("400"));
    QCOMPARE(first.final, money("80"));
    QCOMPARE(first.completion, money("20"));
    QCOMPARE(first.budget, money("400"));
    // 乙 gives no remark, so none stays.
    QCOMPARE(first.remark, QString());
    QCOMPARE(toBudgetRow(r.rows.at(1)).remark, QStringLiteral("同"));
    // Both totals carry 同, which stays, and their finals add to 0.01 + 0.01 = 0.02.
    QCOMPARE(toBudgetRow(r.rows.at(1)).final, money("0.02"));

    // Funds collection: one row per unit, under each other, and their 合计.
    const StatementDescription &funds = statementDescription(StatementKind::Funds);
    auto unit = [](const char *name, const char *first, const char *last) {
        return statementRow(StatementKind::Funds, {{"zc_dw", name}, {"zc_bh01", "K113"}},
                            {{"zc_bl01", "40"}, {"zc_je01", first}, {"zc_je07", last}});
    };
    // Each set's funds sheet has one unit row. The 合计 row gets 10.10 + 0.90 = 11 in zc_je01 and 1
    // + 2 = 3 in zc_je07.
    r = consolidation::combine(funds, {member("甲", {unit("甲", "10.10", "1")}), member("乙", {unit("乙", "0.90", "2")})});
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.rows.size(), 3);
    // The unit cells of the three rows read 甲, 乙 and 合计, in that order.
    const int dw = funds.columnIndex("zc_dw");
    QCOMPARE(r.rows.at(0).text.at(dw) + r.rows.at(1).text.at(dw) + r.rows.at(2).text.at(dw),
             QStringLiteral("甲乙合计"));
    QCOMPARE(r.rows.at(2).amount.at(funds.columnIndex("zc_je01")), money("11"));
    QCOMPARE(r.rows.at(2).amount.at(funds.columnIndex("zc_je07")), money("3"));
    QCOMPARE(r.rows.at(2).amount.at(funds.columnIndex("zc_bl01")), Money()); // a ratio does not add
}

void TstStatements::consolidationRefusals_data()
{
    QTest::addColumn<QList<consolidation::Member>>("members");
    QTest::addColumn<QString>("message");
    // An income row with the same amount for the month and for the year to date.
    auto income = [](const char *code, const char *item, const char *amount = "1") {
        return statementRow(StatementKind::Income, {{"zc_bh", code}, {"zc_xm", item}},
                            {{"zc_bys", amount}, {"zc_bnlj", amount}});
    };
    const QList<StatementRow> standard{income("401", "会费收入"), income("", "收入合计")};
    QTest::newRow("nothing chosen") << QList<consolidation::Member>{} << "请选择要汇总的帐套！";
    // 乙 has no rows at all for the month.
    QTest::newRow("month not generated") << QList<consolidation::Member>{member("甲", standard), member("乙", {})}
                                         << "乙 的收入支出表尚未生成";
    QTest::newRow("another currency")
        << QList<consolidation::Member>{member("甲", standard), member("乙", standard, "USD")}
        << "甲 的记帐本位币是 RMB，乙 的是 USD，不能汇总！";
    // The members' row counts must match.
    QTest::newRow("a row more") << QList<consolidation::Member>{member("甲", standard),
                                                              member("乙", standard + QList{income("402", "拨缴")})}
                                << "甲 有 2 行，乙 有 3 行";
    // Rows are matched by code and item, and counted from 1 here.
    QTest::newRow("a renamed row") << QList<consolidation::Member>{member("甲", standard),
                                                                 member("乙", {income("401", "会费"), standard.at(1)})}
                                   << "第1行：甲“401 会费收入”，乙“401 会费”";
    // Each set's amount is taken as given; only their sum is past the range.
    QTest::newRow("a sum beyond the range")
        << QList<consolidation::Member>{member("甲", {income("401", "会费收入", "90000000000000")}),
                                        member("乙", {income("401", "会费收入", "90000000000000")})}
        << Money::outOfRangeMessage();
}

void TstStatements::consolidationRefusals()
{
    QFETCH(QList<consolidation::Member>, members);
    QFETCH(QString, message);
    const consolidation::Result r = consolidation::combine(statementDescription(StatementKind::Income), members);
    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.contains(message), qPrintable(r.outcome.message));
    // A refusal carries no rows.
    QVERIFY(r.rows.isEmpty());
}

// Three committees' sets, each a copy of one book with March's balance sheet, the centre's
// operator admin in each. `hashes` gives each set's stored password: sets with the same label
// hold the very same stored hash (the centre's account copied into them), "a1" and "a2" are two
// hashes of the password "a" (salts of their own), "-" is a set without that operator.
void TstStatements::consolidationChecksThePasswordOfEverySet_data()
{
    QTest::addColumn<QStringList>("hashes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("notGenerated"); // the set whose March is missing, or -1
    QTest::addColumn<int>("noRight"); // the set where admin lacks the balance sheet's right, or -1
    QTest::addColumn<QString>("message"); // empty: consolidated
    // %1 is the title of the set that refused.
    const QString wrong = QStringLiteral("帐套 %1：操作员“admin”不存在或密码不正确，不能汇总！");
    QTest::newRow("one shared hash") << QStringList{"a1", "a1", "a1"} << "a" << -1 << -1 << QString();
    QTest::newRow("a hash each") << QStringList{"a1", "a2", "a3"} << "a" << -1 << -1 << QString();
    // Sets are checked in order: with b typed against a shared hash of a, 甲 refuses first.
    QTest::newRow("one shared hash, wrong password")
        << QStringList{"a1", "a1", "a1"} << "b" << -1 << -1 << wrong.arg("甲工会");
    // 甲 and 乙 accept a; 丙, holding the hash of b, refuses.
    QTest::newRow("two share, the third is another password, typed the shared one")
        << QStringList{"a1", "a1", "b1"} << "a" << -1 << -1 << wrong.arg("丙工会");
    // With b typed, 甲 refuses before 丙 is reached.
    QTest::newRow("two share, the third is another password, typed the third's")
        << QStringList{"a1", "a1", "b1"} << "b" << -1 << -1 << wrong.arg("甲工会");
    QTest::newRow("the middle one shares nothing")
        << QStringList{"a1", "b1", "a1"} << "a" << -1 << -1 << wrong.arg("乙工会");
    QTest::newRow("no such operator in one") << QStringList{"a1", "-", "a1"} << "a" << -1 << -1 << wrong.arg("乙工会");
    // What a set answers is not told to one whose password another set before it refused.
    QTest::newRow("month missing after a refused password")
        << QStringList{"b1", "a1", "a1"} << "a" << 2 << -1 << wrong.arg("甲工会");
    QTest::newRow("right missing after a refused password")
        << QStringList{"a1", "b1", "a1"} << "a" << -1 << 2 << wrong.arg("乙工会");
    QTest::newRow("no such operator after a refused password")
        << QStringList{"b1", "a1", "-"} << "a" << -1 << -1 << wrong.arg("甲工会");
    // The first two accept a, so 乙's missing month is reported before 丙's password is tried: each
    // set is checked completely before the next one.
    QTest::newRow("month missing, the passwords before it right")
        << QStringList{"a1", "a1", "b1"} << "a" << 1 << -1
        << QStringLiteral("帐套 乙工会 2014年03月的资产负债表尚未生成，请先在该帐套生成报表！");
    // a1 and a2 are different hashes of a; 乙 accepts a, and then it turns out that admin there
    // lacks the balance sheet's right.
    QTest::newRow("right missing, the passwords before it right")
        << QStringList{"a1", "a2", "a1"} << "a" << -1 << 1 << QStringLiteral("帐套 乙工会：您没有权限进行资产负债表！");
}

void TstStatements::consolidationChecksThePasswordOfEverySet()
{
    QFETCH(QStringList, hashes);
    QFETCH(QString, typed);
    QFETCH(int, notGenerated);
    QFETCH(int, noRight);
    QFETCH(QString, message);
    if (test::onServer())
        QSKIP("the committees' sets are copies of the books file");
    // One book with March's balance sheet: 101 opens at 10 and closes at 100.
    Books b;
    b.account("101", "10");
    b.closedMarch("101", "1", "100");
    b.setTemplate(StatementKind::Balance, {cells({"K101", "现金"}), cells({"ZJ01", "资产总计"})});
    QVERIFY(b.generate(StatementKind::Balance).ok);

    // One hash per label, made from the label's first letter, so two a1 sets share the very same
    // stored text, while a1 and a2 are two different hashes of a.
    QHash<QString, QString> stored;
    for (const QString &label : hashes)
        if (label != "-" && !stored.contains(label))
            stored.insert(label, PasswordHash::hash(label.left(1)));
    const QStringList titles{"甲工会", "乙工会", "丙工会"};
    QList<consolidation::Source> sources;
    for (int i = 0; i < hashes.size(); ++i) {
        // The set files cwgl_100001.mdb, cwgl_100002.mdb and so on, in the books' data folder.
        const QString file = QStringLiteral("cwgl_10000%1.mdb").arg(i + 1);
        const QString path = b.home() + "/data/" + file;
        // SQLite's VACUUM INTO writes a copy of the open database to the given path.
        b.db().execSql("vacuum into ?", {path});
        SqlConnection copy("committee");
        copy.open(path);
        if (hashes.at(i) == "-")
            copy.execSql("delete from zw_user where u_name='admin'");
        else
            copy.execSql("update zw_user set u_pwd=? where u_name='admin'", {stored.value(hashes.at(i))});
        if (i == notGenerated)
            copy.execSql("delete from zw_zcfzbdata");
        // All sixteen positions of the balance sheet's rights column are set to 0.
        if (i == noRight)
            copy.execSql("update zw_user set " + rights::of(Function::BalanceSheet).column + "='0000000000000000'");
        // Each source gives the file, the title and the currency RMB.
        sources << consolidation::Source{file, titles.at(i), "RMB"};
    }

    // Consolidates March's balance sheet of the three files as admin, with the typed password.
    const consolidation::Result r =
        consolidation::consolidate(b.home(), sources, StatementKind::Balance, "2014-03", "admin", typed);
    if (!message.isEmpty()) {
        QCOMPARE(r.outcome.message, message);
        QVERIFY(!r.outcome.ok);
        QVERIFY(r.rows.isEmpty());
        return;
    }
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.members, titles);
    const BalanceRow cash = toBalanceRow(r.rows.at(0));
    QCOMPARE(cash.assetOpening, money("30")); // 10 in each of the three
    QCOMPARE(cash.assetClosing, money("300"));
}

// Expands to a main() that runs TstStatements' slots under a QCoreApplication.
QTEST_GUILESS_MAIN(TstStatements)
#include "tst_statements.moc"
