/*
 * Gives each voucher entry session an identity and a lock file, and clears the working rows left
 * by sessions that have ended. start makes a UUID identity and takes its lock in a per-books
 * folder, then prepares the session column and working tables. clearEndedSessions deletes the
 * operator's rows of every other session whose lock can be taken, in the file's schema and in the
 * connection's work schema, and then removes leftover lock files. end and the destructor release
 * this session's lock; the session's own rows are left to the caller.
 */
#include "vouchers/EntrySession.h"

#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlQuery>
#include <QUuid>

namespace qv {

namespace {

const QString kLockSuffix = QStringLiteral(".lock");

QString lockFolderOf(const SqlConnection &db)
{
    if (db.isServer())
        return QDir::tempPath() + QStringLiteral("/quorvane-entry-") + db.serverLocation().schema;
    const QString path = db.filePath();
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return QDir::tempPath() + QStringLiteral("/quorvane-entry");
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".entry");
}

// An identity is a plain token, so it is safe as a file name.
bool isPlainToken(const QString &id)
{
    // Identities from start are UUIDs without braces (letters, digits, hyphens, 36 characters), so
    // they pass. The empty token of rows from before sessions existed fails, as does any text over
    // 64 characters.
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            return false;
    return true;
}

// Adds k_session to both working tables where it is missing. Rows already there get NULL, which
// the cleanup reads through coalesce as the empty session.
void ensureSessionColumns(SqlConnection &db)
{
    for (const QString &table : {QStringLiteral("zw_pztmp"), QStringLiteral("zw_pzdepttmp")})
        if (!db.columnExists(table, QStringLiteral("k_session")))
            db.execSql(QStringLiteral("alter table ") + table + QStringLiteral(" add column k_session varchar(40) NULL"));
}

} // namespace

QString EntrySession::lockFolder(const SqlConnection &db) { return lockFolderOf(db); }

void EntrySession::clearEndedSessionsIn(SqlConnection &db, const QString &schema) const
{
    const QString lines = schema + QStringLiteral("zw_pztmp");
    const QString departments = schema + QStringLiteral("zw_pzdepttmp");
    QStringList sessions;
    {
        // Every session id the operator has rows under in either table; union drops duplicates, so
        // each session is handled once.
        QSqlQuery q = db.openSelect(QStringLiteral("select distinct coalesce(k_session,'') from ") + lines +
                                        QStringLiteral(" where k_zz=? union select distinct coalesce(k_session,'') "
                                                       "from ") +
                                        departments + QStringLiteral(" where k_zz=?"),
                                    {m_operator, m_operator});
        while (q.next())
            sessions << q.value(0).toString();
    }
    for (const QString &other : std::as_const(sessions)) {
        if (other == m_id)
            continue;
        // Taking the lock over proves the session ended; holding it while the rows go keeps
        // a second cleaner away. A token that is no file name never had a lock.
        std::unique_ptr<QLockFile> lock;
        if (isPlainToken(other)) {
            lock = std::make_unique<QLockFile>(m_lockFolder + QLatin1Char('/') + other + kLockSuffix);
            // With a stale time of 0, the age of a lock never makes it stale; only a holder that
            // has ended lets tryLock take the lock over.
            lock->setStaleLockTime(0);
            // tryLock(0) does not wait: when a live session holds the lock, its rows stay and the
            // next session is checked.
            if (!lock->tryLock(0))
                continue;
        }
        // Both deletes happen in one transaction while the lock is held; the unlock below comes
        // only after the commit.
        Transaction tx(db);
        db.execSql(QStringLiteral("delete from ") + lines + QStringLiteral(" where k_zz=? and coalesce(k_session,'')=?"),
                   {m_operator, other});
        db.execSql(QStringLiteral("delete from ") + departments +
                       QStringLiteral(" where k_zz=? and coalesce(k_session,'')=?"),
                   {m_operator, other});
        tx.commit();
        if (lock)
            lock->unlock(); // removes the file
    }
}

EntrySession::EntrySession() = default;
// Destroying a session releases its lock just as end does.
EntrySession::~EntrySession() { end(); }
EntrySession::EntrySession(EntrySession &&) noexcept = default;

EntrySession &EntrySession::operator=(EntrySession &&other) noexcept
{
    if (this != &other) {
        // The current lock is released before the other session's is taken over, so the replaced
        // session's lock file does not stay behind.
        end();
        m_id = std::move(other.m_id);
        m_operator = std::move(other.m_operator);
        m_lockFolder = std::move(other.m_lockFolder);
        m_lock = std::move(other.m_lock);
    }
    return *this;
}

EntrySession EntrySession::start(SqlConnection &db, const QString &operatorName)
{
    EntrySession s;
    s.m_operator = operatorName;
    // Without braces, the identity is a plain token that isPlainToken accepts, so cleanup can find
    // this lock from the id in k_session.
    s.m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.m_lockFolder = lockFolderOf(db);
    if (!QDir().mkpath(s.m_lockFolder))
        throw DbError(QStringLiteral("无法创建凭证录入的锁文件夹 %1，请检查该文件夹是否可写。").arg(s.m_lockFolder));
    s.m_lock = std::make_unique<QLockFile>(s.m_lockFolder + QLatin1Char('/') + s.m_id + kLockSuffix);
    s.m_lock->setStaleLockTime(0);
    // A failed tryLock is reported as an unwritable folder.
    if (!s.m_lock->tryLock(0))
        throw DbError(QStringLiteral("无法写入凭证录入的锁文件 %1，请检查该文件夹是否可写。").arg(s.m_lockFolder));
    // The database is touched only after the lock is held, so a start that throws changes no
    // table.
    ensureSessionColumns(db);
    schema::createWorkTables(db);
    return s;
}

// After end, isValid is false; a second call finds no lock and an empty id and does nothing more.
void EntrySession::end()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
    m_id.clear();
}

void EntrySession::clearEndedSessions(SqlConnection &db) const
{
    // The file's tables hold what earlier releases left there; the connection's own hold
    // sessions of this connection that ended without clearing.
    const QString work = QLatin1String(SqlConnection::kWorkSchema) + QLatin1Char('.');
    // "main." is the books file; the work schema holds this connection's own tables.
    for (const QString &schema : {QStringLiteral("main."), work})
        clearEndedSessionsIn(db, schema);
    // Locks of ended sessions that left no lines go too.
    const QStringList locks = QDir(m_lockFolder).entryList({QStringLiteral("*") + kLockSuffix}, QDir::Files);
    // The lock files of ended sessions that left no rows are never reached by the row cleanup.
    // Taking and releasing such a lock removes its file, while a live holder's file stays, and
    // this session's own lock is skipped by name.
    for (const QString &name : locks) {
        if (name == m_id + kLockSuffix)
            continue;
        QLockFile lock(m_lockFolder + QLatin1Char('/') + name);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock();
    }
}

} // namespace qv
