// The data layer's hot paths: creating a new account set's tables, and taking the next
// voucher serial of a busy month.

#include "BenchSupport.h"
#include "common/Numbering.h"
#include "db/DataModule.h"
#include "db/Schema.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace qv;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::Table table({"benchmark", "runs", "median", "unit"});

    QTemporaryDir dir;
    int fileNo = 0;
    // Each of the five runs opens a new file (set0.mdb to set4.mdb) under its own connection name,
    // so no run reuses a file or connection left by another.
    const double create = bench::medianMs(5, [&] {
        SqlConnection conn(QStringLiteral("create%1").arg(fileNo));
        conn.open(dir.path() + QStringLiteral("/set%1.mdb").arg(fileNo++), false);
        schema::createAllTables(conn, QStringLiteral("2014-01-01"));
    });
    table.add({"createAllTables on a new file", "5", QString::number(create, 'f', 1), "ms"});

    const QString home = bench::freshHome();
    DataModule dm(home);
    dm.openAccountDb(QStringLiteral("cwgl.mdb"));
    SqlConnection &db = dm.account();
    {
        // One transaction wraps all 120,000 inserts, and only the commit makes them permanent.
        Transaction tx(db);
        // 10,000 vouchers of 4 lines in March, plus February and April around them.
        for (int month = 2; month <= 4; ++month) {
            const QString ym = QStringLiteral("2014-%1").arg(month, 2, 10, QLatin1Char('0'));
            for (int v = 1; v <= 10000; ++v) {
                // The day is 1 + v % 28, so v=1 gives "02", v=27 gives "28" and v=28 wraps to
                // "01".
                const QString date = ym + QStringLiteral("-%1").arg(1 + v % 28, 2, 10, QLatin1Char('0'));
                // Four lines per voucher, each debiting 100 to account 101. The kind cycles 1, 2,
                // 3 with v, and k_kjh is v / 3 + 1.
                for (int line = 1; line <= 4; ++line)
                    db.execSql(QStringLiteral("insert into zw_pz (k_rq,k_lsh,k_kjh,k_pzzl,k_hang,k_kmdh,k_jf,k_df) "
                                              "values (?,?,?,?,?,'101',100,0)"),
                               {date, v, v / 3 + 1, QString::number(1 + v % 3), line});
            }
        }
        tx.commit();
    }
    const int lookups = 100000;
    QString last;
    // Nothing is written between lookups, so every call sees the same 10,000 March vouchers.
    // `last` keeps each result so the work is observable.
    const double serials = bench::medianMs(3, [&] {
        for (int i = 0; i < lookups; ++i)
            last = nextVoucherSerial(db, QStringLiteral("2014-03"));
    });
    table.add({"100,000 nextVoucherSerial (10,000 vouchers in the month)", "3", QString::number(serials, 'f', 1),
               "ms"});
    // Milliseconds times 1000 divided by the lookup count gives microseconds per call. For
    // example, 250 ms gives 2.50 us.
    table.add({"  per lookup", "", QString::number(serials * 1000.0 / lookups, 'f', 2), "us"});
    const double kinds = bench::medianMs(3, [&] {
        for (int i = 0; i < lookups; ++i)
            last = nextKindNumber(db, QStringLiteral("2014-03"), QStringLiteral("2"));
    });
    table.add({"100,000 nextKindNumber", "3", QString::number(kinds, 'f', 1), "ms"});
    table.print();
    // An empty last serial makes the exit status 1, so a run whose lookups returned nothing is
    // reported as a failure.
    return last.isEmpty() ? 1 : 0;
}
