#pragma once

#include "db/ServerLocation.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class ServerSession;
class WalCheckpointer;

// One set of books opened under a connection name of its own — an SQLite database file, or a
// set's schema on a PostgreSQL server — with the SQL operations every part of the program
// uses. The same statements run on both; what the engines spell differently is turned in
// this folder (ServerSession), never in the callers. Values always travel as bound parameters;
// the SQL text itself is built only from constants. Errors of the engine throw DbError.
class SqlConnection {
public:
    explicit SqlConnection(QString connectionName);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // Opens the file (closing whatever was open). With mustExist the file has to be there
    // already; a file that is not an SQLite database is refused with a message naming it.
    void open(const QString &filePath, bool mustExist = true);
    // Opens an existing file only to read it (closing whatever was open): the engine refuses
    // every write (query only), nothing is set up for writing (no log mode, no copier, no
    // scratch schema), and other programs may go on writing it. Refuses as open does.
    void openForReading(const QString &filePath);
    // Opens a set's schema on a server (closing whatever was open), the schema being the
    // connection's first place to look for tables. A server that cannot be reached, a refused
    // role and a missing schema throw DbError with the server's reason, before anything is
    // written. With createSchema a missing schema is made (a new set). A location without a
    // schema opens the server's database itself (listing or making sets).
    void openServer(const ServerLocation &location, bool createSchema = false);
    // Opens a set's schema on a server only to read it: every transaction on the connection is
    // read-only (the server refuses every write), nothing is set up for writing, and a connection
    // that went away is opened again the same way. A connection already open this way on the same
    // server's database is kept and turned to the other set (its name checked against
    // zt_<digits>, a missing set refused as openServer refuses it): reading many sets of one
    // server costs one connection. Refuses as openServer does.
    void openServerForReading(const ServerLocation &location);
    // True while the books are open only to read them (openForReading, openServerForReading).
    bool isReadOnly() const { return m_readOnly; }
    // On a server's database (openServer without a schema): whether a set's schema is there,
    // and making one and looking there first (within the caller's transaction, so a failed
    // build leaves no schema). Names are checked against zt_<digits>; throw DbError.
    bool schemaExists(const QString &schema);
    void useNewSchema(const QString &schema);
    void close();
    bool isOpen() const;
    // True while a server set is open (false for a file, or when nothing is open).
    bool isServer() const { return m_server != nullptr || m_lost.has_value(); }
    ServerLocation serverLocation() const { return m_location; }
    // True when a server set's connection has gone away (the server restarted, the network
    // failed, the server ended the session); never for a file. The next statement run outside a
    // transaction opens it again, with the set's in-use mark and empty working tables;
    // reconnectIfLost does so at once and throws DbError when the server cannot be reached.
    bool connectionLost() const;
    void reconnectIfLost();
    // The file, or for a server set its "URL#schema".
    QString filePath() const { return m_filePath; }
    QSqlDatabase database() const;

    // Runs a statement that returns no rows.
    void execSql(const QString &sql, const QVariantList &params = {});
    // Runs a statement without parameters that is run again and again (transaction control,
    // pragmas), keeping its prepared form.
    void execFixed(const QString &sql);
    // Runs a statement that returns no rows and gives the number of rows it changed.
    int execCount(const QString &sql, const QVariantList &params);
    // Runs an insert and gives the identity of the new row.
    qint64 execInsert(const QString &sql, const QVariantList &params);
    // The first field of the first row as text (a NULL renders as empty); empty when no row.
    QString lookupValue(const QString &sql, const QVariantList &params = {});
    // The first field of the first row, or an invalid QVariant when no row.
    QVariant lookupVariant(const QString &sql, const QVariantList &params = {});
    // An executed forward-only query positioned before the first row.
    QSqlQuery openSelect(const QString &sql, const QVariantList &params = {});
    // Prepares the query with the SQL text and binds the parameters; the query stays unexecuted.
    void setQuerySql(QSqlQuery &query, const QString &sql, const QVariantList &params = {});
    // Prepares, binds and executes the query.
    void openQuery(QSqlQuery &query, const QString &sql, const QVariantList &params = {});
    // Drops the table when it exists; never fails. The name must be a plain identifier.
    void dropTableIfExists(const QString &table);
    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);

    // The engine's own handle (online copies, RowReader); throws DbError when not open or
    // when the books are on a server.
    sqlite3 *handle();
    // The server session while a server set is open (RowReader), else null.
    ServerSession *server() { return m_server.get(); }

    // Transaction depth, kept by Transaction.
    int &transactionDepth() { return m_depth; }

    // Every connection has a schema of its own in memory, "work", for rows that are nobody
    // else's and need not last (an entry session's working lines): writing them syncs nothing,
    // locks nothing in the file and is never seen by another connection; they go when the
    // connection closes. Tables there are named with it ("work.zw_pztmp").
    static constexpr const char *kWorkSchema = "work";

private:
    friend class RowReader;
    // Opens the file to its first read of the schema: what open and openForReading share.
    void openFile(const QString &filePath, bool mustExist);
    // Statements run again and again (writes, lookups, RowReader::KeepPrepared) run straight on
    // the engine, prepared once per SQL text: a Qt query costs more in binding its values than
    // the engine in the work. Kept until the connection closes (or 128 are kept).
    sqlite3_stmt *keptStatement(const QString &sql);
    // Binds and runs a kept statement to its end, or with firstValue to its first row, whose
    // first field it gives (an invalid QVariant when there is no row).
    QVariant runKept(const QString &sql, const QVariantList &params, bool firstValue = false);
    void finalizeKept();

    QString m_name;
    QString m_filePath;
    int m_depth = 0;
    QHash<QString, sqlite3_stmt *> m_kept;
    QSet<sqlite3_stmt *> m_lent; // kept statements a RowReader is reading: never dropped under it
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    int m_walPages = 0; // log length after the last commit
    static int walCommitted(void *connection, sqlite3 *, const char *, int pages);
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<ServerSession> m_server;
    ServerLocation m_location;
    // The server set whose connection went away and could not be opened again yet.
    std::optional<ServerLocation> m_lost;
    bool m_readOnly = false;
};

// True when the text is a plain SQL identifier (letters, digits, underscore).
bool isPlainIdentifier(const QString &name);

} // namespace qv
