#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

namespace qv {

// A hash of a short text quick enough to be taken for every row of a year's list (FNV-1a over
// its UTF-16 units). The library's own hash of a text is keyed against crafted collisions and
// costs several times more; the texts hashed here (account codes, report cell texts) come from
// the books, and a map keyed by them meets at worst a slower lookup.
inline size_t quickHash(QStringView text, size_t seed = 14695981039346656037ull) noexcept
{
    size_t h = seed;
    for (const QChar c : text)
        h = (h ^ c.unicode()) * 1099511628211ull;
    return h;
}

// For std::unordered_map<QString, …, QuickTextHash>.
struct QuickTextHash {
    size_t operator()(const QString &text) const noexcept { return quickHash(text); }
};

} // namespace qv
