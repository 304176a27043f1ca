// Backup and restore of a large union's books: 200,000 voucher lines (50,000 vouchers of four
// lines over the year, with summaries and counter accounts) in the default account set. Times
// the backup of the open books, the check of a backup file, and the whole restore (check, the
// kept copy of the replaced books, the copy, the swap and the reopening). Optional argument:
// the number of voucher lines.

#include "BenchSupport.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/AppContext.h"
#include "session/SessionState.h"
#include "sets/Backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <functional>

using namespace qv;

namespace {

void fillVouchers(SqlConnection &db, int lines, const QString &year)
{
    const QStringList codes = {"101", "102", "401", "402", "501", "502", "503", "201"};
    const QString insert = QStringLiteral(
        "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_jf,k_df,k_wbjf,k_wbdf,"
        "k_hl,k_dfkm,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq,k_fj) values "
        "(?,?,?,?,?,?,?,?,?,'0',?,?,0,0,0,?,'admin','1','2','2','2',?,'2')");
    Transaction tx(db, Transaction::Immediate);
    for (int i = 0; i < lines; ++i) {
        const int voucher = i / 4;
        const int month = 1 + voucher * 12 / (lines / 4 + 1);
        const int day = 1 + voucher % 28;
        const QString date = QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        const qint64 amount = 10000LL * (1 + voucher % 997);
        const bool debit = i % 2 == 0;
        db.execSql(insert, {year, date.mid(5, 2), date.mid(8, 2), QString::number(1 + voucher % 3), voucher + 1,
                            voucher + 1, 1 + i % 4, codes.at(i % codes.size()),
                            QStringLiteral("第%1号凭证 收取会员会费及活动经费").arg(voucher + 1), debit ? amount : 0,
                            debit ? 0 : amount, codes.at((i + 1) % codes.size()), date});
    }
    tx.commit();
}

struct Timing {
    double wallMs;
    double cpuMs;
};

// Medians of the wall time and of the process's processor time over `runs` runs. On a busy
// machine the processor time is the better guide to the wall time on an idle one.
Timing time(int runs, const std::function<void()> &work)
{
    QList<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t start = std::clock();
        timer.start();
        work();
        wall << timer.nsecsElapsed() / 1e6;
        cpu << double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall.at(runs / 2), cpu.at(runs / 2)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    const AppContext ctx(dm, session);
    fillVouchers(dm.account(), lines, session.workYear);

    QTemporaryDir folder;
    QString lastBackup;
    const Timing backupMs = time(5, [&] {
        const backup::BackupResult r = backup::backupOpenSet(ctx, folder.path());
        if (!r.outcome.ok)
            qFatal("backup failed: %s", qPrintable(r.outcome.message));
        lastBackup = r.file;
    });
    const Timing checkMs = time(5, [&] {
        if (!backup::checkBackupFile(lastBackup).ok)
            qFatal("check failed");
    });
    const Timing restoreMs = time(5, [&] {
        const backup::RestoreResult r = backup::restoreOpenSet(ctx, lastBackup);
        if (!r.outcome.ok)
            qFatal("restore failed: %s", qPrintable(r.outcome.message));
        QFile::remove(r.keptFile);
    });

    const double mb = QFileInfo(lastBackup).size() / 1048576.0;
    bench::Table table({"operation", "voucher lines", "file MB", "median ms", "cpu ms", "target ms"});
    const auto add = [&](const char *what, const Timing &t, const char *target) {
        table.add({QString::fromUtf8(what), QString::number(lines), QString::number(mb, 'f', 1),
                   QString::number(t.wallMs, 'f', 0), QString::number(t.cpuMs, 'f', 0), QString::fromUtf8(target)});
    };
    add("backup of the open books", backupMs, "1000");
    add("check of a backup file", checkMs, "-");
    add("restore with its checks", restoreMs, "2000");
    table.print();
    return 0;
}
