#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

struct pg_conn;
struct pg_result;

namespace qv {

class SqlConnection;

namespace server {
struct ResultDeleter {
    void operator()(pg_result *result) const;
};
using Result = std::unique_ptr<pg_result, ResultDeleter>;

// The statement as the server runs it. The program's SQL is written once for both engines;
// what the server spells differently is turned here and nowhere else: '?' parameters become
// $1…$n (when numbered), the connection's scratch schema "work." (and the file engine's
// "temp.") is the session's own temporary schema, a sign before a name goes, group_concat is
// string_agg over texts, LIKE ignores case (ILIKE), a subquery in FROM gets a name, an identity column is an identity, BEGIN IMMEDIATE is BEGIN (the locks
// are taken by the statements), and bracketed names lose their brackets. Quoted texts are
// left as they are.
QString translate(const QString &sql, bool numbered);
// True for a statement that only tunes the file engine (PRAGMA …): the server skips it.
bool isFileEngineOnly(const QString &sql);

// A column of a result row as the file engine's reader gives it: qint64 for integers (and
// for whole numerics, such as sums of amounts), double, QString, QByteArray, or a null
// QString value for NULL.
QVariant columnValue(const pg_result *result, int row, int column);

// After rows were written with their identities given (a copy of books), new rows of the
// table take identities above the highest one there.
void continueIdentity(SqlConnection &db, const QString &table, const QString &column);

// Every program that has a server set open holds its shared in-use mark (a lock of the
// server's, gone with the connection however the program ends); restore and data cleanup
// refuse while another program (another connection) holds it.
void holdInUse(SqlConnection &db);
// Gives up this connection's in-use mark of the set it has open (when it holds one).
void releaseInUse(SqlConnection &db);
bool otherDesksOpen(SqlConnection &db);

// A voucher open in 凭证修改 at one desk is marked by that desk's connection (a lock of the
// server's, beside a row naming the operator) until the desk saves it, leaves it or goes away.
// Marks the voucher for this connection, giving up the connection's earlier mark; when another
// desk has it marked, takes nothing and gives that desk's operator.
QString markVoucher(SqlConnection &db, const QString &operatorName, const QString &date, int serial);
// The operator of another desk that has the voucher marked, or empty.
QString voucherMarkedElsewhere(SqlConnection &db, const QString &date, int serial);
// Gives up this connection's mark.
void releaseVoucherMark(SqlConnection &db);
// What a set needs on its server beyond its tables, made when it is opened: the table of the
// marks (zw_pzsd, not part of the books: it is never copied).
void prepareSet(SqlConnection &db);
} // namespace server

// The statements of one server connection, run straight through libpq on the connection the
// Qt driver opened (so Qt queries and these share one session and one transaction).
// Statements run again and again are prepared once under a name of their own.
class ServerSession {
public:
    explicit ServerSession(pg_conn *connection, QString serverName);
    pg_conn *connection() const { return m_conn; }
    QString serverName() const { return m_serverName; }

    // Runs a statement with its values and gives its result; errors throw DbError. With
    // keep the statement is prepared once per SQL text and kept.
    server::Result run(const QString &sql, const QVariantList &params, bool keep);
    // Runs statements without values, several separated by ';', in one round trip.
    void runPlain(const QString &sql);
    // The rows the last statement of `result` changed.
    static int changedRows(const pg_result *result);
    // Forgets the kept statements (the connection went away or is closing).
    void forgetKept() { m_kept.clear(); }

private:
    [[noreturn]] void fail(const pg_result *result, const QString &sql);
    pg_conn *m_conn;
    QString m_serverName;
    QHash<QString, QByteArray> m_kept; // SQL text → prepared statement's name
    int m_nextName = 0;
};

} // namespace qv
