#include "db/SqlConnection.h"

#include "db/DbError.h"
#include "db/RowReader.h"
#include "db/Schema.h"
#include "db/ServerSession.h"
#include "db/WalCheckpointer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace qv {

namespace {

[[noreturn]] void throwQueryError(const QSqlError &error, const QString &sql)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    throw DbError::statementFailed(text, sql, error.nativeErrorCode().toInt());
}

[[noreturn]] void throwEngineError(sqlite3 *handle, const QString &sql)
{
    throw DbError::statementFailed(QString::fromUtf8(sqlite3_errmsg(handle)), sql, sqlite3_extended_errcode(handle));
}

// Reads the schema. Another program opening the same file at this moment (recovering its log)
// makes the engine answer "busy" at once, without its busy wait: wait here as a writer would.
int probeSchema(sqlite3 *handle)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int rc = sqlite3_exec(handle, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        if ((rc & 0xff) != SQLITE_BUSY || waited.elapsed() > 5000)
            return rc;
        QThread::msleep(20);
    }
}

// The engine's handle behind the Qt connection.
sqlite3 *driverHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("数据库引擎不是 SQLite。"));
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.constData());
    if (!handle)
        throw DbError(QStringLiteral("数据库没有打开。"));
    return handle;
}

void bindAll(QSqlQuery &query, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, params.at(i));
}

// The connection of this name on the given driver; one made for the other engine goes first.
QSqlDatabase connectionOn(const QString &name, const QString &driver)
{
    if (QSqlDatabase::contains(name)) {
        if (QSqlDatabase::database(name, false).driverName() == driver)
            return QSqlDatabase::database(name, false);
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(driver, name);
}

} // namespace

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

bool SqlConnection::connectionLost() const
{
    return m_lost || (m_server && PQstatus(m_server->connection()) == CONNECTION_BAD);
}

// A server connection that went away is opened again at the next action, outside a
// transaction: the action that found it gone was refused with the reason, and what it was
// writing was rolled back by the server. The reopened connection holds the set's in-use mark
// and its own working tables again.
void SqlConnection::reconnectIfLost()
{
    if (!connectionLost() || m_depth > 0)
        return;
    const ServerLocation location = m_lost ? *m_lost : m_location;
    // A connection opened only to read is opened again only to read: no marks' table, no
    // working tables, every write refused.
    const bool readOnly = m_readOnly;
    try {
        if (readOnly)
            openServerForReading(location);
        else
            openServer(location);
        if (!location.schema.isEmpty()) {
            server::holdInUse(*this);
            if (!readOnly) {
                server::prepareSet(*this);
                schema::createWorkTables(*this);
            }
        }
    } catch (const DbError &) {
        // Still gone: the next action tries again.
        close();
        m_lost = location;
        m_readOnly = readOnly;
        m_filePath = location.text();
        throw;
    }
}

SqlConnection::SqlConnection(QString connectionName) : m_name(std::move(connectionName)) {}

SqlConnection::~SqlConnection()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase SqlConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool SqlConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void SqlConnection::openFile(const QString &filePath, bool mustExist)
{
    close();
    if (mustExist && !QFileInfo::exists(filePath))
        throw DbError(QStringLiteral("找不到数据库文件：%1").arg(QFileInfo(filePath).absoluteFilePath()));

    QSqlDatabase db = connectionOn(m_name, QStringLiteral("QSQLITE"));
    if (!db.isValid())
        throw DbError(QStringLiteral("数据库引擎不可用（缺少 Qt 的 SQLite 驱动）。"));
    db.setDatabaseName(filePath);
    // A second program writing the same books makes this one wait up to five seconds for
    // the write lock instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    const QString shown = QFileInfo(filePath).absoluteFilePath();
    if (!db.open()) {
        const QSqlError error = db.lastError();
        const DbError::Kind kind = DbError::kindOfEngineCode(error.nativeErrorCode().toInt());
        throw DbError(DbError::fileFault(kind, shown, error.databaseText().isEmpty() ? error.text() : error.databaseText()),
                      kind);
    }
    m_filePath = filePath;

    // Touch the file's schema: this is where a file that is not a database shows itself, and
    // where a disk that cannot be read (or is full while the log is recovered) shows itself too.
    sqlite3 *handle = driverHandle(db);
    if (probeSchema(handle) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(handle);
        const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
        db.close();
        m_filePath.clear();
        const DbError::Kind kind = DbError::kindOfEngineCode(code);
        throw DbError(DbError::fileFault(kind, shown, why), kind);
    }
    m_handle = handle;
}

