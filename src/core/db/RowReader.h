#pragma once

#include "common/Money.h"
#include "db/ServerSession.h"

#include <QString>
#include <QVariantList>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class SqlConnection;

namespace engine {
// Binds the values to the statement's parameters 1..n the way the Qt driver binds them (a
// null text or an invalid value is NULL); returns the engine's code of the first failure.
int bindValues(sqlite3_stmt *statement, const QVariantList &values);
// A column of the current row as the Qt driver gives it: qint64, double, QString, QByteArray,
// or a null QString value for NULL.
QVariant columnValue(sqlite3_stmt *statement, int column);
} // namespace engine

// Reads the rows of a select straight from the engine, for long lists (ledgers, journals, the
// voucher query) where a QVariant per value costs more than the query itself. The SQL text is
// built from constants only; values travel as bound parameters, as everywhere. A text equal
// to one read shortly before in the same column is shared instead of decoded and copied again,
// so the codes, dates and marks repeated down a ledger cost one string each.
//
//     RowReader r(db, "select k_rq,k_jf from zw_mxz where k_kmdh=?", {code});
//     while (r.next()) rows << Row{r.text(0), r.money(1)};
class RowReader {
public:
    RowReader(SqlConnection &db, const QString &sql, const QVariantList &params = {});
    // For a select run again and again (a lookup at every keystroke or save): the statement
    // prepared once is kept by the connection and only reset when the reader goes.
    enum Keep { KeepPrepared };
    RowReader(SqlConnection &db, const QString &sql, const QVariantList &params, Keep);
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Steps to the next row; false after the last. Errors of the engine throw DbError.
    bool next();

    bool isNull(int column) const;
    // The value as the Qt driver gives it (qint64, double, QString, QByteArray; NULL as a null
    // QString value), for code shared with QSqlQuery readers.
    QVariant value(int column) const;
    qint64 integer(int column) const;
    int toInt(int column) const { return int(integer(column)); }
    // An amount as Money::fromStored reads it (INTEGER ten-thousandths, as every amount is
    // kept); a value that is no amount reads as 0, as a ledger shows an empty cell.
    Money money(int column) const;
    // The value as text; NULL reads as an empty text.
    QString text(int column);
    // True when the value is the text (ASCII compared byte for byte), without decoding it.
    bool textIs(int column, const char *ascii) const;

private:
    // Short texts of one column read before, with their bytes, in a small table found by a
    // hash of the bytes: a text seen again (a code, a date, a name) is one comparison away
    // however many others came between.
    static constexpr int kShortText = 24; // longer texts are decoded each time
    struct Recent {
        int size = -1; // -1: empty slot
        char bytes[kShortText];
        QString text;
    };
    static constexpr int kSlots = 64; // a power of two
    struct ColumnCache {
        std::vector<Recent> entries; // kSlots, made at the column's first text
        int lookups = 0;
        int hits = 0;
        bool off = false; // a column of mostly different texts (summaries) is decoded directly
    };

    void bindOrThrow(const QVariantList &params);
    void startServerRead(SqlConnection &db, const QVariantList &params, bool keep);
    // The current row's value as the engine's bytes (null for NULL).
    const char *bytesOf(int column, int *size) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_kept = false;
    SqlConnection *m_connection = nullptr; // the connection keeping the statement
    QString m_sql;
    std::vector<ColumnCache> m_cache;
    // On a server the rows come whole in one result, read one after another.
    server::Result m_result;
    int m_row = -1;
    int m_rows = 0;
};

} // namespace qv
