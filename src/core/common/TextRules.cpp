#include "common/TextRules.h"

namespace qv::textrules {

int characterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool isRefusedSymbol(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 33 && u <= 47) || u == u'?' || u == u'@';
}

bool isSingleLine(const QString &text)
{
    // Control characters and the line and paragraph separators would break the rows of lists,
    // printed forms and tab-separated output.
    for (QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

Outcome checkText(const QString &text, const QString &label, int maxLength, unsigned flags)
{
    if (!isSingleLine(text))
        return Outcome::refuse(label + QStringLiteral("不能含有换行或控制字符！"));
    // Half of a surrogate pair (a box that cut a pasted emoji) would be stored as U+FFFD.
    if (!text.isValidUtf16())
        return Outcome::refuse(label + QStringLiteral("含有不完整的字符！"));
    if (characterCount(text) > maxLength)
        return Outcome::refuse(label + QStringLiteral("不能超过%1个字！").arg(maxLength));
    if (flags & RefuseSymbols) {
        for (QChar c : text)
            if (isRefusedSymbol(c))
                return Outcome::refuse(label + QStringLiteral("不能含有字符“%1”！").arg(c));
    }
    return Outcome::success();
}

} // namespace qv::textrules
