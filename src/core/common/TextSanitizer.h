#pragma once

#include <QString>

namespace qv {

// Replaces the characters that mean something to SQL or to the old file formats by their
// full-width look-alikes (' becomes ‘, % becomes ％, ...), and drops * / ^ `. Applied to every
// name, summary and code typed by a user before it is stored, so stored texts stay comparable
// with what a search box sanitises the same way. Never applied to amounts or dates.
QString sanitizeText(const QString &text);

// The same, except that ( ) + - and / pass unchanged: used for operator names and passwords.
QString sanitizePassword(const QString &text);

} // namespace qv
