/*
 * Implements Money's parsing, conversions, checked arithmetic and text forms over a qint64 count
 * of ten-thousandths. The three ways in (parse, fromSpreadsheetNumber and fromStored) each end
 * with inRange, and checkedAdd, checkedSub and MoneySum keep sums within kMaxUnits as well. Every
 * text form goes through formatFixed, which rounds with roundUnits and prints the magnitude,
 * adding one leading minus when needed.
 */
#include "common/Money.h"

#include <QRegularExpression>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// Rounds a count of ten-thousandths to a multiple of `step`, half away from zero.
qint64 roundUnits(qint64 units, qint64 step)
{
    const qint64 magnitude = units < 0 ? -units : units;
    // Rounds the magnitude, then restores the sign. With step 100: 12345 gives 12300, 12350 gives
    // 12400, and -12350 gives -12400.
    const qint64 rounded = (magnitude + step / 2) / step * step;
    return units < 0 ? -rounded : rounded;
}

QString groupDigits(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes before each digit whose remaining count is a multiple of three, so
        // "1234567" becomes "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

std::optional<Money> Money::parse(const QString &input, int maxDecimals)
{
    QString text = input.trimmed();
    bool negative = false;
    // A sign comes first, then a currency mark, then possibly a minus, so "-￥12" and "￥-12" are
    // both negative. A second minus after "-￥" is left in place and fails the digit check.
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1).trimmed();
    }
    if (text.startsWith(QChar(0xFFE5)) || text.startsWith(QChar(0x00A5)))
        text = text.mid(1).trimmed();
    if (!negative && text.startsWith(QLatin1Char('-'))) { // "￥-12" as some sheets write it
        negative = true;
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;

    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // A lone "." is refused. ".5" reads as 0.5 and "12." reads as 12.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // The fraction is capped both by maxDecimals and by the four stored decimals; with maxDecimals
    // 2, "1.234" is refused.
    if (fraction.size() > maxDecimals || fraction.size() > 4)
        return std::nullopt;
    // The range test rejects non-ASCII digits that isDigit accepts.
    for (QChar c : fraction)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;

    // The first group takes one to three characters and each later group exactly three: "1,234"
    // passes, while "1,0,0" and ",123" are refused.
    if (whole.contains(QLatin1Char(','))) {
        const QStringList groups = whole.split(QLatin1Char(','));
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return std::nullopt;
        for (int i = 1; i < groups.size(); ++i)
            if (groups.at(i).size() != 3)
                return std::nullopt;
        whole = groups.join(QString());
    }
    // whole may be empty here, as in ".5", and then counts as zero yuan.
    for (QChar c : whole)
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;

    // Leading zeros do not count towards the size limit. Fourteen digits hold every whole
    // part up to kMaxUnits, and their ten-thousandths stay far inside 64 bits.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.size() > 14)
        return std::nullopt;

    const qint64 yuan = whole.isEmpty() ? 0 : whole.toLongLong();
    qint64 frac = 0;
    // The fraction is padded to four digits: "12.5" gives yuan 12 and frac 5000, so units are
    // 125000.
    for (int i = 0; i < 4; ++i)
        frac = frac * 10 + (i < fraction.size() ? fraction.at(i).digitValue() : 0);
    const qint64 units = yuan * kScale + frac;
    // Fourteen digits can still exceed kMaxUnits / kScale, so the range check remains needed.
    if (!inRange(units))
        return std::nullopt;
    return Money(negative ? -units : units);
}

