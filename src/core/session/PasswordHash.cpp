/*
 * Wraps libsodium's argon2id string hashing for operator passwords. A switch lowers the cost for
 * tests, and verify falls back to a plain compare for stored values that are not hashes.
 */
#include "session/PasswordHash.h"

#include "db/DbError.h"

#include <sodium.h>

namespace qv {

namespace {

// Read once during static initialisation; setFastForTests can change it afterwards.
bool g_fast = qEnvironmentVariableIsSet("QV_TEST_FAST_HASH");

void ensureSodium()
{
    // sodium_init runs only on the first call and its result is kept, so a failed start throws on
    // every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("密码模块初始化失败。"));
}

} // namespace

void PasswordHash::setFastForTests(bool fast) { g_fast = fast; }

bool PasswordHash::isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

QString PasswordHash::hash(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Fast mode uses the library's minimum ops and memory limits; normal mode uses the interactive
    // ones.
    const unsigned long long ops = g_fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = g_fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(out, utf8.constData(), size_t(utf8.size()), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DbError(QStringLiteral("计算密码摘要时内存不足。"));
    // The string form is ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &stored, const QString &password)
{
    if (stored.isNull())
        return false;
    if (!isHash(stored))
        return stored == password; // an old release's clear text; the caller rehashes it
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    const QByteArray hashText = stored.toLatin1();
    // Only a zero result from libsodium counts as a match.
    return crypto_pwhash_str_verify(hashText.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

} // namespace qv
