#pragma once

#include <QString>

namespace qv {

// A LIKE pattern that finds the text anywhere in a column, with %, _ and the escape
// character itself matching only themselves; the SQL names the escape character:
// "k_zy like ? escape '\\'".
QString likeContains(const QString &text);

} // namespace qv
