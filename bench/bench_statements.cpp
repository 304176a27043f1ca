// The five statements generated for one month of a large union book: the standard chart with
// the shipped templates, a year of ledgers (a posting row per voucher line in the detail and
// general ledgers, day, month and year-to-date rows for every account). Target: 100 ms each.

#include "BenchSupport.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/SessionState.h"
#include "statements/StatementEngine.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>

using namespace qv;

namespace {

// The row count scales with the chart: every account gets 12 × 400 postings a year.
constexpr int kLinesPerAccountMonth = 400; // about 240,000 ledger postings a year

// Each account of the year gets an opening row, 400 posting rows a month and two month-end rows.
// Three-character codes go to zw_zz, all longer codes to zw_mxz.
void fillLedgers(SqlConnection &db, const QString &year)
{
    QStringList codes;
    QSqlQuery q = db.openSelect(QStringLiteral("select k_kmdh from zw_kmzh where k_nian=? order by k_kmdh"), {year});
    while (q.next())
        codes << q.value(0).toString();
    // %1 takes the table name. The seven bound values are year, date, code, k_jf, k_df, k_ye and
    // k_flag.
    const QString insert = QStringLiteral("insert into %1 (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) "
                                          "values (?,?,?,'',?,?,?,'1',?)");
    // All inserts share one transaction, which commits only after the last account.
    Transaction tx(db);
    for (const QString &code : std::as_const(codes)) {
        const QString table = code.size() == 3 ? QStringLiteral("zw_zz") : QStringLiteral("zw_mxz");
        const QString sql = insert.arg(table);
        qint64 balance = 1'000'000;
        // The opening row is dated 1 January with flag "1" and a balance of 1,000,000.
        db.execSql(sql, {year, year + QStringLiteral("-01-01"), code, 0, 0, balance, QStringLiteral("1")});
        for (int month = 1; month <= 12; ++month) {
            const QString ym = year + QStringLiteral("-%1").arg(month, 2, 10, QLatin1Char('0'));
            qint64 movement = 0;
            for (int line = 0; line < kLinesPerAccountMonth; ++line) {
                const qint64 amount = 10'000 + (line * 7919) % 5'000'000;
                movement += amount;
                const QString day = ym + QStringLiteral("-%1").arg(1 + line % 28, 2, 10, QLatin1Char('0'));
                // Each posting carries the running balance, which includes the amounts already
                // posted that month.
                db.execSql(sql, {year, day, code, amount, 0, balance + movement, QStringLiteral("0")});
            }
            balance += movement;
            const QString last = ym + QStringLiteral("-28");
            // Both month-end rows are dated the 28th. Flag "3" stores the month's movement in the
            // balance column too, and flag "4" stores the closing balance.
            db.execSql(sql, {year, last, code, movement, 0, movement, QStringLiteral("3")});
            db.execSql(sql, {year, last, code, movement, 0, balance, QStringLiteral("4")});
        }
    }
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DataModule dm(bench::freshHome());
    SessionState session;
    bench::loginAdmin(dm, session);
    SqlConnection &db = dm.account();
    fillLedgers(db, session.workYear);
    // The combined count of both ledger tables is shown beside every statement.
    const qint64 ledgerRows =
        db.lookupValue(QStringLiteral("select (select count(*) from zw_zz)+(select count(*) from zw_mxz)"))
            .toLongLong();

    StatementPeriod period;
    period.year = session.workYear;
    // The month is given as two digits.
    period.month = QStringLiteral("06");
    period.levels = session.codeLevels();
    period.unitShortName = session.unitShortName;

    bench::Table table({"statement", "ledger rows", "median ms", "target ms"});
    StatementEngine engine(db);
    for (StatementKind kind : allStatementKinds()) {
        // Each statement kind is timed over seven runs, and any refused generation aborts the
        // whole bench.
        const double ms = bench::medianMs(7, [&] {
            if (!engine.generate(kind, period).ok)
                qFatal("generation refused");
        });
        table.add({statementDescription(kind).title, QString::number(ledgerRows), QString::number(ms, 'f', 2),
                   QStringLiteral("100")});
    }
    // For comparison: the disk's share, one committed row under the same lock.
    const double commitMs = bench::medianMs(7, [&] {
        // One insert committed under an Immediate transaction measures the commit cost alone.
        Transaction tx(db, Transaction::Immediate);
        db.execSql(QStringLiteral("insert into zw_jfsjqkbdata (zc_dw,zc_nianyue) values ('x','x')"));
        tx.commit();
    });
    // The ledger-row and target columns stay empty for this comparison row.
    table.add({QStringLiteral("（一行写入的提交）"), QString(), QString::number(commitMs, 'f', 2), QString()});
    table.print();
    return 0;
}
