#pragma once

#include "common/Outcome.h"

#include <QString>

namespace qv {

// The length and character rules of every text a user types: the one place windows (for their
// box limits) and the command line (for its refusals) take them from. Lengths count characters
// as a person sees them: a character outside the basic plane (an emoji) counts once and is
// never split.
namespace textrules {

constexpr int kAccountCodeLength = 32;
constexpr int kAccountNameLength = 32;
constexpr int kSummaryLength = 64;

// Characters, counting a surrogate pair as one.
int characterCount(const QString &text);

// The characters name, code and password boxes refuse: codes 33 to 47 ("!" to "/"), "?" and "@".
bool isRefusedSymbol(QChar c);

// False when the text holds a line break or another control character.
bool isSingleLine(const QString &text);

enum Flag : unsigned {
    NoFlags = 0,
    RefuseSymbols = 0x1, // also the characters of isRefusedSymbol
};

// Refuses a text with a line break or another control character ("<label>不能含有换行或控制字符！"),
// one holding half a surrogate pair ("<label>含有不完整的字符！"), one longer than maxLength characters ("<label>不能超过<n>个字！"), and with RefuseSymbols one
// holding a refused symbol ("<label>不能含有字符“!”！"). Otherwise ok.
Outcome checkText(const QString &text, const QString &label, int maxLength, unsigned flags = NoFlags);

} // namespace textrules
} // namespace qv
