#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

class QVariant;

namespace qv {

// An exact amount of money: a signed count of ten-thousandths of a yuan, the unit the
// books store (four decimals). Never passes through a double except on the way in from
// a spreadsheet cell, where it is rounded once.
class Money {
public:
    static constexpr qint64 kScale = 10000;
    // The largest amount the books hold, either sign: 90 trillion yuan (9 x 10^17 ten-thousandths),
    // far beyond any book. Parsing, stored values and checked sums stay within it, so adding or
    // subtracting two such amounts never leaves the 64-bit range.
    static constexpr qint64 kMaxUnits = 900'000'000'000'000'000LL;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    // Whole yuan, for constants and counts known to be small.
    static constexpr Money fromYuan(qint64 yuan) { return Money(yuan * kScale); }

    // Reads an amount typed by a person or found in a text cell: optional sign, optional
    // "￥"/"¥", digits with optional thousands separators in groups of three, at most
    // maxDecimals decimals. Anything else (letters, "1,0,0", two points, too many decimals,
    // an amount beyond kMaxUnits) gives nothing.
    static std::optional<Money> parse(const QString &text, int maxDecimals = 4);
    // True when `text` is written as an amount but is too large for one (more than
    // ninety trillion yuan): a refusal then says so instead of blaming the form.
    static bool isOutOfRangeText(const QString &text);
    // A number from a spreadsheet cell: rounded half away from zero to four decimals,
    // from the shortest decimal text that gives back the same double.
    static std::optional<Money> fromSpreadsheetNumber(double value);
    // An amount as the database returns it: an INTEGER count of ten-thousandths (also as
    // integer text, or a REAL where the engine left the integer range). NULL reads as zero, the
    // way a sum over no rows comes back; anything else, or beyond kMaxUnits, gives nothing.
    // Every stored or queried amount becomes Money through this one conversion.
    static std::optional<Money> fromStored(const QVariant &value);

    // The refusal shown when an amount or a sum would leave the range.
    static QString outOfRangeMessage();
    static constexpr bool inRange(qint64 units) { return units >= -kMaxUnits && units <= kMaxUnits; }

    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }

    // Amount rounded half away from zero to whole fen (two decimals).
    Money roundedToFen() const;

    // "￥1,234.50" and "-￥1,234.50": the voucher grids' format.
    QString toCurrencyText() const;
    // "1234.50": two decimals, no grouping.
    QString toFixed2() const;
    // "1,234.50": two decimals with grouping.
    QString toGrouped2() const;
    // "1234.5000": all four stored decimals.
    QString toFixed4() const;
    // Shortest exact text ("12.5", "100", "-0.05"), as a stored amount reads back.
    QString toPlainText() const;
    // Two decimals, or an empty text for zero (ledger cells).
    QString toFixed2OrBlank() const { return isZero() ? QString() : toFixed2(); }

    // Sum and difference, or nothing when the result would leave kMaxUnits. Sums of amounts
    // read from people, files or the books go through these (or MoneySum); the plain
    // operators below are for values already known to be in range.
    std::optional<Money> checkedAdd(Money o) const;
    std::optional<Money> checkedSub(Money o) const;

    constexpr Money operator-() const { return Money(-m_units); }
    constexpr Money operator+(Money o) const { return Money(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return Money(m_units - o.m_units); }
    constexpr Money operator*(qint64 factor) const { return Money(m_units * factor); }
    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    Money &operator-=(Money o) { m_units -= o.m_units; return *this; }
    constexpr auto operator<=>(const Money &) const = default;
    constexpr bool operator==(const Money &) const = default;

private:
    constexpr explicit Money(qint64 units) : m_units(units) {}
    QString formatFixed(int decimals, bool grouped) const;

    qint64 m_units = 0;
};

// A running total that remembers leaving the range: once any step overflows (or a stored value
// could not be read), value() gives nothing and stays so.
//     MoneySum total;
//     for (const Line &l : lines) total += l.amount;
//     if (!total.ok()) return Outcome::refuse(Money::outOfRangeMessage());
class MoneySum {
public:
    MoneySum() = default;
    explicit MoneySum(Money start) : m_value(start) {}

    MoneySum &operator+=(Money m);
    MoneySum &operator-=(Money m);
    // Straight from Money::fromStored: a value that could not be read spoils the sum.
    MoneySum &operator+=(const std::optional<Money> &m);

    bool ok() const { return m_value.has_value(); }
    std::optional<Money> value() const { return m_value; }

private:
    std::optional<Money> m_value = Money();
};

} // namespace qv

Q_DECLARE_METATYPE(qv::Money)
