// Month-end closing and the books on a large union's year: the demo books' trade-union chart
// with sub-accounts, 50,000 reviewed vouchers with about 200,000 lines over the twelve months
// (receipts and payments against cash or bank, balanced transfers). Times closing each month in order, the
// twelve together, re-closing a month, the ledgers and the journal of one account for the year,
// and the new year. Optional argument: the number of vouchers.

#include "BenchSupport.h"
#include "books/Closing.h"
#include "books/Ledgers.h"
#include "common/Money.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "demo/DemoBooks.h"
#include "session/SessionState.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <ctime>
#include <functional>

using namespace qv;

namespace {

// The large union book from the demo generator: its chart with sub-accounts and opening
// balances, and the year's vouchers all reviewed, nothing closed. Returns the voucher lines.
qint64 buildBooks(SqlConnection &db, const QString &year, int vouchers)
{
    demobooks::Options options;
    options.year = year;
    options.vouchers = vouchers;
    options.closeMonths = false;
    return demobooks::fill(db, options).lines;
}

QString ms(double value) { return QString::number(value, 'f', value < 10 ? 1 : 0); }

// Wall-clock and processor time of one piece of work, in milliseconds. The processor time shows
// the work itself when other programs load the machine.
struct Timing {
    double wall = 0;
    double cpu = 0;
    Timing &operator+=(const Timing &o)
    {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

Timing timeOnce(const std::function<void()> &work)
{
    QElapsedTimer t;
    const std::clock_t c = std::clock();
    t.start();
    work();
    return {double(t.nsecsElapsed()) / 1e6, double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC};
}

// The run with the median wall-clock time of several.
Timing timeMedian(int runs, const std::function<void()> &work)
{
    QList<Timing> all;
    for (int i = 0; i < runs; ++i)
        all << timeOnce(work);
    std::sort(all.begin(), all.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });
    return all.at(all.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::max(12, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;

    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    SqlConnection &db = dm.account();
    const QString year = session.workYear;
    const qint64 lines = buildBooks(db, year, vouchers);
    bench::traceSlowStatements(db);
    const int accounts = db.lookupValue(QStringLiteral("select count(*) from zw_kmzh where k_nian=?"), {year}).toInt();
    std::printf("books: %d accounts, %d vouchers, %lld lines in %s\n", accounts, vouchers, lines, qPrintable(year));

    auto period = [&](int month) {
        return BooksPeriod{QStringLiteral("%1-%2-15").arg(year).arg(month, 2, 10, QLatin1Char('0')), year,
                           session.codeLevels(), session.operatorName};
    };
    auto close = [&](int month) {
        const Outcome o = closing::closeMonth(db, period(month));
        if (!o.ok)
            qFatal("closing refused: %s", qPrintable(o.message));
    };

    QList<Timing> monthly;
    Timing twelve;
    for (int m = 1; m <= 12; ++m) {
        monthly << timeOnce([&] { close(m); });
        twelve += monthly.last();
    }
    QList<Timing> sorted = monthly;
    std::sort(sorted.begin(), sorted.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });

    // The floor: the same row writes with nothing computed. Each month's ledger rows are written
    // once more as copies (kind marked, removed afterwards) and its vouchers marked posted again,
    // in one durable transaction a month.
    const QString mxzColumns = QStringLiteral("k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_zpl,k_zph,k_bb,k_hl,k_jf,k_wbjf,"
                                              "k_df,k_wbdf,k_ye,k_wbye,k_dfkm,k_jdfx");
    const QString zzColumns = QStringLiteral("k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_jf,k_df,k_ye,k_jdfx");
    QList<Timing> floors;
    Timing floorYear;
    for (int m = 1; m <= 12; ++m) {
        const QString first = QStringLiteral("%1-%2-01").arg(year).arg(m, 2, 10, QLatin1Char('0'));
        const QString last = closing::lastDayOfMonth(first.left(7));
        floors << timeOnce([&] {
            Transaction tx(db, Transaction::Immediate);
            for (const auto &[table, columns] : {std::pair{QStringLiteral("zw_mxz"), mxzColumns},
                                                std::pair{QStringLiteral("zw_zz"), zzColumns}})
                db.execSql(QStringLiteral("insert into %1 (%2,k_flag) select %2,'f' || k_flag from %1 where "
                                          "k_rq >= ? and k_rq <= ? and k_flag <> '1' order by id")
                               .arg(table, columns),
                           {first, last});
            db.execSql(QStringLiteral("update zw_pz set k_gzfh='1',k_byjz='1' where k_rq >= ? and k_rq <= ?"),
                       {first, last});
            tx.commit();
        });
        floorYear += floors.last();
    }
    for (const char *table : {"zw_mxz", "zw_zz"})
        db.execSql(QStringLiteral("delete from %1 where k_flag like 'f%'").arg(QLatin1String(table)));
    std::sort(floors.begin(), floors.end(), [](const Timing &a, const Timing &b) { return a.cpu < b.cpu; });
    const Timing floorMonth = floors.at(6);
    const Timing reclose = timeMedian(5, [&] {
        closing::reopenMonth(db, period(12));
        close(12);
    });

    // The busiest detail account other than cash and bank, and the cash account.
    const QString busiest = db.lookupValue(QStringLiteral(
        "select k_kmdh from zw_mxz where k_flag='0' and k_kmdh not in ('101','102') group by k_kmdh "
        "order by count(*) desc limit 1"));
    const QString busiestTop = busiest.left(3);
    int rows = 0;
    const Timing detail = timeMedian(7, [&] { rows = int(ledgers::detailLedger(db, {year, {}}, busiest).size()); });
    const int detailRows = rows;
    const Timing general = timeMedian(7, [&] { rows = int(ledgers::generalLedger(db, {year, {}}, busiestTop).size()); });
    const int generalRows = rows;
    const Timing journalYear =
        timeMedian(7, [&] { rows = int(ledgers::journal(db, {year, {}}, QStringLiteral("101")).size()); });
    const int journalRows = rows;
    const Timing journalMonth =
        timeMedian(7, [&] { rows = int(ledgers::journal(db, {year, QStringLiteral("06")}, QStringLiteral("101")).size()); });
    const int journalMonthRows = rows;
    const Timing newYear = timeMedian(3, [&] {
        const Outcome o = closing::generateNewYear(db, period(12), {}, closing::IncomeBalances::Keep);
        if (!o.ok)
            qFatal("new year refused: %s", qPrintable(o.message));
    });

    // Floors are processor times, like the figures to read against the targets on a shared machine.
    bench::Table table({"measure", "wall ms", "cpu ms", "target ms", "floor cpu ms"});
    auto add = [&](const QString &name, const Timing &t, const QString &target, const QString &floor) {
        table.add({name, ms(t.wall), ms(t.cpu), target, floor});
    };
    add(QStringLiteral("close one month (median of the 12, in order)"), sorted.at(6), "150", ms(floorMonth.cpu));
    add(QStringLiteral("close one month (slowest of the 12)"), sorted.last(), "150", ms(floors.last().cpu));
    add(QStringLiteral("close all twelve months"), twelve, "2000", ms(floorYear.cpu));
    add(QStringLiteral("re-close December (take back, close)"), reclose, "", "");
    add(QStringLiteral("detail ledger of %1 for the year (%2 rows)").arg(busiest).arg(detailRows), detail, "50", "");
    add(QStringLiteral("general ledger of %1 for the year (%2 rows)").arg(busiestTop).arg(generalRows), general, "50",
        "");
    add(QStringLiteral("journal of cash for the year (%1 rows)").arg(journalRows), journalYear, "50", "");
    add(QStringLiteral("journal of cash for June (%1 rows)").arg(journalMonthRows), journalMonth, "50", "");
    add(QStringLiteral("new year (%1 accounts)").arg(accounts), newYear, "500", "");
    table.print();
    std::printf("closing by month, wall/cpu ms:");
    for (const Timing &m : monthly)
        std::printf(" %.0f/%.0f", m.wall, m.cpu);
    std::printf("\n");
    return 0;
}
