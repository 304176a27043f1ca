// 汇总报表 of an accounting centre: one month's balance sheet summed over 100 committees' sets,
// each a books file the program has opened before (write-ahead log mode), with a year of
// ledgers and its generated March. Target: 100 sets in 2 s. Measured twice:
// - the centre's operator put into every set (one stored hash, as `demo --centre` makes them):
//   the password is checked once;
// - every set's admin with a hash of its own (its own salt): a check for each set, which the
//   consolidation cannot skip, on the machine's cores.
// Beside them: one password check, and opening and reading the 100 sets without the checks,
// opened only to read (as the consolidation does) and opened as a desk opens its books.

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
    QStringList paths;
    {
        CatalogScope scope(dm);
        const QString currency = accountsets::list(dm).first().currency;
        for (int i = 1; i <= kSets; ++i) {
            const QString file = QStringLiteral("cwgl_%1.mdb").arg(200000 + i);
            paths << QDir(home).filePath(QStringLiteral("data/") + file);
            db.execSql(QStringLiteral("vacuum into ?"), {paths.last()});
            sources << consolidation::Source{file, QStringLiteral("基层工会%1").arg(i), currency};
        }
    }
    const QString centreHash = db.lookupValue(QStringLiteral("select u_pwd from zw_user where u_name='admin'"));
    // Each set's admin: the centre's stored hash, or with ownHashes a hash of its own. Opened
    // as a desk opens them, so they are in the write-ahead log mode the program leaves them in.
    auto setHashes = [&](bool ownHashes) {
        for (const QString &path : paths) {
            SqlConnection set(QStringLiteral("committee"));
            set.open(path);
            set.execSql(QStringLiteral("update zw_user set u_pwd=? where u_name='admin'"),
                        {ownHashes ? PasswordHash::hash(QString()) : centreHash});
        }
    };
    int rows = 0;
    auto consolidateAll = [&] {
        const consolidation::Result r = consolidation::consolidate(home, sources, StatementKind::Balance,
                                                                   period.yearMonth(), QStringLiteral("admin"), QString());
        if (!r.outcome.ok)
            qFatal("%s", qPrintable(r.outcome.message));
        rows = r.rows.size();
    };
    setHashes(false);
    const double sharedMs = bench::medianMs(3, consolidateAll);
    auto readAll = [&](bool forReading) {
        return bench::medianMs(3, [&] {
            DataModule reader(home);
            for (const consolidation::Source &s : sources) {
                if (forReading)
                    reader.openAccountDbForReading(s.dbName);
                else
                    reader.openAccountDb(s.dbName);
                if (StatementEngine(reader.account()).monthRows(StatementKind::Balance, period.yearMonth()).isEmpty())
                    qFatal("no rows");
            }
        });
    };
    const double readMs = readAll(true);
    const double deskReadMs = readAll(false);
    setHashes(true);
    const double ownMs = bench::medianMs(3, consolidateAll);
    const QString stored = db.lookupValue(QStringLiteral("select u_pwd from zw_user where u_name='admin'"));
    const double verifyMs = bench::medianMs(5, [&] {
        if (!PasswordHash::verify(stored, QString()))
            qFatal("verify failed");
    });

    const int cores = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    bench::Table table({"measure (median)", "ms", "target ms"});
    table.add({QStringLiteral("consolidate %1 balance sheets (%2 rows), one shared hash").arg(kSets).arg(rows),
               QString::number(sharedMs, 'f', 0), QStringLiteral("2000")});
    table.add({QStringLiteral("consolidate %1 balance sheets, a hash each").arg(kSets), QString::number(ownMs, 'f', 0),
               QStringLiteral("2000")});
    table.add({QStringLiteral("one password check (argon2id)"), QString::number(verifyMs, 'f', 1), QString()});
    table.add({QStringLiteral("%1 checks on %2 cores, at the least").arg(kSets).arg(cores),
               QString::number(verifyMs * ((kSets + cores - 1) / cores), 'f', 0), QString()});
    table.add({QStringLiteral("open %1 sets only to read, read the month").arg(kSets), QString::number(readMs, 'f', 0),
               QString()});
    table.add({QStringLiteral("open %1 sets as a desk does, read the month").arg(kSets),
               QString::number(deskReadMs, 'f', 0), QString()});
    table.print();
    return 0;
}
