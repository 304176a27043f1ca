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

using namespace qv;

namespace {

constexpr int kLinesPerVoucher = 4;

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

    bench::Table table({"benchmark", "vouchers", "lines", "median ms", "target ms"});
    auto row = [&](const QString &name, int rows, double ms, const QString &target) {
        table.add({name, QString::number(vouchers), QString::number(rows), QString::number(ms, 'f', 1), target});
    };

    VoucherQueryResult listed;
    const double queryMs = bench::medianMs(5, [&] { listed = voucherquery::query(db, filter); });
    if (listed.rows.size() != lines)
        qFatal("the query listed %d lines, not %d", int(listed.rows.size()), lines);
    row(QStringLiteral("query the month (typed rows, footer sums)"), int(listed.rows.size()), queryMs,
        QStringLiteral("100"));
    int found = 0;
    const double searchMs = bench::medianMs(5, [&] { found = int(voucherquery::query(db, search).rows.size()); });
    row(QStringLiteral("query with a search text"), found, searchMs, QString());

    int reviewed = 0;
    const double reviewMs = bench::medianMs(3, [&] {
        reviewed = voucherquery::setCheck(db, session.operatorName, listed.rows, true).vouchers;
        voucherquery::setCheck(db, session.operatorName, listed.rows, false);
    }) / 2;
    if (reviewed != vouchers)
        qFatal("batch review changed %d vouchers, not %d", reviewed, vouchers);
    row(QStringLiteral("batch review (and unreview) of the list"), lines, reviewMs, QStringLiteral("1000"));

    // The first run closes the gaps and sorts the back-dated vouchers; later runs find the
    // month in order and still rewrite every voucher.
    int changed = -1;
    QList<double> runs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const RenumberResult r = renumbering::renumberMonth(db, month);
        runs << double(t.nsecsElapsed()) / 1e6;
        if (!r.outcome.ok)
            qFatal("renumbering refused: %s", qPrintable(r.outcome.message));
        if (changed < 0)
            changed = r.changed;
    }
    row(QStringLiteral("renumber the month (first run, %1 vouchers moved)").arg(changed), lines, runs.first(),
        QStringLiteral("1000"));
    std::sort(runs.begin(), runs.end());
    row(QStringLiteral("renumber the month (median of 3)"), lines, runs.at(1), QStringLiteral("1000"));
    table.print();
    return 0;
}
