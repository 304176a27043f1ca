/*
 * A forward-only row reader over two back ends: a prepared SQLite statement stepped one row at a
 * time, or a whole PostgreSQL result fetched at once and walked by index. The connection's server
 * session decides which one is used; on the server path m_db and m_stmt stay null, and every
 * accessor tests m_result first. Kept statements are borrowed from the connection: while a reader
 * uses one, the statement is listed in the connection's m_lent set, and the destructor resets it
 * and takes it off that set. engine::bindValues and engine::columnValue convert between QVariant
 * and SQLite values, and text() adds a per-column cache of short decoded strings.
 */
#include "db/RowReader.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"


#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>

namespace qv {

namespace {

// Marked noreturn so that next() can end on this call without a return value.
[[noreturn]] void throwEngineError(sqlite3 *db, const QString &sql)
{
    throw DbError::statementFailed(QString::fromUtf8(sqlite3_errmsg(db)), sql);
}

} // namespace

namespace engine {

int bindValues(sqlite3_stmt *statement, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // SQLite parameters are numbered from 1.
        const int at = i + 1;
        int rc = SQLITE_OK;
        const int type = v.metaType().id();
        // A QVariant holding a null QString or null QByteArray is not itself null, so those are
        // tested by type and bound as NULL; an empty but non-null string binds as empty text.
        if (!v.isValid() || v.isNull() ||
            (type == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull()) ||
            (type == QMetaType::QByteArray && static_cast<const QByteArray *>(v.constData())->isNull())) {
            rc = sqlite3_bind_null(statement, at);
        } else {
            switch (type) {
            case QMetaType::Bool:
            case QMetaType::Int:
                rc = sqlite3_bind_int(statement, at, v.toInt());
                break;
            // UInt goes in as 64-bit because values above the int range, such as 4000000000, would
            // wrap in sqlite3_bind_int.
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(statement, at, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(statement, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const auto *bytes = static_cast<const QByteArray *>(v.constData());
                rc = sqlite3_bind_blob64(statement, at, bytes->constData(), sqlite3_uint64(bytes->size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            // Texts go in as UTF-8, the books' own encoding: the engine's own conversion from
            // UTF-16 costs more than the rest of a short insert.
            case QMetaType::QString: {
                // This UTF-8 buffer dies at the end of the case, which is why the text is bound
                // with SQLITE_TRANSIENT.
                const QByteArray text = static_cast<const QString *>(v.constData())->toUtf8();
                rc = sqlite3_bind_text64(statement, at, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            // Every other type, such as dates, is bound as its toString text.
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(statement, at, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            }
        }
        // Binding stops at the first parameter that fails; later parameters stay unbound.
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    // The switch goes by the storage class of this row's value, so one column can come back as
    // different types in different rows.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    // A QVariant of type QString with no value: isNull() is true, but the type still reads as
    // text.
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    // Text: the byte count of the UTF-16 form is halved to get characters, e.g. 10 bytes give 5
    // QChars.
    default:
        return QVariant(QString(static_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                                sqlite3_column_bytes16(statement, column) / int(sizeof(QChar))));
    }
}

} // namespace engine

namespace {
// The connection, opened again first when its server connection went away.
SqlConnection &reconnected(SqlConnection &db)
{
    // The reconnect runs before server() is tested, so the choice of path sees the connection as
    // reopened.
    db.reconnectIfLost();
    return db;
}
} // namespace

// m_db is the SQLite handle only for a file; for a server it stays null.
RowReader::RowReader(SqlConnection &db, const QString &sql, const QVariantList &params)
    : m_db(reconnected(db).server() ? nullptr : db.handle()), m_sql(sql)
{
    if (db.server()) {
        startServerRead(db, params, false);
        return;
    }
    const QByteArray text = sql.toUtf8();
    // A failed prepare can still leave a statement behind, and SQL holding only blanks or comments
    // succeeds with a null statement; both cases are finalized (a no-op on null) and reported as
    // errors.
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwEngineError(m_db, sql);
    }
    bindOrThrow(params);
}

// m_connection is kept so the destructor can return the borrowed statement to the connection.
RowReader::RowReader(SqlConnection &db, const QString &sql, const QVariantList &params, Keep)
    : m_db(reconnected(db).server() ? nullptr : db.handle()), m_kept(true), m_connection(&db), m_sql(sql)
{
    if (db.server()) {
        startServerRead(db, params, true);
        return;
    }
    // Listing the statement in m_lent marks it as used by this reader until the destructor or a
    // failed bind takes it off.
    sqlite3_stmt *statement = db.keptStatement(sql);
    m_stmt = statement;
    db.m_lent.insert(statement);
    try {
        bindOrThrow(params);
    } catch (...) {
        // A failed bind has already cleared the bindings and nulled m_stmt, so the destructor will
        // skip it; it is taken off the lent set here.
        db.m_lent.remove(statement);
        throw;
    }
}

void RowReader::startServerRead(SqlConnection &db, const QVariantList &params, bool keep)
{
    // On a server nothing is kept by the reader; the keep flag goes to the session's run instead.
    m_kept = false;
    m_result = db.server()->run(m_sql, params, keep);
    // m_row starts at -1, so the first next() moves to row 0.
    m_rows = PQntuples(m_result.get());
    m_cache.resize(size_t(PQnfields(m_result.get())));
}

const char *RowReader::bytesOf(int column, int *size) const
{
    // Server values come as text bytes; a NULL gives a null pointer and size 0.
    if (m_result) {
        if (PQgetisnull(m_result.get(), m_row, column)) {
            *size = 0;
            return nullptr;
        }
        *size = PQgetlength(m_result.get(), m_row, column);
        return PQgetvalue(m_result.get(), m_row, column);
    }
    // sqlite3_column_text converts the value to text, giving a null pointer for NULL.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    *size = sqlite3_column_bytes(m_stmt, column);
    return bytes;
}

QVariant RowReader::value(int column) const
{
    if (m_result)
        return server::columnValue(m_result.get(), m_row, column);
    return engine::columnValue(m_stmt, column);
}

void RowReader::bindOrThrow(const QVariantList &params)
{
    // The parameter count is checked before binding, so too few or too many values are refused
    // instead of leaving some parameters unbound.
    if (sqlite3_bind_parameter_count(m_stmt) != params.size() || engine::bindValues(m_stmt, params) != SQLITE_OK) {
        const QString why = sqlite3_bind_parameter_count(m_stmt) != params.size()
                                ? QStringLiteral("参数个数不符")
                                : QString::fromUtf8(sqlite3_errmsg(m_db));
        // A kept statement belongs to the connection, so only its bindings are cleared; a
        // statement of this reader's own is finalized.
        if (m_kept) {
            sqlite3_clear_bindings(m_stmt);
        } else {
            sqlite3_finalize(m_stmt);
        }
        m_stmt = nullptr;
        throw DbError::statementFailed(why, m_sql);
    }
    // The cache gets one entry per result column, and only once binding has succeeded.
    m_cache.resize(size_t(sqlite3_column_count(m_stmt)));
}

RowReader::~RowReader()
{
    // Finalizing a null statement after a failed bind does nothing.
    if (!m_kept) {
        sqlite3_finalize(m_stmt);
    } else if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_connection->m_lent.remove(m_stmt);
    }
}

bool RowReader::next()
{
    // m_row is incremented before the test, so after the last row it stays past the end and each
    // further call returns false.
    if (m_result)
        return ++m_row < m_rows;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any result other than a row or the end is an engine error.
    throwEngineError(m_db, m_sql);
}

bool RowReader::isNull(int column) const
{
    if (m_result)
        return PQgetisnull(m_result.get(), m_row, column);
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 RowReader::integer(int column) const
{
    if (m_result)
        return value(column).toLongLong();
    return sqlite3_column_int64(m_stmt, column);
}

Money RowReader::money(int column) const
{
    if (m_result)
        return Money::fromStored(value(column)).value_or(Money());
    // An INTEGER storage value is read directly as units; one outside Money's range reads as zero,
    // like a value that is no amount.
    if (sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER) {
        const qint64 units = sqlite3_column_int64(m_stmt, column);
        if (Money::inRange(units))
            return Money::fromUnits(units);
        return Money();
    }
    // Text and real storage values go through Money::fromStored, and anything it rejects reads as
    // zero.
    return Money::fromStored(value(column)).value_or(Money());
}

bool RowReader::textIs(int column, const char *ascii) const
{
    int size = 0;
    const char *bytes = bytesOf(column, &size);
    const size_t want = std::strlen(ascii);
    // A NULL never matches, and sizes are compared first, so "AB" does not match "ABC" by prefix.
    return bytes && size_t(size) == want && std::memcmp(bytes, ascii, want) == 0;
}

QString RowReader::text(int column)
{
    int size = 0;
    const char *bytes = bytesOf(column, &size);
    // Both NULL and an empty value give a null QString.
    if (!bytes || size == 0)
        return QString();
    if (size > kShortText || column >= int(m_cache.size()))
        return QString::fromUtf8(bytes, size);
    ColumnCache &cache = m_cache[size_t(column)];
    if (cache.off)
        return QString::fromUtf8(bytes, size);
    // The slot table is made at the column's first short text, so a column never read as text
    // costs nothing.
    if (cache.entries.empty())
        cache.entries.resize(kSlots);
    // The bytes are hashed one at a time, xor then multiply, so the same text always lands in the
    // same slot.
    uint32_t h = 2166136261u;
    for (int i = 0; i < size; ++i)
        h = (h ^ uint8_t(bytes[i])) * 16777619u;
    // The high half is folded into the low bits before masking with kSlots - 1, which picks one of
    // the 64 slots only because kSlots is a power of two.
    Recent &slot = cache.entries[(h ^ (h >> 16)) & (kSlots - 1)];
    ++cache.lookups;
    // An empty slot holds size -1 and can never match, since size is at least 1 here.
    if (slot.size == size && std::memcmp(slot.bytes, bytes, size_t(size)) == 0) {
        ++cache.hits;
        return slot.text;
    }
    // The decision comes at the 64th lookup when it misses: fewer than 32 hits so far switches the
    // column off for the rest of the reader and frees its table.
    if (cache.lookups == 64 && cache.hits < 32) {
        cache.off = true;
        cache.entries = {};
        return QString::fromUtf8(bytes, size);
    }
    // A miss overwrites the slot, replacing whatever text last hashed there.
    slot.size = size;
    std::memcpy(slot.bytes, bytes, size_t(size));
    slot.text = QString::fromUtf8(bytes, size);
    return slot.text;
}

} // namespace qv
