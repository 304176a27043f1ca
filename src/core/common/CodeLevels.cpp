/*
 * Maps an account code's length onto the set's level rule by adding up segment lengths. With the
 * default 3-2-2 rule, "1010101" is level 3, its parent is "10101", and its ancestors are "101" and
 * "10101".
 */
#include "common/CodeLevels.h"

#include <QStringList>

namespace qv {

int CodeLevels::boundary(int level) const
{
    int total = 0;
    for (int i = 0; i < level && i < 6; ++i)
        total += m_segments[i];
    return total;
}

int CodeLevels::levelOf(const QString &code) const
{
    if (code.isEmpty())
        return 0;
    for (int level = 1; level <= 6; ++level) {
        // A nonpositive segment ends the rule, so lengths past it give level 0.
        if (m_segments[level - 1] <= 0)
            return 0;
        if (boundary(level) == code.size())
            return level;
    }
    return 0;
}

QString CodeLevels::parentOf(const QString &code) const
{
    const int level = levelOf(code);
    if (level <= 1)
        return QString();
    return code.left(boundary(level - 1));
}

QStringList CodeLevels::ancestorsOf(const QString &code) const
{
    QStringList out;
    for (int level = 1; level <= 6; ++level) {
        const int length = boundary(level);
        // Only prefixes shorter than the code are listed, whether or not the code's own length is
        // a boundary.
        if (m_segments[level - 1] <= 0 || length >= code.size())
            break;
        out << code.left(length);
    }
    return out;
}

} // namespace qv
