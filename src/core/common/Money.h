#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace qv {

// An exact amount of money: a signed count of ten-thousandths of a yuan, the unit the
// books store (four decimals). Never passes through a double except on the way in from
// a spreadsheet cell, where it is rounded once.
class Money {
public:
    static constexpr qint64 kScale = 10000;
    // The largest amount accepted from text: a little over 900 trillion yuan, far beyond any
    // book and safely away from 64-bit overflow in sums.
    static constexpr qint64 kMaxUnits = 9'000'000'000'000'000'000LL / 10;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromYuan(qint64 yuan) { return Money(yuan * kScale); }

    // Reads an amount typed by a person or found in a text cell: optional sign, optional
    // "￥"/"¥", digits with optional thousands separators in groups of three, at most
    // maxDecimals decimals. Anything else (letters, "1,0,0", two points, too many decimals,
    // an amount beyond kMaxUnits) gives nothing.
    static std::optional<Money> parse(const QString &text, int maxDecimals = 4);
    // A number from a spreadsheet cell: rounded half away from zero to four decimals,
    // from the shortest decimal text that gives back the same double.
    static std::optional<Money> fromSpreadsheetNumber(double value);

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

} // namespace qv

Q_DECLARE_METATYPE(qv::Money)