void SqlConnection::openForReading(const QString &filePath)
{
    openFile(filePath, true);
    m_readOnly = true;
    // Opened as the engine's reader only, the books would keep an empty log and its index file
    // beside them after the last program closed them; a connection that may write but is told
    // to refuse every write cleans up after itself as a desk does.
    execSql(QStringLiteral("PRAGMA query_only=1"));
}

void SqlConnection::open(const QString &filePath, bool mustExist)
{
    openFile(filePath, mustExist);
    sqlite3 *handle = m_handle;
    const QString shown = QFileInfo(filePath).absoluteFilePath();
    // The write-ahead log makes a commit one append and one sync; full sync makes every
    // committed voucher survive a power cut. With the log the books are no longer a single
    // file while open: copies go through copyDatabase, never a file copy.
    try {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            try {
                execSql(QStringLiteral("PRAGMA journal_mode=WAL"));
                break;
            } catch (const DbError &e) {
                if (e.kind() != DbError::Kind::Busy || waited.elapsed() > 5000)
                    throw;
                QThread::msleep(20);
            }
        }
        execSql(QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (const DbError &e) {
        const int code = sqlite3_extended_errcode(handle);
        close();
        if (e.kind() == DbError::Kind::Other)
            throw;
        throw DbError(DbError::fileFault(e.kind(), shown, QString::fromUtf8(sqlite3_errstr(code))), e.kind());
    }
    // A cache that holds a large operation's changes (closing a month writes tens of thousands
    // of ledger rows): a smaller one spills them to the file, and every spill syncs the journal.
    execSql(QStringLiteral("PRAGMA cache_size=-65536"));
    // The log is copied back into the file beside the work, not at the end of the commit that
    // made it long (closing a month would wait for its own copy).
    m_checkpointer = std::make_unique<WalCheckpointer>(QFileInfo(filePath).absoluteFilePath());
    sqlite3_wal_hook(m_handle, &SqlConnection::walCommitted, this);
    // This connection's own scratch space: see kWorkSchema.
    execSql(QStringLiteral("attach database ':memory:' as ") + QLatin1String(kWorkSchema));
}

void SqlConnection::openServer(const ServerLocation &location, bool createSchema)
{
    close();
    const QString problem = serverlocation::urlProblem(location.url);
    if (!problem.isEmpty())
        throw DbError(problem);
    if (!location.schema.isEmpty() && !serverlocation::isSetSchema(location.schema))
        throw DbError(QStringLiteral("帐套模式名“%1”无效：应为 zt_ 加数字。").arg(location.schema));
    QSqlDatabase db = connectionOn(m_name, QStringLiteral("QPSQL"));
    if (!db.isValid())
        throw DbError(QStringLiteral("数据库引擎不可用（缺少 Qt 的 PostgreSQL 驱动）。"));
    // libpq reads the URL; its parts go to the driver one by one. The password, if any, comes
    // from libpq's password file or service file.
    char *parseError = nullptr;
    PQconninfoOption *options = PQconninfoParse(location.url.toUtf8().constData(), &parseError);
    if (!options) {
        const QString why = QString::fromUtf8(parseError ? parseError : "").trimmed();
        PQfreemem(parseError);
        throw DbError(QStringLiteral("服务器地址“%1”无效：%2").arg(location.url, why));
    }
    QStringList extra;
    db.setHostName(QString());
    db.setPort(-1);
    db.setUserName(QString());
    db.setDatabaseName(QString());
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray key(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (key == "host")
            db.setHostName(value);
        else if (key == "port")
            db.setPort(value.toInt());
        else if (key == "user")
            db.setUserName(value);
        else if (key == "dbname")
            db.setDatabaseName(value);
        else if (key != "password" && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char(';')) &&
                 !value.contains(QLatin1Char('\'')))
            extra << QString::fromLatin1(key) + QLatin1Char('=') + value;
    }
    PQconninfoFree(options);
    db.setConnectOptions(extra.join(QLatin1Char(';')));
    if (!db.open()) {
        QString why = db.lastError().databaseText().trimmed();
        if (why.isEmpty())
            why = db.lastError().text();
        throw DbError(QStringLiteral("无法连接数据库服务器 %1：%2").arg(location.displayName(), why));
    }
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0) || !*static_cast<PGconn *const *>(v.constData())) {
        db.close();
        throw DbError(QStringLiteral("数据库引擎不是 PostgreSQL。"));
    }
    m_server = std::make_unique<ServerSession>(*static_cast<PGconn *const *>(v.constData()), location.displayName());
    m_location = location;
    m_filePath = location.text();
    try {
        execSql(QStringLiteral("set client_min_messages to warning"));
        if (!location.schema.isEmpty()) {
            const bool exists = schemaExists(location.schema);
            if (!exists && !createSchema)
                throw DbError(QStringLiteral("数据库服务器 %1 上没有帐套 %2。").arg(location.displayName(), location.schema));
            if (!exists)
                useNewSchema(location.schema);
            else
                execSql(QStringLiteral("set search_path to ") + location.schema + QStringLiteral(", pg_temp"));
        }
    } catch (...) {
        close();
        throw;
    }
}

