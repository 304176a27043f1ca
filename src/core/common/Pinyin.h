#pragma once

#include <QString>

namespace qv {

// The mnemonic code of an account name: the upper-case pinyin initial of every first-level
// GB2312 character, ASCII letters upper-cased and digits kept ("1001银行存款" gives 1001YXCK).
// Works on the GB18030 bytes: any byte that is not a letter or digit takes the next byte
// with it as one character, so "ab-12" gives AB2.
QString pinyinInitials(const QString &text);

} // namespace qv