// Strips the same prefixes as parse, but removes commas without checking their grouping and
// accepts any fraction length. It answers true only when the whole part has more than 14 digits or
// exceeds kMaxUnits / kScale; "100,000,000,000,000" (15 digits) is true.
bool Money::isOutOfRangeText(const QString &input)
{
    QString text = input.trimmed();
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        text = text.mid(1).trimmed();
    if (text.startsWith(QChar(0xFFE5)) || text.startsWith(QChar(0x00A5)))
        text = text.mid(1).trimmed();
    if (text.startsWith(QLatin1Char('-')))
        text = text.mid(1);
    text.remove(QLatin1Char(','));
    static const QRegularExpression form(QStringLiteral("^([0-9]+)(\\.[0-9]*)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    QString whole = m.captured(1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    return whole.size() > 14 || whole.toLongLong() > kMaxUnits / kScale;
}

std::optional<Money> Money::fromSpreadsheetNumber(double value)
{
    // Refusing large or non-finite values first also keeps the fixed-point text short.
    if (!std::isfinite(value) || std::fabs(value) * kScale > double(kMaxUnits))
        return std::nullopt;
    // The shortest fixed-point text that reads back as the same double is what the sheet
    // showed; round that text, not the binary value, half away from zero at four decimals.
    char buffer[400];
    // to_chars without a precision gives the shortest text that reads back as the same double. For
    // 1.00005 that is "1.00005": the first four decimals give 10000, and the fifth digit, 5, adds
    // one to make 10001.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    const QString text = QString::fromLatin1(buffer, int(end - buffer));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    qint64 units = whole.toLongLong() * kScale;
    for (int i = 0; i < 4; ++i)
        units += (i < fraction.size() ? fraction.at(i).digitValue() : 0) * qint64(std::pow(10, 3 - i));
    // Only the fifth decimal decides the rounding. It is applied to the magnitude with the sign
    // restored afterwards, which makes it half away from zero.
    if (fraction.size() > 4 && fraction.at(4).digitValue() >= 5)
        units += 1;
    if (!inRange(units))
        return std::nullopt;
    return Money(value < 0 ? -units : units);
}

std::optional<Money> Money::fromStored(const QVariant &value)
{
    // A NULL reads as zero, the way a sum over no rows comes back.
    if (value.isNull())
        return Money();
    qint64 units = 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::LongLong:
        units = value.toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Unsigned values above kMaxUnits are refused before the cast, so they cannot wrap to
        // negative.
        if (u > qulonglong(kMaxUnits))
            return std::nullopt;
        units = qint64(u);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // A REAL is rounded to the nearest whole ten-thousandth.
        const double d = std::round(value.toDouble());
        if (!std::isfinite(d) || std::fabs(d) > double(kMaxUnits))
            return std::nullopt;
        units = qint64(d);
        break;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Only integer text is accepted; "12.5" fails toLongLong and gives nothing.
        units = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        // A Money already held in the QVariant passes through, subject to the same range check.
        if (value.metaType() == QMetaType::fromType<Money>())
            units = value.value<Money>().units();
        else
            return std::nullopt;
    }
    if (!inRange(units))
        return std::nullopt;
    return Money(units);
}

QString Money::outOfRangeMessage()
{
    return QStringLiteral("金额超出范围");
}

std::optional<Money> Money::checkedAdd(Money o) const
{
    qint64 out = 0;
    // The builtin catches a 64-bit wrap, and inRange catches results beyond kMaxUnits.
    if (__builtin_add_overflow(m_units, o.m_units, &out) || !inRange(out))
        return std::nullopt;
    return Money(out);
}

std::optional<Money> Money::checkedSub(Money o) const
{
    qint64 out = 0;
    if (__builtin_sub_overflow(m_units, o.m_units, &out) || !inRange(out))
        return std::nullopt;
    return Money(out);
}

MoneySum &MoneySum::operator+=(Money m)
{
    // Once m_value is empty, later steps leave it empty.
    if (m_value)
        m_value = m_value->checkedAdd(m);
    return *this;
}

MoneySum &MoneySum::operator-=(Money m)
{
    if (m_value)
        m_value = m_value->checkedSub(m);
    return *this;
}

MoneySum &MoneySum::operator+=(const std::optional<Money> &m)
{
    // An unreadable stored value spoils the sum in the same way an overflow does.
    if (!m)
        m_value.reset();
    else
        *this += *m;
    return *this;
}

Money Money::roundedToFen() const
{
    return Money(roundUnits(m_units, 100));
}

QString Money::formatFixed(int decimals, bool grouped) const
{
    // Only two decimals round, to whole fen. The four-digit fraction is then cut to `decimals`
    // digits, so four decimals show every stored digit.
    const qint64 step = decimals == 2 ? 100 : 1;
    const qint64 rounded = roundUnits(m_units, step);
    const qint64 magnitude = rounded < 0 ? -rounded : rounded;
    QString whole = QString::number(magnitude / kScale);
    if (grouped)
        whole = groupDigits(whole);
    // Example: 123450 units round to 123500, giving whole part "12", fraction "3500" cut to "35",
    // and the text "12.35".
    QString frac = QStringLiteral("%1").arg(magnitude % kScale, 4, 10, QLatin1Char('0')).left(decimals);
    QString out = whole;
    if (decimals > 0)
        out += QLatin1Char('.') + frac;
    // The sign comes from the rounded value, so -1 unit prints "0.00" with no minus.
    return rounded < 0 ? QLatin1Char('-') + out : out;
}

QString Money::toCurrencyText() const
{
    const QString body = formatFixed(2, true);
    // The minus goes before the currency mark.
    if (body.startsWith(QLatin1Char('-')))
        return QStringLiteral("-￥") + body.mid(1);
    return QStringLiteral("￥") + body;
}

QString Money::toFixed2() const { return formatFixed(2, false); }
QString Money::toGrouped2() const { return formatFixed(2, true); }
QString Money::toFixed4() const { return formatFixed(4, false); }

QString Money::toPlainText() const
{
    // Zeros are stripped only after a point, so "100.0000" becomes "100", not "1".
    QString text = formatFixed(4, false);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace qv
