#include "CliRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace qv::test {

CliRun runCli(const QString &home, const QString &workDate, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HOME", home);
    env.insert("QV_TEST_FAST_HASH", "1");
    env.remove("QUORVANE_PASSWORD");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/quorvane-cli", QStringList{"--date", workDate} + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace qv::test
