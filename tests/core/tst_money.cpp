// Exact amounts: parsing, formats, spreadsheet numbers, and the amount in capitals.

#include "common/Capitals.h"
#include "common/Money.h"

#include <QTest>
#include <QVariant>

#include <limits>

using qv::Money;
using qv::MoneySum;

class TstMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each *_data slot builds a table of named rows, and QTest runs the slot of the same name once
    // per row, fetching that row's columns.
    void parse_data();
    void parse();
    void formats_data();
    void formats();
    void spreadsheetNumbers_data();
    void spreadsheetNumbers();
    void sumsStayExact();
    void checkedSums_data();
    void checkedSums();
    void runningSumRemembersOverflow();
    void storedValues_data();
    void storedValues();
    void capitals_data();
    void capitals();
};

// Amounts are held in ten-thousandths of a yuan, and maxDecimals caps the digits after the point.
// Rows that should be refused carry 0 units, which are never compared.
void TstMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxDecimals");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");

    // 12.5 yuan × 10000 = 125000 units; four decimals are the finest step, so "3.1415" is exactly
    // 31415.
    QTest::newRow("plain") << "12.5" << 4 << true << qint64(125000);
    QTest::newRow("four decimals") << "3.1415" << 4 << true << qint64(31415);
    QTest::newRow("negative") << "-0.05" << 4 << true << qint64(-500);
    QTest::newRow("grouped") << "1,234,567.89" << 4 << true << qint64(12345678900);
    QTest::newRow("yuan sign") << "￥1,000.00" << 4 << true << qint64(10000000);
    QTest::newRow("negative yuan sign") << "-￥8.00" << 4 << true << qint64(-80000);
    QTest::newRow("sign after yuan sign") << "￥-12.5" << 4 << true << qint64(-125000);
    // One minus sign is taken either before or after the yuan sign, never both.
    QTest::newRow("sign before and after yuan sign") << "-￥-12.5" << 4 << false << qint64(0);
    QTest::newRow("leading point") << ".5" << 4 << true << qint64(5000);
    QTest::newRow("spaces") << "  7  " << 4 << true << qint64(70000);
    QTest::newRow("leading zeros") << "000012" << 4 << true << qint64(120000);
    // Commas are accepted only as thousands groups like "1,234,567"; single-digit groups are
    // refused.
    QTest::newRow("bad grouping") << "1,0,0" << 4 << false << qint64(0);
    QTest::newRow("letters") << "abc" << 4 << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << 4 << false << qint64(0);
    QTest::newRow("five decimals") << "1.23456" << 4 << false << qint64(0);
    QTest::newRow("three decimals when two allowed") << "1.234" << 2 << false << qint64(0);
    QTest::newRow("empty") << "" << 4 << false << qint64(0);
    QTest::newRow("sign only") << "-" << 4 << false << qint64(0);
    QTest::newRow("point only") << "." << 4 << false << qint64(0);
    QTest::newRow("too large") << "1000000000000000" << 4 << false << qint64(0);
    // The bound is ±90,000,000,000,000 yuan, that is ±9×10^17 units; the row with a fraction of
    // 0.0001 above it is refused.
    QTest::newRow("largest amount") << "90,000,000,000,000" << 4 << true << qint64(900000000000000000);
    QTest::newRow("largest negative amount") << "-90000000000000" << 4 << true << qint64(-900000000000000000);
    QTest::newRow("just over the largest") << "90000000000000.0001" << 4 << false << qint64(0);
    // 999999999999999 × 10000 exceeds the qint64 maximum of about 9.22×10^18, so the value has to
    // be refused rather than wrapped, even though it has fewer digits than the "too large" row.
    QTest::newRow("fifteen digits would wrap") << "999999999999999" << 4 << false << qint64(0);
    QTest::newRow("fifteen digits negative") << "-922337203685478" << 4 << false << qint64(0);
    // Only ASCII digits count, and exponent notation is not a number here.
    QTest::newRow("full-width digits") << "１２" << 4 << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << 4 << false << qint64(0);
}

void TstMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(int, maxDecimals);
    QFETCH(bool, valid);
    QFETCH(qint64, units);
    const auto m = Money::parse(text, maxDecimals);
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->units(), units);
}

// The same units are rendered five ways. Only the currency form groups thousands, and the plain
// form drops trailing zeros but keeps every nonzero ten-thousandth.
void TstMoney::formats_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("fixed2");
    QTest::addColumn<QString>("fixed4");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("blankZero");

    QTest::newRow("zero") << qint64(0) << "￥0.00" << "0.00" << "0.0000" << "0" << "";
    QTest::newRow("grouping") << qint64(12345678900) << "￥1,234,567.89" << "1234567.89" << "1234567.8900"
                              << "1234567.89" << "1234567.89";
    QTest::newRow("negative") << qint64(-80000) << "-￥8.00" << "-8.00" << "-8.0000" << "-8" << "-8.00";
    // 50 units is 0.005 yuan: the two-decimal forms round half away from zero to 0.01, while the
    // four-decimal and plain forms show it exactly.
    QTest::newRow("half fen rounds away from zero") << qint64(50) << "￥0.01" << "0.01" << "0.0050" << "0.005"
                                                    << "0.01";
    QTest::newRow("negative half fen") << qint64(-50) << "-￥0.01" << "-0.01" << "-0.0050" << "-0.005" << "-0.01";
    QTest::newRow("fen and a quarter") << qint64(125) << "￥0.01" << "0.01" << "0.0125" << "0.0125" << "0.01";
    QTest::newRow("negative fen and a quarter") << qint64(-125) << "-￥0.01" << "-0.01" << "-0.0125" << "-0.0125"
                                                << "-0.01";
    // 49 units rounds to 0.00, yet the blank-zero form still shows "0.00": it is blank only when
    // the units are exactly zero.
    QTest::newRow("below half fen") << qint64(49) << "￥0.00" << "0.00" << "0.0049" << "0.0049" << "0.00";
    QTest::newRow("thousand") << qint64(10000000) << "￥1,000.00" << "1000.00" << "1000.0000" << "1000" << "1000.00";
}

void TstMoney::formats()
{
    QFETCH(qint64, units);
    const Money m = Money::fromUnits(units);
    QTEST(m.toCurrencyText(), "currency");
    QTEST(m.toFixed2(), "fixed2");
    QTEST(m.toFixed4(), "fixed4");
    QTEST(m.toPlainText(), "plain");
    QTEST(m.toFixed2OrBlank(), "blankZero");
}

// A spreadsheet double is rounded to the nearest ten-thousandth, so binary noise disappears. For
// example, 0.1 + 0.2, which is 0.30000000000000004, becomes 3000 units.
void TstMoney::spreadsheetNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");
    QTest::newRow("binary fraction") << 0.1 << qint64(1000);
    QTest::newRow("sum shown as 0.3") << (0.1 + 0.2) << qint64(3000);
    QTest::newRow("four decimals") << 1234.5678 << qint64(12345678);
    QTest::newRow("fifth decimal rounds up") << 1.00005 << qint64(10001);
    // Halves round away from zero on both sides, so -2.00005 gives -20001.
    QTest::newRow("negative rounds away") << -2.00005 << qint64(-20001);
    QTest::newRow("large") << 98765432.1 << qint64(987654321000);
    QTest::newRow("whole") << 100.0 << qint64(1000000);
}

void TstMoney::spreadsheetNumbers()
{
    QFETCH(double, value);
    QFETCH(qint64, units);
    const auto m = Money::fromSpreadsheetNumber(value);
    QVERIFY(m.has_value());
    QCOMPARE(m->units(), units);
}

