#pragma once

#include <QString>

namespace qv {

// Operator passwords are kept only as argon2id hashes (libsodium's string form). The text
// hashed is the sanitised password, so what the login sanitises matches what was stored.
class PasswordHash {
public:
    static QString hash(const QString &password);
    // True when the stored hash belongs to the password. A NULL or empty stored value never
    // matches; a stored value that is not a hash (a database written by an old release) is
    // compared as clear text, and the caller should replace it with a hash at once.
    static bool verify(const QString &stored, const QString &password);
    static bool isHash(const QString &stored);
    // Tests use the library's minimum cost; also on when QV_TEST_FAST_HASH is set.
    static void setFastForTests(bool fast);
};

} // namespace qv