void SqlConnection::openServerForReading(const ServerLocation &location)
{
    if (m_server && m_readOnly && !connectionLost() && m_depth == 0 && !location.schema.isEmpty() &&
        !m_location.schema.isEmpty() && m_location.url == location.url) {
        if (!serverlocation::isSetSchema(location.schema))
            throw DbError(QStringLiteral("帐套模式名“%1”无效：应为 zt_ 加数字。").arg(location.schema));
        if (!schemaExists(location.schema))
            throw DbError(QStringLiteral("数据库服务器 %1 上没有帐套 %2。").arg(location.displayName(), location.schema));
        // The set read before is given up: its in-use mark (if held) goes with it.
        server::releaseInUse(*this);
        // Only a name of the form zt_<digits> reaches the statement's text.
        execSql(QStringLiteral("set search_path to ") + location.schema + QStringLiteral(", pg_temp"));
        m_location.schema = location.schema;
        m_filePath = m_location.text();
        return;
    }
    openServer(location);
    try {
        execSql(QStringLiteral("set default_transaction_read_only to on"));
    } catch (...) {
        close();
        throw;
    }
    m_readOnly = true;
}

bool SqlConnection::schemaExists(const QString &schema)
{
    if (!m_server)
        throw DbError(QStringLiteral("这项操作只能用于服务器上的帐套。"));
    return !lookupValue(QStringLiteral("select nspname from pg_catalog.pg_namespace where nspname=?"), {schema}).isEmpty();
}

void SqlConnection::useNewSchema(const QString &schema)
{
    if (!m_server)
        throw DbError(QStringLiteral("这项操作只能用于服务器上的帐套。"));
    // Only a name of the form zt_<digits> reaches the statement's text.
    if (!serverlocation::isSetSchema(schema))
        throw DbError(QStringLiteral("帐套模式名“%1”无效：应为 zt_ 加数字。").arg(schema));
    execSql(QStringLiteral("create schema ") + schema);
    execSql(QStringLiteral("set search_path to ") + schema + QStringLiteral(", pg_temp"));
    m_location.schema = schema;
    m_filePath = m_location.text();
}

