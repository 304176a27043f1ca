#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class CliContext;

// One command of quorvane-cli ("init", "accounts list", ...). Command files register
// themselves with a static CliRegistration, so adding a command touches no other file.
struct CliCommand {
    QString name;  // one or two words
    QString usage; // arguments after the name
    QString summary;
    int (*run)(CliContext &context, QStringList args);
    // A command that closes, replaces or copies the account-set file (restore, backup) sets
    // this: a batch then runs it outside the transaction it gives every other line.
    bool handlesTheFile = false;
};

QList<CliCommand> &cliCommands();
// The command named by the first one or two arguments, which are taken off; null when none.
const CliCommand *findCliCommand(QStringList &args);

struct CliRegistration {
    explicit CliRegistration(const CliCommand &command) { cliCommands().append(command); }
};

} // namespace qv
