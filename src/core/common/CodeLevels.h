#pragma once

#include <QString>
#include <array>

namespace qv {

// The account-code level rule of one account set: the segment length of levels 1 to 6
// (default 3-2-2-2-2-2). A code is valid when its length is one of the cumulative
// boundaries; its parent is the code cut at the previous boundary.
class CodeLevels {
public:
    CodeLevels() = default;
    explicit CodeLevels(const std::array<int, 6> &segments) : m_segments(segments) {}

    int segment(int level) const { return m_segments.at(level - 1); }
    // Cumulative length L(level), level 1..6.
    int boundary(int level) const;
    // 1..6 when the code's length is a boundary, else 0.
    int levelOf(const QString &code) const;
    // The code cut at the previous boundary; empty for a level-1 code or an off-boundary length.
    QString parentOf(const QString &code) const;
    // The codes of every ancestor, shortest first.
    QStringList ancestorsOf(const QString &code) const;

private:
    std::array<int, 6> m_segments{3, 2, 2, 2, 2, 2};
};

} // namespace qv