int SqlConnection::walCommitted(void *connection, sqlite3 *handle, const char *database, int pages)
{
    auto *self = static_cast<SqlConnection *>(connection);
    const int added = pages >= self->m_walPages ? pages - self->m_walPages : pages; // a shorter log restarted
    self->m_walPages = pages;
    if (pages < WalCheckpointer::kPages)
        return SQLITE_OK;
    // After a large operation the copy goes to the thread, and the operation is over for the
    // user. Small commits (a voucher) copy the log themselves, as the engine would: a copy that
    // follows every commit keeps the log from growing while vouchers are saved one after another.
    if (added >= WalCheckpointer::kPages / 2 && self->m_checkpointer)
        self->m_checkpointer->request();
    else
        sqlite3_wal_checkpoint_v2(handle, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void SqlConnection::close()
{
    if (m_handle)
        sqlite3_wal_hook(m_handle, nullptr, nullptr);
    m_checkpointer.reset();
    finalizeKept();
    m_handle = nullptr;
    m_server.reset();
    m_location = ServerLocation();
    m_lost.reset();
    m_readOnly = false;
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    m_filePath.clear();
    m_depth = 0;
}

void SqlConnection::setQuerySql(QSqlQuery &query, const QString &sql, const QVariantList &params)
{
    query = QSqlQuery(database());
    query.setForwardOnly(true);
    if (m_server) {
        // The driver reads a forward-only result row by row off the connection, and a statement
        // run while it is read (as callers do: an insert for each row read) would cut it short:
        // the whole result is read at once instead.
        query.setForwardOnly(false);
        // Sums of amounts come back from the server as numerics: read them as whole numbers.
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionInt64);
        if (!query.prepare(server::translate(sql, false)))
            throwQueryError(query.lastError(), sql);
        bindAll(query, params);
        return;
    }
    if (!query.prepare(sql))
        throwQueryError(query.lastError(), sql);
    bindAll(query, params);
}

void SqlConnection::openQuery(QSqlQuery &query, const QString &sql, const QVariantList &params)
{
    reconnectIfLost();
    if (!isOpen())
        throw DbError(QStringLiteral("数据库没有打开。"));
    setQuerySql(query, sql, params);
    if (!query.exec()) {
        if (m_server && PQstatus(m_server->connection()) == CONNECTION_BAD)
            throw DbError(QStringLiteral("与数据库服务器 %1 的连接已断开：%2\n未完成的操作没有写入任何内容。")
                              .arg(m_location.displayName(), query.lastError().databaseText().trimmed()));
        throwQueryError(query.lastError(), sql);
    }
}

sqlite3 *SqlConnection::handle()
{
    if (m_server)
        throw DbError(QStringLiteral("这项操作只能用于本机文件的帐套。"));
    if (!m_handle)
        throw DbError(QStringLiteral("数据库没有打开。"));
    return m_handle;
}

sqlite3_stmt *SqlConnection::keptStatement(const QString &sql)
{
    sqlite3 *h = handle();
    const auto it = m_kept.constFind(sql);
    if (it != m_kept.cend())
        return it.value();
    if (m_kept.size() >= 128) {
        for (auto k = m_kept.begin(); k != m_kept.end();) {
            if (m_lent.contains(k.value())) {
                ++k;
                continue;
            }
            sqlite3_finalize(k.value());
            k = m_kept.erase(k);
        }
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare16_v3(h, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK ||
        !statement) {
        sqlite3_finalize(statement);
        throwEngineError(h, sql);
    }
    m_kept.insert(sql, statement);
    return statement;
}

void SqlConnection::finalizeKept()
{
    m_lent.clear();
    for (sqlite3_stmt *statement : std::as_const(m_kept))
        sqlite3_finalize(statement);
    m_kept.clear();
}

QVariant SqlConnection::runKept(const QString &sql, const QVariantList &params, bool firstValue)
{
    reconnectIfLost();
    if (m_server) {
        if (server::isFileEngineOnly(sql))
            return QVariant();
        if (sql == QLatin1String("BEGIN IMMEDIATE")) {
            // As the file's write lock: one writing operation of a set at a time, taken at
            // the start, so what it read cannot change before it writes.
            // Both in one round trip: a save waits for little else.
            m_server->runPlain(QStringLiteral("BEGIN; select pg_advisory_xact_lock(hashtext(current_schema()))"));
            return QVariant();
        }
        const server::Result result = m_server->run(sql, params, true);
        if (firstValue && PQntuples(result.get()) > 0)
            return server::columnValue(result.get(), 0, 0);
        return QVariant();
    }
    sqlite3_stmt *statement = keptStatement(sql);
    // Reset whatever way the run ends: no read stays open, no value stays bound.
    struct Reset {
        sqlite3_stmt *statement;
        ~Reset()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};
    if (sqlite3_bind_parameter_count(statement) != params.size())
        throw DbError::statementFailed(QStringLiteral("参数个数不符"), sql);
    if (engine::bindValues(statement, params) != SQLITE_OK)
        throwEngineError(m_handle, sql);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            if (firstValue)
                return engine::columnValue(statement, 0);
            continue;
        }
        if (rc == SQLITE_DONE)
            return QVariant();
        throwEngineError(m_handle, sql);
    }
}

