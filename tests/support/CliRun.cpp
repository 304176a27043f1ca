/*
 * Starts the command-line program as a child process and captures its exit code and output, and
 * runs single SQL statements straight on a data home's books file for test set-up.
 */
#include "CliRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace qv::test {

CliRun runCli(const QString &home, const QString &workDate, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HOME", home);
    // The test hash switch is set and any inherited password is removed, so the test runner's own
    // environment cannot change how the child logs on.
    env.insert("QV_TEST_FAST_HASH", "1");
    env.remove("QUORVANE_PASSWORD");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/quorvane-cli", QStringList{"--date", workDate} + args);
    // Waits at most one minute; the code and output are read whether or not the child finished in
    // that time.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

bool execOnBooks(const QString &home, const QString &statement)
{
    bool ok = false;
    {
        // A named connection leaves the default connection alone; the inner block destroys `db`
        // before removeDatabase, as Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli_setup");
        db.setDatabaseName(home + "/data/cwgl.mdb");
        ok = db.open() && QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase("cli_setup");
    return ok;
}

} // namespace qv::test
