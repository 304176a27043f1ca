// Start-up of the desktop program until the login window is ready for input: the program
// runs on the offscreen platform with a fresh data home (first start: the catalog and the
// default account set are created) and with an existing one, and ends itself as soon as
// the password box of the login has the focus. The start-up picture's three one-second
// steps are timed separately (full) and shortened to nothing (work only).
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool runOnce(const QString &program, const QString &home, int stepMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVANE_EXIT_AT_LOGIN"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUORVANE_SPLASH_STEP_MS"), QString::number(stepMs));
    p.setProcessEnvironment(env);
    p.start(program, {});
    if (!p.waitForFinished(60000))
        return false;
    return p.exitCode() == 0 && p.readAllStandardOutput().contains("login-ready");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane");
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "bench_startup: %s is not built\n", qPrintable(program));
        return 1;
    }
    const int runs = 5;
    bool ok = true;
    qv::bench::Table table({QStringLiteral("case"), QStringLiteral("runs"), QStringLiteral("median ms")});

    const double firstStart = qv::bench::medianMs(runs, [&] {
        QTemporaryDir home;
        ok = runOnce(program, home.path(), 0) && ok;
    });
    table.add({QStringLiteral("first start to login (new data home, no splash steps)"), QString::number(runs),
               QString::number(firstStart, 'f', 1)});

    QTemporaryDir home;
    ok = runOnce(program, home.path(), 0) && ok; // creates the books once
    const double again = qv::bench::medianMs(runs, [&] { ok = runOnce(program, home.path(), 0) && ok; });
    table.add({QStringLiteral("start to login (existing books, no splash steps)"), QString::number(runs),
               QString::number(again, 'f', 1)});

    const double full = qv::bench::medianMs(3, [&] { ok = runOnce(program, home.path(), 1000) && ok; });
    table.add({QStringLiteral("start to login as the user sees it (3 x 1 s splash)"), QStringLiteral("3"),
               QString::number(full, 'f', 1)});
    table.print();
    if (!ok) {
        std::fprintf(stderr, "bench_startup: a run did not reach the login\n");
        return 1;
    }
    return 0;
}
