// Voucher query and review over one busy month: 5,000 vouchers of 4 lines (20,000 lines) in
// the working month, written straight into the books. Times the query grid's rows (default
// filter and a search text), batch review and unreview of the whole list, and renumbering
// the month after deletions and back-dated entries. Optional argument: the number of vouchers.

#include "BenchSupport.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "review/VoucherQuery.h"
#include "session/SessionState.h"
#include "vouchers/Renumbering.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <ctime>
#include <functional>

using namespace qv;

namespace {

constexpr int kLinesPerVoucher = 4;

// Processor time of this process in milliseconds: on a shared machine the wall-clock figure
// also counts the time other programs held the processor.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median wall-clock time and the median processor time of `runs` runs.
std::pair<double, double> timed(int runs, const std::function<void()> &work)
{
    QList<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        work();
        cpu << cpuMs() - c;
        wall << double(t.nsecsElapsed()) / 1e6;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall.at(runs / 2), cpu.at(runs / 2)};
}

// Vouchers spread over the month's days; serials follow entry order, so later serials may
// carry earlier dates (back-dated entries), and every tenth serial is skipped (deletions).
void writeMonth(SqlConnection &db, const QString &month, int vouchers, const QStringList &accounts)
{
    QRandomGenerator random(20140315);
    const int days = dates::fromText(month + QStringLiteral("-01")).daysInMonth();
    Transaction tx(db);
    const QString insert = QStringLiteral(
        "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_jf,k_df,k_dfkm,k_fj,"
        "k_cwfzr,k_zz,k_fh,k_fhf,k_gzfh,k_b,k_byjz,k_rq,k_hl,k_wbjf,k_wbdf) values "
        "(?,?,?,?,?,?,?,?,?,'0',?,?,?,'1','','admin','','2','2','2','2',?,0,0,0)");
    int kindNumbers[4] = {0, 0, 0, 0};
    for (int v = 0; v < vouchers; ++v) {
        const int serial = v + 1 + v / 9;
        const int kind = 1 + v % 3;
        const QString day = QStringLiteral("%1").arg(1 + int(random.bounded(days)), 2, 10, QLatin1Char('0'));
        const QString date = month + QLatin1Char('-') + day;
        ++kindNumbers[kind];
        for (int l = 0; l < kLinesPerVoucher; ++l) {
            const qint64 amount = qint64(random.bounded(1, 10'000'000)) * 100;
            const bool debit = (l % 2 == 0);
            db.execSql(insert, {date.left(4), date.mid(5, 2), day, QString::number(kind), serial, kindNumbers[kind],
                                l + 1, accounts.at(int(random.bounded(int(accounts.size())))),
                                QStringLiteral("第%1张凭证第%2行").arg(v + 1).arg(l + 1), debit ? amount : 0,
                                debit ? 0 : amount, accounts.first(), date});
        }
    }
    tx.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5000;

    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    SqlConnection &db = dm.account();
    const QString month = session.workMonth();

    QStringList accounts;
    QSqlQuery q = db.openSelect(QStringLiteral("select k_kmdh from zw_kmzh where k_nian=? order by k_kmdh"),
                                {session.workYear});
    while (q.next())
        accounts << q.value(0).toString();
    q = QSqlQuery();
    writeMonth(db, month, vouchers, accounts);
    const int lines = vouchers * kLinesPerVoucher;

    const VoucherFilter filter = voucherquery::defaultFilter(session.workDate);
    VoucherFilter search = filter;
    search.text = QStringLiteral("第12");

    bench::Table table({"benchmark", "vouchers", "lines", "median ms", "cpu ms", "target ms"});
    auto row = [&](const QString &name, int rows, std::pair<double, double> ms, const QString &target) {
        table.add({name, QString::number(vouchers), QString::number(rows), QString::number(ms.first, 'f', 1),
                   QString::number(ms.second, 'f', 1), target});
    };

    VoucherQueryResult listed;
    const auto queryMs = timed(5, [&] { listed = voucherquery::query(db, filter); });
    if (listed.rows.size() != lines)
        qFatal("the query listed %d lines, not %d", int(listed.rows.size()), lines);
    row(QStringLiteral("query the month (typed rows, footer sums)"), int(listed.rows.size()), queryMs,
        QStringLiteral("100"));
    int found = 0;
    const auto searchMs = timed(5, [&] { found = int(voucherquery::query(db, search).rows.size()); });
    row(QStringLiteral("query with a search text"), found, searchMs, QString());

    int reviewed = 0;
    const auto reviewMs = timed(1, [&] {
        reviewed = voucherquery::setCheck(db, session.operatorName, listed.rows, true).vouchers;
    });
    if (reviewed != vouchers)
        qFatal("batch review changed %d vouchers, not %d", reviewed, vouchers);
    row(QStringLiteral("batch review of the whole list"), lines, reviewMs, QStringLiteral("1000"));
    const auto nothingMs = timed(1, [&] {
        reviewed = voucherquery::setCheck(db, session.operatorName, listed.rows, true).vouchers;
    });
    if (reviewed != 0)
        qFatal("batch review changed %d vouchers a second time", reviewed);
    row(QStringLiteral("batch review again, nothing left to review"), lines, nothingMs, QString());
    const auto unreviewMs = timed(1, [&] {
        reviewed = voucherquery::setCheck(db, session.operatorName, listed.rows, false).vouchers;
    });
    if (reviewed != vouchers)
        qFatal("batch unreview changed %d vouchers, not %d", reviewed, vouchers);
    row(QStringLiteral("batch unreview of the whole list"), lines, unreviewMs, QStringLiteral("1000"));

    // The first run closes the gaps and sorts the back-dated vouchers; later runs find the
    // month in order and change nothing.
    int changed = -1;
    const auto firstRenumber = timed(1, [&] {
        const RenumberResult r = renumbering::renumberMonth(db, month, session.operatorName);
        if (!r.outcome.ok)
            qFatal("renumbering refused: %s", qPrintable(r.outcome.message));
        changed = r.changed;
    });
    row(QStringLiteral("renumber the month (%1 vouchers get new numbers)").arg(changed), lines, firstRenumber,
        QStringLiteral("1000"));
    const auto againRenumber = timed(3, [&] { renumbering::renumberMonth(db, month, session.operatorName); });
    row(QStringLiteral("renumber the month again (in order already)"), lines, againRenumber, QStringLiteral("1000"));
    table.print();
    return 0;
}
