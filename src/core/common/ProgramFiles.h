#pragma once

#include <QString>

namespace qv {

// Where the read-only files that ship with the programs are found (report/, template/,
// skinfiles/, readme.htm): beside the program in a build tree, else in share/quorvane of
// the installation the program belongs to (bin/../share/quorvane, /usr/share/quorvane for
// the package). Nothing here is ever written.
namespace programfiles {

// The version of this release, set once in the top CMakeLists.txt.
QString version();

// The path of a shipped file or folder, given relative to the resource folder: the first of
// the two places that has it. When neither has it, the path beside the program, so that a
// message names a place.
QString path(const QString &relative);
// The same, for a program that lives in programDir.
QString path(const QString &programDir, const QString &relative);

} // namespace programfiles
} // namespace qv
