// Batch scripts: 1,000 `voucher add` lines in one `quorvane-cli batch` run (one login, one
// password check) against the same vouchers added one program run each. Fresh data home per
// run, the real password hash. Target: the batch of 1,000 within 5 s.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Path of quorvane-cli beside this program; main checks that it exists before any run.
QString g_program;
// The 15th of the current month in yyyy-MM-dd, passed as --date to every run and used as the month
// of each generated voucher.
QString g_workDate;

// Runs the program once on the given home and waits up to ten minutes; removing QV_TEST_FAST_HASH
// and QUORVANE_PASSWORD keeps the real password hash and leaves no password in the environment. A
// timeout or nonzero exit prints the child's error output and returns false.
bool run(const QString &home, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_HOME"), home);
    env.remove(QStringLiteral("QV_TEST_FAST_HASH"));
    env.remove(QStringLiteral("QUORVANE_PASSWORD"));
    p.setProcessEnvironment(env);
    p.start(g_program, QStringList{QStringLiteral("--date"), g_workDate} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_batch: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Receipts, payments and transfers in turn, spread over the working month's first 28 days.
QStringList voucherLine(int i)
{
    // left(8) keeps "yyyy-MM-", and i % 28 + 1 gives the day: i 0 gives 01, i 29 gives 02.
    const QString date = g_workDate.left(8) + QStringLiteral("%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
    // Amounts run from 10.50 to 909.50: i 905 gives 15.50.
    const QString amount = QString::number(10 + i % 900) + QStringLiteral(".50");
    // Kinds 1 and 2 carry one line, with the amount in the fourth and the third field; kind 3
    // carries two lines with the amount in opposite fields.
    switch (i % 3) {
    case 0:
        return {"voucher", "add", "--kind", "1", "--date", date, "--line", "401|会费收入 " + QString::number(i) + "|0|" + amount};
    case 1:
        return {"voucher", "add", "--kind", "2", "--date", date, "--line", "40302|活动支出|" + amount + "|0"};
    default:
        return {"voucher", "add", "--kind", "3", "--date", date, "--line", "40302|转出|" + amount + "|",
                "--line", "401|转入||" + amount};
    }
}

// Each word is wrapped in single quotes as it stands; no word that voucherLine makes contains a
// quote.
QString quoted(const QStringList &words)
{
    QStringList out;
    for (const QString &w : words)
        out << QLatin1Char('\'') + w + QLatin1Char('\'');
    return out.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    g_program = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane-cli");
    if (!QFile::exists(g_program)) {
        std::fprintf(stderr, "bench_batch: %s is not built\n", qPrintable(g_program));
        return 1;
    }
    const QDate today = QDate::currentDate();
    g_workDate = QDate(today.year(), today.month(), 15).toString(QStringLiteral("yyyy-MM-dd"));
    bool ok = true;
    qv::bench::Table table({QStringLiteral("case"), QStringLiteral("runs"), QStringLiteral("median ms"),
                            QStringLiteral("target ms")});

    const int lines = 1000;
    const int runs = 3;
    // The homes and scripts are made before the timing: only the batch run is timed.
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    // Each timed run gets its own initialised home, so every batch starts on the same empty set.
    for (int r = 0; r < runs; ++r) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        // run comes first in the && so a failure never skips later steps; ok only records it.
        ok = run(homes.back()->path(), {QStringLiteral("init")}) && ok;
        QFile script(homes.back()->path() + QStringLiteral("/script.txt"));
        // The script is closed when it goes out of scope at the end of each pass, before any
        // timing starts.
        ok = script.open(QIODevice::WriteOnly) && ok;
        for (int i = 0; i < lines; ++i)
            script.write((quoted(voucherLine(i)) + QLatin1Char('\n')).toUtf8());
    }
    int next = 0;
    const double batch = qv::bench::medianMs(runs, [&] {
        // medianMs calls the work exactly runs times, so next walks the homes 0, 1, 2.
        const QString home = homes.at(size_t(next++))->path();
        ok = run(home, {QStringLiteral("batch"), home + QStringLiteral("/script.txt")}) && ok;
    });
    table.add({QStringLiteral("batch of 1,000 voucher add lines"), QString::number(runs),
               QString::number(batch, 'f', 0), QStringLiteral("5000")});

    const int single = 10;
    QTemporaryDir home;
    ok = run(home.path(), {QStringLiteral("init")}) && ok;
    int i = 0;
    // All single runs share one home and i advances, so each run adds the next voucher to a
    // growing set.
    const double one = qv::bench::medianMs(single, [&] { ok = run(home.path(), voucherLine(i++)) && ok; });
    table.add({QStringLiteral("one voucher add per program run"), QString::number(single), QString::number(one, 'f', 0),
               QString()});
    table.print();
    // Any failed run or unopened script makes the exit status 1.
    return ok ? 0 : 1;
}