// One thousand additions of 0.10 land exactly on 100.00 because the sums are of integers. A
// default Money is zero, and 3 yuan less one unit is 2.9999.
void TstMoney::sumsStayExact()
{
    Money total;
    for (int i = 0; i < 1000; ++i)
        total += *Money::parse(QStringLiteral("0.10"));
    QCOMPARE(total.toFixed2(), QStringLiteral("100.00"));
    QVERIFY(*Money::parse("0.1") + *Money::parse("0.2") == *Money::parse("0.3"));
    QVERIFY(*Money::parse("-1") < Money());
    QCOMPARE((Money::fromYuan(3) - *Money::parse("0.0001")).toFixed4(), QStringLiteral("2.9999"));
    QVERIFY(!Money::fromSpreadsheetNumber(std::numeric_limits<double>::quiet_NaN()).has_value());
}

// The checked operations allow results within ±kMaxUnits and return an empty optional for anything
// else.
void TstMoney::checkedSums_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<bool>("sumFits");
    QTest::addColumn<bool>("differenceFits");
    const qint64 max = Money::kMaxUnits;
    QTest::newRow("ordinary") << qint64(125000) << qint64(-50) << true << true;
    QTest::newRow("up to the largest") << max - 1 << qint64(1) << true << true;
    QTest::newRow("one past the largest") << max << qint64(1) << false << true;
    // -max - 1 is one unit below the range, so the difference fails while the sum, -max + 1, fits.
    QTest::newRow("one past the smallest") << -max << qint64(1) << true << false;
    QTest::newRow("two largest") << max << max << false << true;
    QTest::newRow("largest less smallest") << max << -max << true << false;
    // Beyond 64 bits: the wrapped value would be small and pass a plain range check.
    QTest::newRow("64-bit wrap") << std::numeric_limits<qint64>::max() << qint64(10) << false << false;
    // Inputs that are already far outside ±kMaxUnits give no result either way, whether or not the
    // 64-bit arithmetic itself would wrap.
    QTest::newRow("64-bit wrap below") << std::numeric_limits<qint64>::min() << qint64(10) << false << false;
}

void TstMoney::checkedSums()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, sumFits);
    QFETCH(bool, differenceFits);
    const std::optional<Money> sum = Money::fromUnits(a).checkedAdd(Money::fromUnits(b));
    const std::optional<Money> difference = Money::fromUnits(a).checkedSub(Money::fromUnits(b));
    QCOMPARE(sum.has_value(), sumFits);
    QCOMPARE(difference.has_value(), differenceFits);
    // The plain a+b is compared only for rows expected to fit, where it stays well inside qint64.
    if (sumFits)
        QCOMPARE(sum->units(), a + b);
    if (differenceFits)
        QCOMPARE(difference->units(), a - b);
}

void TstMoney::runningSumRemembersOverflow()
{
    // Eleven amounts of 90 trillion: the second already leaves the range, and taking amounts
    // back off does not bring the sum back.
    const Money largest = Money::fromUnits(Money::kMaxUnits);
    // MoneySum keeps a failure flag: once any step leaves the range, ok() stays false and value()
    // stays empty, whatever is added or taken off later.
    MoneySum total;
    total += largest;
    QVERIFY(total.ok());
    for (int i = 0; i < 10; ++i)
        total += largest;
    QVERIFY(!total.ok());
    total -= largest;
    total -= largest;
    QVERIFY(!total.value().has_value());

    MoneySum balance(*Money::parse("100"));
    balance += *Money::parse("0.25");
    balance -= *Money::parse("50");
    QCOMPARE(balance.value()->toFixed2(), QStringLiteral("50.25"));
    // fromStored refuses text with a comma and returns an empty optional. Adding that empty
    // optional marks the running sum as failed, just as an overflow does.
    balance += Money::fromStored(QVariant(QStringLiteral("12,5")));
    QVERIFY(!balance.ok());
    QCOMPARE(Money::outOfRangeMessage(), QStringLiteral("金额超出范围"));
}

