#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace qv {

class SqlConnection;

// One voucher entry session: an entry window while it is open, or one `voucher add` run.
// The working lines (zw_pztmp) and department amounts (zw_pzdepttmp) it keys are kept in the
// connection's own schema in memory (SqlConnection::kWorkSchema): keying writes nothing to
// the books file and syncs nothing, and a crash takes the lines with it. They carry the
// session's identity in k_session beside the operator in k_zz, and every read, change and
// delete of voucher entry is limited to the session's own rows: two sessions on one
// connection (an entry window beside a modification) never see, clear or save each other's
// lines, nor do sessions of other programs, whose lines are in their own memory.
//
// Earlier releases kept working lines in the books file. How a session that ended without
// clearing its lines (a crash, a kill) is told from one still at work: a session holds a
// lock file, named by its identity, in the folder "<books file>.entry" beside the books, for
// as long as it lives. The lock records the process and the computer; a lock whose process
// has ended can be taken over, one held by a running process cannot. When an operator starts
// a session, the lines of the operator's sessions whose lock can be taken (or that have none,
// as lines from before sessions existed) are cleared, in the file and in the connection's
// own tables; the lines of live sessions stay, also those of a session of an earlier release
// on another computer, which cannot be checked from here.
class EntrySession {
public:
    EntrySession();
    ~EntrySession();
    EntrySession(EntrySession &&) noexcept;
    EntrySession &operator=(EntrySession &&) noexcept;
    EntrySession(const EntrySession &) = delete;
    EntrySession &operator=(const EntrySession &) = delete;

    // Starts a session of the operator on the books open on `db`: a new identity and its
    // lock. Makes the connection's working tables when they are not there yet, and adds the
    // session column to the file's working tables of books made before it existed.
    // Throws DbError when the lock cannot be written (a read-only data folder).
    static EntrySession start(SqlConnection &db, const QString &operatorName);

    // The folder of the session locks of the books open on `db`: "<books file>.entry"; for a
    // server set, whose working lines are the connection's own and never another desk's, a
    // folder of this computer's temporary folder named after the set's schema.
    static QString lockFolder(const SqlConnection &db);

    bool isValid() const { return !m_id.isEmpty(); }
    const QString &id() const { return m_id; }
    const QString &operatorName() const { return m_operator; }

    // Deletes the working lines and department amounts of the operator's sessions that have
    // ended (see above), never those of this session or of a live one.
    void clearEndedSessions(SqlConnection &db) const;

    // Ends the session: its lock goes. Its lines are cleared by the caller (clearWork).
    void end();

private:
    // schema: "main." (the file) or the connection's own, with its dot.
    void clearEndedSessionsIn(SqlConnection &db, const QString &schema) const;

    QString m_id;
    QString m_operator;
    QString m_lockFolder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace qv
