/*
 * Writes an amount given as decimal text in Chinese financial capitals. The text is first turned
 * into a string of fen digits. Each digit is then walked from the highest position down, adding a
 * digit word, its position unit, and 零, group units (万, 亿…) and 元 as each position requires.
 */
#include "common/Capitals.h"

namespace qv {

namespace {

const char16_t *const kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};

// Unit of the digit at position u, counted from the fen digit (u = 1).
const char16_t *const kUnits[] = {
    u"",   u"分", u"角", u"",   u"拾",     u"佰", u"仟", u"万",     u"拾", u"佰", u"仟",
    u"亿", u"拾", u"佰", u"仟", u"万亿",   u"拾", u"佰", u"仟",     u"亿亿", u"拾", u"佰",
    u"仟", u"万亿亿", u"拾", u"佰", u"仟", u"亿亿亿", u"拾", u"佰", u"仟"};
constexpr int kMaxDigits = 30;

// Group positions are u = 7, 11, 15, 19, 23 and 27, whose units in kUnits are 万, 亿, 万亿 and so on.
bool isGroupPosition(int u) { return u > 4 && (u + 1) % 4 == 0; }

} // namespace

QString amountInCapitals(const QString &amount)
{
    QString text = amount;
    QString sign;
    if (text.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("负");
        text.remove(0, 1);
    }
    if (text.count(QLatin1Char('.')) > 1)
        return QString();
    for (QChar c : text)
        if (c != QLatin1Char('.') && (c.unicode() < '0' || c.unicode() > '9'))
            return QString();

    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QString() : text.mid(point + 1);
    // "1234567.89" gives fen "123456789". "5.5" gives "550". "" or "0" gives "000", which is cut
    // to "0" below.
    QString fen = whole + (decimals + QStringLiteral("00")).left(2);
    while (fen.size() > 1 && fen.startsWith(QLatin1Char('0')))
        fen.remove(0, 1);
    if (fen.isEmpty())
        fen = QStringLiteral("0");
    if (fen.size() > kMaxDigits)
        return QString();

    QString out;
    // groupOpen is true while the current group has had a nonzero digit since the last group unit.
    // An all-zero group therefore writes no unit: 100000000 yuan gives 壹亿元整 with no 万.
    bool groupOpen = true;
    bool zeroPending = false;
    const int length = int(fen.size());
    for (int pos = 0; pos < length; ++pos) {
        const int u = length - pos;
        const int digit = fen.at(pos).unicode() - '0';
        if (digit != 0) {
            if (zeroPending)
                out += QStringLiteral("零");
            out += QString::fromUtf16(kDigits[digit]) + QString::fromUtf16(kUnits[u]);
            zeroPending = false;
            // A nonzero digit at a group position already carries the group unit through kUnits,
            // so the group is closed here.
            groupOpen = !isGroupPosition(u);
        } else {
            zeroPending = true;
            if (isGroupPosition(u) && groupOpen) {
                out += QString::fromUtf16(kUnits[u]);
                groupOpen = false;
                zeroPending = false;
            }
        }
        // 元 is written at the yuan digit even when it is zero. An amount below one yuan never
        // reaches u = 3, so "0.50" gives 伍角 with no 元.
        if (u == 3) {
            out += QStringLiteral("元");
            zeroPending = false;
        }
    }
    // For example, "100000.00" gives fen "10000000" and ends as 壹拾万元整.
    if (length >= 2 && fen.endsWith(QStringLiteral("00")))
        out += QStringLiteral("整");
    // Zero is written as nothing, whatever its sign.
    return out.isEmpty() ? QString() : sign + out;
}

} // namespace qv