// Stored values are read as units, not yuan. A typed null, as a SQL sum over no rows gives, reads
// as zero. Text is accepted only as an integer, and reals only when whole and within range.
void TstMoney::storedValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");
    QTest::newRow("integer is ten-thousandths") << QVariant(qint64(125000)) << true << qint64(125000);
    QTest::newRow("small integer") << QVariant(int(5)) << true << qint64(5);
    QTest::newRow("null sum is zero") << QVariant(QMetaType::fromType<qlonglong>()) << true << qint64(0);
    QTest::newRow("integer text") << QVariant(QStringLiteral(" -80000 ")) << true << qint64(-80000);
    // 1250000.0 is taken as 1250000 units, that is 125 yuan, not as yuan.
    QTest::newRow("whole real") << QVariant(1250000.0) << true << qint64(1250000);
    QTest::newRow("money") << QVariant::fromValue(Money::fromUnits(7)) << true << qint64(7);
    QTest::newRow("largest") << QVariant(Money::kMaxUnits) << true << Money::kMaxUnits;
    QTest::newRow("beyond the largest") << QVariant(Money::kMaxUnits + 1) << false << qint64(0);
    // 9.9e18 is whole but past the range, so it is refused.
    QTest::newRow("overflowed sum kept as real") << QVariant(9.9e18) << false << qint64(0);
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::infinity()) << false << qint64(0);
    QTest::newRow("decimal text") << QVariant(QStringLiteral("12.50")) << false << qint64(0);
    QTest::newRow("words") << QVariant(QStringLiteral("abc")) << false << qint64(0);
    QTest::newRow("huge unsigned") << QVariant(qulonglong(18000000000000000000ULL)) << false << qint64(0);
}

void TstMoney::storedValues()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, valid);
    QFETCH(qint64, units);
    const std::optional<Money> m = Money::fromStored(stored);
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->units(), units);
}

// Each input text maps to the amount in capitals, and an empty string marks text that gives
// nothing: zero, malformed text, or amounts too long.
void TstMoney::capitals_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const char *const cases[][2] = {
        {"0", ""},
        {"0.05", "伍分"},
        {"0.5", "伍角"},
        {"0.53", "伍角叁分"},
        {"1000.5", "壹仟元伍角"},
        {"1", "壹元整"},
        {"10.05", "壹拾元零伍分"},
        {"100", "壹佰元整"},
        {"1001", "壹仟零壹元整"},
        {"1010", "壹仟零壹拾元整"},
        {"1011", "壹仟零壹拾壹元整"},
        {"10101", "壹万零壹佰零壹元整"},
        {"3.1415", "叁元壹角肆分"},
        {"-12.5", "负壹拾贰元伍角"},
        {"10500.5", "壹万零伍佰元伍角"},
        {"10010.01", "壹万零壹拾元零壹分"},
        {"100000", "壹拾万元整"},
        {"120000", "壹拾贰万元整"},
        {"101000", "壹拾万壹仟元整"}, // the 万 group closes with its zeros: no 零 before 仟
        {"1234567.89", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {"100010000", "壹亿零壹万元整"},
        {"200000000", "贰亿元整"},
        {"1000000000", "壹拾亿元整"},
        {"1,000", ""},
        {"12.5.1", ""},
        {"-", ""},
        {"-0.00", ""},
        {"0.009", ""},
        // Thirty fen digits is the longest amount; one more gives nothing.
        {"9999999999999999999999999999.99", "玖仟玖佰玖拾玖亿亿亿玖仟玖佰玖拾玖万亿亿玖仟玖佰玖拾玖亿亿"
                       "玖仟玖佰玖拾玖万亿玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {"99999999999999999999999999999.99", ""},
    };
    // The input text doubles as the row's name.
    for (const auto &c : cases)
        QTest::newRow(c[0]) << QString::fromUtf8(c[0]) << QString::fromUtf8(c[1]);
}

void TstMoney::capitals()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(qv::amountInCapitals(input), expected);
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
