// The voucher query window over one busy month: 5,000 vouchers of 4 lines (20,000 lines)
// written straight into the books. Times the query into the grid with the window painted
// (the core query, the typed rows, the grid model, the footer sums and one full paint), and
// the parts on their own. Optional argument: the number of vouchers.

#include "BenchSupport.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "review/TF_Pzcx.h"
#include "review/VoucherQuery.h"
#include "session/AppContext.h"
#include "session/SessionState.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableView>
#include <algorithm>
#include <ctime>
#include <functional>

using namespace qv;

namespace {

// Used both to write the month and to check how many lines the window lists.
constexpr int kLinesPerVoucher = 4;

void writeMonth(SqlConnection &db, const QString &month, int vouchers, const QStringList &accounts)
{
    // A fixed seed makes the days, amounts and accounts the same on every run.
    QRandomGenerator random(20140315);
    // The month's day count comes from its first day's date, so random days stay within the month.
    const int days = dates::fromText(month + QStringLiteral("-01")).daysInMonth();
    Transaction tx(db);
    const QString insert = QStringLiteral(
        "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_jf,k_df,k_dfkm,k_fj,"
        "k_cwfzr,k_zz,k_fh,k_fhf,k_gzfh,k_b,k_byjz,k_rq,k_hl,k_wbjf,k_wbdf) values "
        "(?,?,?,?,?,?,?,?,?,'0',?,?,?,'1','','admin','','2','2','2','2',?,0,0,0)");
    // Indexed by kind 1 to 3, with index 0 unused. Each kind counts its own vouchers into k_kjh,
    // while k_lsh counts across the month.
    int kindNumbers[4] = {0, 0, 0, 0};
    for (int v = 0; v < vouchers; ++v) {
        const int kind = 1 + v % 3;
        const QString day = QStringLiteral("%1").arg(1 + int(random.bounded(days)), 2, 10, QLatin1Char('0'));
        const QString date = month + QLatin1Char('-') + day;
        ++kindNumbers[kind];
        for (int l = 0; l < kLinesPerVoucher; ++l) {
            // bounded(1, 10000000) excludes the upper bound, and multiplying by 100 stores amounts
            // as whole multiples of 100 units.
            const qint64 amount = qint64(random.bounded(1, 10'000'000)) * 100;
            const bool debit = (l % 2 == 0);
            // Year and month are cut from the date: "2014-03-05" gives "2014" and "03". The
            // account is drawn at random, and the counter account is always the first in the
            // chart.
            db.execSql(insert, {date.left(4), date.mid(5, 2), day, QString::number(kind), v + 1, kindNumbers[kind],
                                l + 1, accounts.at(int(random.bounded(int(accounts.size())))),
                                QStringLiteral("第%1张凭证第%2行").arg(v + 1).arg(l + 1), debit ? amount : 0,
                                debit ? 0 : amount, accounts.first(), date});
        }
    }
    tx.commit();
}

QString ms(double v) { return QString::number(v, 'f', 1); }

// Processor time of this process in milliseconds: on a shared machine the wall-clock figure
// also counts the time other programs held the processor.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median wall-clock and processor times of `runs` runs.
std::pair<double, double> timed(int runs, const std::function<void()> &work)
{
    // Wall and CPU lists are sorted separately, so with 5 runs each figure is index 2 of its own
    // list and may come from different runs.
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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Non-numeric or small arguments are raised to 1 voucher; the default is 5000.
    const int vouchers = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5000;

    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    SqlConnection &db = dm.account();
    QStringList accounts;
    QSqlQuery q = db.openSelect(QStringLiteral("select k_kmdh from zw_kmzh where k_nian=? order by k_kmdh"),
                                {session.workYear});
    while (q.next())
        accounts << q.value(0).toString();
    // Releases the account-list select before the month is written in a transaction.
    q = QSqlQuery();
    writeMonth(db, session.workMonth(), vouchers, accounts);

    const AppContext ctx(dm, session);
    ui::TF_Pzcx window(ctx);
    window.resize(1100, 620);
    window.show();
    QApplication::processEvents();
    const int lines = vouchers * kLinesPerVoucher;
    // After the first show the grid must already list every written line. Otherwise the timings
    // would not cover the month written here.
    if (window.grid()->rowCount() != lines)
        qFatal("the window listed %d lines, not %d", window.grid()->rowCount(), lines);

    bench::Table table({"benchmark", "vouchers", "lines", "median ms", "cpu ms", "target ms"});
    auto add = [&](const QString &name, std::pair<double, double> value, const QString &target = QString()) {
        table.add({name, QString::number(vouchers), QString::number(lines), ms(value.first), ms(value.second), target});
    };
    // grab() renders the whole window into a pixmap, forcing a full paint after each query.
    add(QStringLiteral("query into the grid, window painted (F2)"), timed(5, [&] {
            window.runQuery();
            window.grab();
        }),
        QStringLiteral("100"));
    add(QStringLiteral("  core query alone (typed rows, sums)"),
        timed(5, [&] { voucherquery::query(db, voucherquery::defaultFilter(session.workDate)); }));
    add(QStringLiteral("  window repainted alone"), timed(5, [&] { window.grab(); }));
    add(QStringLiteral("  query into the grid without painting"), timed(5, [&] { window.runQuery(); }));
    // The rows are copied once, so the last measure times only the grid load.
    const RowTable shown = window.rows();
    add(QStringLiteral("  grid loaded with the rows alone"), timed(5, [&] { window.grid()->setRows(shown); }));
    table.print();
    return 0;
}
