#pragma once

#include <QString>
#include <stdexcept>

namespace qv {

// An error of the database engine (or a file that is not one of our databases), carrying
// the message to show in the "系统提示" box. Thrown by the data layer; windows and the CLI
// catch it at the top of an operation, after the transaction guard has rolled back.
class DbError : public std::runtime_error {
public:
    // What went wrong, as far as the user must act on it: a full disk, a file that cannot be
    // read or written (a failing device, permissions), a file another program holds, a file that
    // really fails the engine's checks. Only the last one calls for a backup.
    enum class Kind { Other, DiskFull, ReadWrite, Busy, Damaged };

    explicit DbError(const QString &message, Kind kind = Kind::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    const QString &message() const { return m_message; }
    Kind kind() const { return m_kind; }

    // The kind of an engine result code (primary or extended).
    static Kind kindOfEngineCode(int code);
    // What the user is told when the engine fails on a whole file (opening it, copying it):
    // the cause named by its kind, the file, and the engine's own words.
    static QString fileFault(Kind kind, const QString &file, const QString &engineText);

    // A statement the engine refused or failed: why, and the statement's start. A full disk,
    // an unreadable file or a busy one is named as such.
    static DbError statementFailed(const QString &why, const QString &sql, int engineCode = 0);

private:
    QString m_message;
    Kind m_kind;
};

} // namespace qv
