// 汇总报表 of an accounting centre: one month's balance sheet summed over 100 committees' sets.
// Each set has its own operator password hash (argon2id at the program's cost), a year of
// ledgers and its generated March. Target: 100 sets in 2 s. The table also gives the share of
// the password checks, which the consolidation cannot skip: each set is logged in to.

#include "BenchSupport.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "session/PasswordHash.h"
#include "session/SessionState.h"
#include "sets/AccountSets.h"
#include "statements/Consolidation.h"
#include "statements/StatementEngine.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <thread>

using namespace qv;

namespace {

constexpr int kSets = 100;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    SqlConnection &db = dm.account();
    // March closed for every account: a year-to-date row per account.
    db.execSql(QStringLiteral("insert into zw_zz (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) select k_nian,"
                              "k_nian||'-03-31',k_kmdh,'',0,0,100000+length(k_kmdh)*7,'1','4' from zw_kmzh where "
                              "k_nian=? and length(k_kmdh)=3"),
               {session.workYear});
    StatementPeriod period{session.workYear, QStringLiteral("03"), session.codeLevels(), session.unitShortName};
    if (!StatementEngine(db).generate(StatementKind::Balance, period).ok)
        qFatal("generation refused");

    QList<consolidation::Source> sources;
    {
        CatalogScope scope(dm);
        const QString currency = accountsets::list(dm).first().currency;
        for (int i = 1; i <= kSets; ++i) {
            const QString sn = QString::number(200000 + i);
            const QString file = QStringLiteral("cwgl_%1.mdb").arg(sn);
            // Each committee's admin has a hash of its own (its own salt).
            db.execSql(QStringLiteral("update zw_user set u_pwd=? where u_name='admin'"), {PasswordHash::hash(QString())});
            db.execSql(QStringLiteral("vacuum into ?"), {QDir(home).filePath(QStringLiteral("data/") + file)});
            sources << consolidation::Source{file, QStringLiteral("基层工会%1").arg(i), currency};
        }
    }

    int rows = 0;
    const double consolidateMs = bench::medianMs(3, [&] {
        const consolidation::Result r = consolidation::consolidate(home, sources, StatementKind::Balance,
                                                                   period.yearMonth(), QStringLiteral("admin"), QString());
        if (!r.outcome.ok)
            qFatal("%s", qPrintable(r.outcome.message));
        rows = r.rows.size();
    });
    const QString stored = db.lookupValue(QStringLiteral("select u_pwd from zw_user where u_name='admin'"));
    const double verifyMs = bench::medianMs(5, [&] {
        if (!PasswordHash::verify(stored, QString()))
            qFatal("verify failed");
    });

    // The checks run side by side on the cores: their share is a check's time times the rounds.
    const int cores = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    const double checksMs = verifyMs * ((kSets + cores - 1) / cores);
    bench::Table table({"measure", "median ms", "target ms"});
    table.add({QStringLiteral("consolidate %1 balance sheets (%2 rows)").arg(kSets).arg(rows),
               QString::number(consolidateMs, 'f', 0), QStringLiteral("2000")});
    table.add({QStringLiteral("one password check (argon2id)"), QString::number(verifyMs, 'f', 1), QString()});
    table.add({QStringLiteral("share of the %1 checks on %2 cores").arg(kSets).arg(cores),
               QString::number(checksMs, 'f', 0), QString()});
    table.add({QStringLiteral("opening, reading and summing"), QString::number(consolidateMs - checksMs, 'f', 0),
               QStringLiteral("2000")});
    table.print();
    return 0;
}
