#include "common/TextSanitizer.h"

#include <algorithm>

namespace qv {

namespace {

struct Replacement {
    char16_t from;
    const char16_t *to; // empty: removed
    bool keptInPasswords;
};

// In the order the replacements are applied.
const Replacement kReplacements[] = {
    {u'\'', u"\u2018", false}, {u'?', u"\uFF1F", false}, {u'.', u"\u3002", false},
    {u'*', u"", false},        {u'%', u"\uFF05", false}, {u'!', u"\uFF01", false},
    {u'$', u"\uFFE5", false},  {u'&', u"\uFF06", false}, {u',', u"\uFF0C", false},
    {u'(', u"\uFF08", true},   {u')', u"\uFF09", true},  {u'+', u"\uFF0B", true},
    {u'-', u"\uFF0D", true},   {u'/', u"", true},        {u'@', u"\uFF20", false},
    {u'^', u"", false},        {u'~', u"\uFF5E", false}, {u'`', u"", false},
    {u'"', u"\u201C", false},
};

QString sanitize(const QString &text, bool forPassword)
{
    // Most texts (codes, Chinese summaries) hold none of the characters: they are given back
    // as they are, without a replacement pass per character.
    auto replaced = [forPassword](QChar c) {
        for (const Replacement &r : kReplacements)
            if (c.unicode() == r.from && !(forPassword && r.keptInPasswords))
                return true;
        return false;
    };
    if (std::none_of(text.cbegin(), text.cend(), replaced))
        return text;
    QString out = text;
    for (const Replacement &r : kReplacements) {
        if (forPassword && r.keptInPasswords)
            continue;
        out.replace(QChar(r.from), QString::fromUtf16(r.to));
    }
    return out;
}

} // namespace

QString sanitizeText(const QString &text) { return sanitize(text, false); }
QString sanitizePassword(const QString &text) { return sanitize(text, true); }

} // namespace qv
