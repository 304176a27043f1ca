#pragma once

#include "common/Outcome.h"
#include "session/Rights.h"
#include "session/SessionState.h"
#include "sets/AccountSets.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace qv {

class AppContext;
class DataModule;
class EntrySession;
class RowTable;

// Bad usage of the command line: printed with the usage text, exit code 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A refusal of the system (wrong password, no right, a rule of the books): exit code 1.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// What every command shares: the global options, the data home, the logged-in session,
// and the output in tab-separated lines or JSON.
class CliContext {
public:
    CliContext();
    ~CliContext();

    // Takes the global options out of the arguments; what is left is the command and its own.
    // After the command name, --date and --user belong to the command (a voucher's date, the
    // operator a log is listed for).
    QStringList parseGlobalOptions(const QStringList &arguments);
    // The options that are global wherever they stand, and those only before the command name.
    static QStringList alwaysGlobalOptions();
    static QStringList leadingGlobalOptions();

    QString home() const { return m_home; }
    QString setName() const { return m_set; }
    QString user() const { return m_user; }
    QString workDate() const { return m_date; }
    bool json() const { return m_json; }

    // Creates the data home when missing and gives the data module (catalog reachable,
    // no account set opened yet).
    DataModule &dataModule();
    // The sets of the catalog, in catalog order.
    QList<accountsets::AccountSet> catalogSets();
    // The catalog's set named by its file (or server place) or its number; refused by name
    // when there is none.
    accountsets::AccountSet catalogSet(const QString &name);
    // The catalog's sets kept on the server of the URL, in catalog order.
    QList<accountsets::AccountSet> catalogSetsOn(const QString &url);
    // Opens the account set, logs in as --user with $QUORVANE_PASSWORD exactly like the login
    // window, then upgrades the file. Refused: throws Refusal with the login's message, and the
    // file is left as it was.
    DataModule &openBooks();
    // Makes the books a command logs in to another set of the catalog than --set (a command's
    // source set); refused once books are open under another set (a batch).
    void useSet(const QString &dbName);
    SessionState &session() { return m_session; }
    // True once the books are open and the operator logged in.
    bool booksOpen() const { return m_loggedIn; }
    // The voucher entry session of this run, started on first use (opens the books first);
    // every voucher of a batch is entered in it.
    const EntrySession &entrySession();
    // The opened books and their session (opens them first).
    AppContext context();
    // Throws Refusal "您没有权限进行…！" when the operator lacks the function's right.
    void requireRight(Function function);
    // Throws Refusal when the outcome is a refusal; prints a success message if any.
    void check(const Outcome &outcome);

    // Output rows. With --json the rows are printed at the end as an array of objects
    // keyed by the header.
    void setHeader(const QStringList &header);
    void row(const QStringList &fields);
    // The rows of a core query: the header is `fields` (every column when empty), each value
    // printed as plain text (amounts with two decimals, rates with four).
    void rows(const RowTable &table, const QStringList &fields = {});
    void message(const QString &text);
    void flush();
    // Inside a batch: the line number that prefixes every printed line ("12: ..."; with --json
    // each command prints one compact object carrying "line"). 0 outside a batch. Starting a
    // line also forgets the previous command's header.
    void startBatchLine(int line);
    int batchLine() const { return m_batchLine; }
    // An error line on stderr, held like the output while output is held.
    void error(const QString &text);

    // Holding output (a batch): what commands print is kept instead of written, line by line
    // of the script. keepLine() moves the current script line's output to what awaits
    // release; dropLineOutput() forgets what it printed on stdout (its changes were not kept)
    // and keeps its errors; releaseOutput() writes everything kept, in order.
    void holdOutput(bool hold) { m_holding = hold; }
    void keepLine();
    void dropLineOutput();
    void releaseOutput();
    bool hasHeldOutput() const { return !m_pending.isEmpty() || !m_line.isEmpty(); }

private:
    QString m_home;
    QString m_set = QStringLiteral("cwgl.mdb");
    QString m_user = QStringLiteral("admin");
    QString m_date;
    bool m_json = false;
    std::unique_ptr<DataModule> m_dm;
    std::unique_ptr<EntrySession> m_entrySession; // ends before the books close
    SessionState m_session;
    bool m_loggedIn = false;
    QString m_loginRefusal; // a refused login is not tried again by later commands of a batch
    int m_batchLine = 0;
    QStringList m_header;
    QList<QStringList> m_rows;
    QStringList m_messages;
    struct Held {
        bool toStderr;
        QByteArray bytes;
    };
    bool m_holding = false;
    QList<Held> m_line;    // the current script line's output
    QList<Held> m_pending; // kept lines' output not yet released
    void write(bool toStderr, const QString &text);
    void writeLines(const QString &text);
};

// Option helpers for commands: "--name value" pairs and bare flags.
QString takeOption(QStringList &args, const QString &name, const QString &fallback = QString());
QStringList takeRepeatedOption(QStringList &args, const QString &name);
bool takeFlag(QStringList &args, const QString &name);
void requireNoMoreArguments(const QStringList &args);

} // namespace qv
