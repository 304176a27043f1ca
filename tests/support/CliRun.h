#pragma once

#include <QString>
#include <QStringList>

namespace qv::test {

// What a run of quorvane-cli printed and how it ended.
struct CliRun {
    int code;
    QString out;
    QString err;
};

// Runs the quorvane-cli built beside the test on the data home `home` at the working date,
// with no password in the environment and the fast password hash.
CliRun runCli(const QString &home, const QString &workDate, const QStringList &args);

// Runs one statement on the default account set of the data home, beside the program (a test's
// set-up of rows no command writes). False when the statement fails.
bool execOnBooks(const QString &home, const QString &statement);

} // namespace qv::test
