// Demo books and the journal export: creating the demo account set in a fresh data home (small,
// then large: 50,000 vouchers with about 200,000 lines, eleven months closed with their five
// statements), and exporting the large year as a plain-text journal. Optional argument: the
// number of vouchers of the large books.

#include "BenchSupport.h"
#include "books/JournalExport.h"
#include "db/DataModule.h"
#include "demo/DemoBooks.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace qv;

namespace {

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Runs `work` once. Wall time comes from the timer's nanoseconds divided by 1e6, and CPU time from
// the difference of two std::clock readings scaled by CLOCKS_PER_SEC into milliseconds.
Timing timeOnce(const std::function<void()> &work)
{
    QElapsedTimer t;
    const std::clock_t c = std::clock();
    t.start();
    work();
    return {double(t.nsecsElapsed()) / 1e6, double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC};
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 1 : 0);
}

// The books take the current calendar year. A refused creation stops the program through qFatal,
// so every caller gets a set that was created successfully.
demobooks::Created create(const QString &home, int vouchers)
{
    demobooks::Options options;
    options.year = QString::number(QDate::currentDate().year());
    options.vouchers = vouchers;
    const demobooks::Created c = demobooks::createDemoSet(home, options);
    if (!c.outcome.ok)
        qFatal("demo refused: %s", qPrintable(c.outcome.message));
    return c;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument reads as 0, and any value is raised to at least 12. For example, "5"
    // gives 12 vouchers and "80000" gives 80000.
    const int large = argc > 1 ? std::max(12, QString::fromLocal8Bit(argv[1]).toInt())
                               : demobooks::voucherCount(demobooks::Size::Large);
    const QString year = QString::number(QDate::currentDate().year());

    bench::Table table({"measure", "wall ms", "cpu ms", "target ms"});
    demobooks::Created small;
    const Timing smallTime =
        timeOnce([&] { small = create(bench::freshHome(), demobooks::voucherCount(demobooks::Size::Small)); });
    table.add({QStringLiteral("demo --size small (%1 vouchers, %2 lines)")
                   .arg(small.contents.vouchers)
                   .arg(small.contents.lines),
               ms(smallTime.wall), ms(smallTime.cpu), ""});

    const QString home = bench::freshHome();
    demobooks::Created big;
    const Timing bigTime = timeOnce([&] { big = create(home, large); });
    table.add({QStringLiteral("demo --size large (%1 vouchers, %2 lines, %3 months closed)")
                   .arg(big.contents.vouchers)
                   .arg(big.contents.lines)
                   .arg(big.contents.closedMonths),
               ms(bigTime.wall), ms(bigTime.cpu), "60000"});

    // Opens the large set's account database by the name its creation reported, in the home the
    // large books were written into.
    DataModule dm(home);
    dm.openAccountDb(big.dbName);
    QTemporaryDir out;
    QList<Timing> runs;
    journalexport::Result result;
    // Three runs write to the same path, and each QFile opened WriteOnly replaces the previous
    // run's journal. `result` keeps the counts of the last run.
    for (int i = 0; i < 3; ++i) {
        QFile file(out.filePath(QStringLiteral("books.journal")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the journal");
        runs << timeOnce([&] { result = journalexport::write(dm.account(), year, {}, QStringLiteral("演示"), file); });
    }
    // After sorting by wall time, index 1 is the median of the three runs. Its CPU figure is that
    // same run's, not a separate CPU median.
    std::sort(runs.begin(), runs.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });
    table.add({QStringLiteral("export journal of the large year (%1 transactions, %2 postings)")
                   .arg(result.transactions)
                   .arg(result.postings),
               ms(runs.at(1).wall), ms(runs.at(1).cpu), "2000"});
    table.print();
    return 0;
}
