#pragma once

#include <QDate>
#include <QString>

namespace qv {

// Dates are stored as text "yyyy-MM-dd", years "yyyy", months "MM", year-months "yyyy-MM".
// Every conversion between QDate and the stored text goes through these helpers.
namespace dates {

inline QString toText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
inline QDate fromText(const QString &text) { return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")); }
inline QString yearMonth(const QString &dateText) { return dateText.left(7); }
inline QString year(const QString &dateText) { return dateText.left(4); }
inline QString month(const QString &dateText) { return dateText.mid(5, 2); }
inline QString today() { return toText(QDate::currentDate()); }
// True for a text "yyyy-MM-dd" naming a real day.
inline bool isValidText(const QString &text) { return text.size() == 10 && fromText(text).isValid(); }

} // namespace dates
} // namespace qv