void SqlConnection::execSql(const QString &sql, const QVariantList &params)
{
    reconnectIfLost();
    if (m_server) {
        if (!server::isFileEngineOnly(sql)) {
            m_server->run(sql, params, !params.isEmpty());
        }
        return;
    }
    if (params.isEmpty()) {
        // Run once (table definitions, upgrades): prepared, run and dropped.
        sqlite3 *h = handle();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            throwEngineError(h, sql);
        }
        if (!statement)
            return; // only a comment or white space
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            const DbError failure =
                DbError::statementFailed(QString::fromUtf8(sqlite3_errmsg(h)), sql, sqlite3_extended_errcode(h));
            sqlite3_finalize(statement);
            throw failure;
        }
        sqlite3_finalize(statement);
        return;
    }
    runKept(sql, params);
}

void SqlConnection::execFixed(const QString &sql)
{
    runKept(sql, {});
}

int SqlConnection::execCount(const QString &sql, const QVariantList &params)
{
    reconnectIfLost();
    if (m_server) {
        return ServerSession::changedRows(m_server->run(sql, params, true).get());
    }
    runKept(sql, params);
    return sqlite3_changes(m_handle);
}

qint64 SqlConnection::execInsert(const QString &sql, const QVariantList &params)
{
    reconnectIfLost();
    if (m_server) {
        // The new identity comes back with the insert (one round trip, not two).
        const server::Result result = m_server->run(sql + QStringLiteral(" returning lastval()"), params, true);
        const int rows = PQntuples(result.get());
        return rows > 0 ? server::columnValue(result.get(), rows - 1, 0).toLongLong() : 0;
    }
    runKept(sql, params);
    return sqlite3_last_insert_rowid(m_handle);
}

QSqlQuery SqlConnection::openSelect(const QString &sql, const QVariantList &params)
{
    QSqlQuery query;
    openQuery(query, sql, params);
    return query;
}

QVariant SqlConnection::lookupVariant(const QString &sql, const QVariantList &params)
{
    return runKept(sql, params, true);
}

QString SqlConnection::lookupValue(const QString &sql, const QVariantList &params)
{
    const QVariant value = lookupVariant(sql, params);
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

bool SqlConnection::tableExists(const QString &table)
{
    if (m_server)
        return !lookupValue(QStringLiteral("select tablename from pg_catalog.pg_tables "
                                           "where schemaname=current_schema() and tablename=?"),
                            {table})
                    .isEmpty();
    return !lookupValue(QStringLiteral("select name from sqlite_master where type='table' and name=?"),
                        {table}).isEmpty();
}

bool SqlConnection::columnExists(const QString &table, const QString &column)
{
    if (!isPlainIdentifier(table))
        return false;
    if (m_server)
        return !lookupValue(QStringLiteral("select column_name from information_schema.columns where "
                                           "table_schema=current_schema() and table_name=? and lower(column_name)=?"),
                            {table, column.toLower()})
                    .isEmpty();
    QSqlQuery query = openSelect(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')'));
    while (query.next())
        if (query.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void SqlConnection::dropTableIfExists(const QString &table)
{
    if (!isPlainIdentifier(table) || !isOpen())
        return;
    QSqlQuery query(database());
    query.exec(QStringLiteral("drop table if exists ") + table);
}

} // namespace qv
