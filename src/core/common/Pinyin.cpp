/*
 * Builds an initials string from text. ASCII digits are kept, ASCII letters are uppercased, and
 * every other byte starts a two-byte GB18030 code (lead times 256 plus trail) that is looked up in
 * kRanges for its initial. A code that falls in no range adds nothing.
 */
#include "common/Pinyin.h"

#include <QStringEncoder>

namespace qv {

namespace {

struct InitialRange {
    int first;
    int last;
    char initial;
};

// First-level GB2312 characters are ordered by pronunciation; these are the code ranges
// of each initial.
constexpr InitialRange kRanges[] = {
    {45217, 45252, 'A'}, {45253, 45760, 'B'}, {45761, 46317, 'C'}, {46318, 46825, 'D'},
    {46826, 47009, 'E'}, {47010, 47296, 'F'}, {47297, 47613, 'G'}, {47614, 48118, 'H'},
    {48119, 49061, 'J'}, {49062, 49323, 'K'}, {49324, 49895, 'L'}, {49896, 50370, 'M'},
    {50371, 50613, 'N'}, {50614, 50621, 'O'}, {50622, 50905, 'P'}, {50906, 51386, 'Q'},
    {51387, 51445, 'R'}, {51446, 52217, 'S'}, {52218, 52697, 'T'}, {52698, 52979, 'W'},
    {52980, 53640, 'X'}, {53641, 54480, 'Y'}, {54481, 55289, 'Z'},
};

char initialOf(int code)
{
    for (const InitialRange &r : kRanges)
        if (code >= r.first && code <= r.last)
            return r.initial;
    // Zero means no initial; the caller's if skips it.
    return 0;
}

} // namespace

QString pinyinInitials(const QString &text)
{
    QStringEncoder encoder("GB18030");
    // Without a GB18030 encoder, the result is empty.
    if (!encoder.isValid())
        return QString();
    const QByteArray bytes = encoder.encode(text.trimmed());
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        // In GB18030, ASCII digits and letters are single bytes equal to their ASCII codes.
        if (b >= '0' && b <= '9') {
            out += QLatin1Char(char(b));
            ++i;
        } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            out += QChar(QLatin1Char(char(b))).toUpper();
            ++i;
        } else {
            // A lead byte at the very end gets zero as its trail. The loop then steps past both
            // bytes whether or not an initial was found.
            const int second = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes.at(i + 1)) : 0;
            if (const char c = initialOf(b * 256 + second))
                out += QLatin1Char(c);
            i += 2;
        }
    }
    return out;
}

} // namespace qv
