// Month-end closing and the books on a large union's year: the trade-union chart with sub-
// accounts, 50,000 reviewed vouchers with 200,000 lines over the twelve months (receipts and
// payments against cash or bank, balanced transfers). Times closing each month in order, the
// twelve together, re-closing a month, the ledgers and the journal of one account for the year,
// and the new year. Optional argument: the number of vouchers.

#include "BenchSupport.h"
#include "books/Closing.h"
#include "books/Ledgers.h"
#include "common/Money.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/SessionState.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <ctime>
#include <functional>

using namespace qv;

namespace {

struct Leaf {
    QString code;
    QString accountClass;
    QString side;
};

// Sub-accounts under every level-1 account except cash and bank: six at level 2, and four at
// level 3 under each expenditure sub-account. Returns the detail accounts.
QList<Leaf> addSubAccounts(SqlConnection &db, const QString &year)
{
    struct Top {
        QString code, name, accountClass, side;
        int kind;
    };
    QList<Top> tops;
    QSqlQuery q = db.openSelect(QStringLiteral("select k_kmdh,k_km,k_kmlx,k_jdfx,k_zhzl from zw_kmzh a where "
                                               "k_nian=? and length(k_kmdh)=3 and not exists (select 1 from zw_kmzh b "
                                               "where b.k_nian=a.k_nian and b.k_kmdh like a.k_kmdh || '_%') "
                                               "order by k_kmdh"),
                                {year});
    while (q.next())
        tops << Top{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toInt()};
    const QString insert = QStringLiteral(
        "insert into zw_kmzh (k_bm,k_kmdh,k_km,k_kmlx,k_mjf,k_gbf,k_mx,k_zzdh,k_mxzdh,k_zhzl,k_jdfx,k_jzlx,k_tdxq,"
        "k_bb,k_hl,k_wbjh,k_jh,k_wbjf,k_jf,k_wbdf,k_df,k_wbye,k_ye,k_rb,k_yb,k_pkmdh,k_nian,k_jm,k_kmqc) values "
        "('',?,?,?,?,'2','',?,?,3,?,'1','2','RMB',0,0,0,0,0,0,0,0,0,'2','2',?,?,'',?)");
    QList<Leaf> leaves;
    Transaction tx(db);
    for (const Top &t : tops) {
        if (t.kind == 1 || t.kind == 2) {
            leaves << Leaf{t.code, t.accountClass, t.side};
            continue;
        }
        db.execSql(QStringLiteral("update zw_kmzh set k_mjf='2' where k_nian=? and k_kmdh=?"), {year, t.code});
        const bool expenditure = t.accountClass == QLatin1String("5") && t.side == QLatin1String("1");
        for (int i = 1; i <= 6; ++i) {
            const QString sub = t.code + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            const QString subName = t.name + QStringLiteral("-明细%1").arg(i);
            db.execSql(insert, {sub, QStringLiteral("明细%1").arg(i), t.accountClass, expenditure ? "2" : "1",
                                t.code, sub, t.side, t.code, year, subName});
            if (!expenditure) {
                leaves << Leaf{sub, t.accountClass, t.side};
                continue;
            }
            for (int j = 1; j <= 4; ++j) {
                const QString leaf = sub + QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0'));
                db.execSql(insert, {leaf, QStringLiteral("项目%1").arg(j), t.accountClass, "1", t.code, leaf, t.side,
                                    sub, year, subName + QStringLiteral("-项目%1").arg(j)});
                leaves << Leaf{leaf, t.accountClass, t.side};
            }
        }
    }
    // Opening balances on the balance-sheet leaves, rolled up to their parents.
    QRandomGenerator random(7);
    for (const Leaf &l : leaves)
        if (l.accountClass != QLatin1String("5"))
            db.execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_nian=? and k_kmdh in (?,?,?)"),
                       {qint64(random.bounded(1, 1'000'000)) * 10000, year, l.code, l.code.left(5), l.code.left(3)});
    tx.commit();
    return leaves;
}

// Reviewed vouchers spread evenly over the year's months and days, about four lines each.
qint64 addVouchers(SqlConnection &db, const QString &year, const QList<Leaf> &leaves, int vouchers)
{
    QList<QString> income, expense, any;
    for (const Leaf &l : leaves) {
        if (l.code.startsWith(QLatin1String("101")) || l.code.startsWith(QLatin1String("102")))
            continue;
        any << l.code;
        if (l.side == QLatin1String("2"))
            income << l.code;
        else
            expense << l.code;
    }
    QRandomGenerator random(20140315);
    const QString insert = QStringLiteral(
        "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_tdbz,k_xjllbdh,k_zpl,"
        "k_zph,k_bb,k_hl,k_wbjf,k_jf,k_wbdf,k_df,k_dfkm,k_pzbm,k_fj,k_cwfzr,k_jz,k_cn,k_fh,k_zz,k_fhf,k_gzfh,k_b,"
        "k_byjz,k_rq) values (?,?,?,?,?,?,?,?,?,'0','','','','','',0,0,?,0,?,?,'','1','','','','admin','admin',"
        "'1','2','2','2',?)");
    qint64 lines = 0;
    Transaction tx(db);
    int serialInMonth[13] = {};
    for (int v = 0; v < vouchers; ++v) {
        const int month = 1 + v * 12 / vouchers;
        const int day = 1 + int(random.bounded(28));
        const QString date = QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10,
                                                                                                       QLatin1Char('0'));
        const int kind = 1 + v % 3;
        const int count = 2 + int(random.bounded(5)); // 2 to 6, four on average
        const int serial = ++serialInMonth[month];
        const QString counter = random.bounded(2) ? QStringLiteral("101") : QStringLiteral("102");
        qint64 open = 0;
        for (int i = 0; i < count; ++i) {
            const qint64 amount = qint64(random.bounded(1, 2'000'000)) * 100;
            QString code;
            qint64 debit = 0, credit = 0;
            QString lineCounter = counter;
            if (kind == 1) {
                code = income.at(int(random.bounded(int(income.size()))));
                credit = amount;
            } else if (kind == 2) {
                code = expense.at(int(random.bounded(int(expense.size()))));
                debit = amount;
            } else {
                code = any.at(int(random.bounded(int(any.size()))));
                lineCounter = any.at(0);
                if (i + 1 < count) {
                    debit = amount;
                    open += amount;
                } else {
                    credit = open;
                }
            }
            db.execSql(insert, {year, date.mid(5, 2), date.mid(8, 2), QString::number(kind), serial, serial, i + 1,
                                code, QStringLiteral("第%1张凭证第%2行").arg(v + 1).arg(i + 1), debit, credit,
                                lineCounter, date});
            ++lines;
        }
    }
    tx.commit();
    return lines;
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
    const QList<Leaf> leaves = addSubAccounts(db, year);
    const qint64 lines = addVouchers(db, year, leaves, vouchers);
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
        const Outcome o = closing::generateNewYear(db, period(12));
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
