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
#include <QTemporaryDir>
#include <cstdio>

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
    const double backupMs = bench::medianMs(5, [&] {
        const backup::BackupResult r = backup::backupOpenSet(ctx, folder.path());
        if (!r.outcome.ok)
            qFatal("backup failed: %s", qPrintable(r.outcome.message));
        lastBackup = r.file;
    });
    const double checkMs = bench::medianMs(5, [&] {
        if (!backup::checkBackupFile(lastBackup).ok)
            qFatal("check failed");
    });
    const double restoreMs = bench::medianMs(5, [&] {
        const backup::RestoreResult r = backup::restoreOpenSet(ctx, lastBackup);
        if (!r.outcome.ok)
            qFatal("restore failed: %s", qPrintable(r.outcome.message));
        QFile::remove(r.keptFile);
    });

    const double mb = QFileInfo(lastBackup).size() / 1048576.0;
    bench::Table table({"operation", "voucher lines", "file MB", "median ms", "target ms"});
    table.add({"backup of the open books", QString::number(lines), QString::number(mb, 'f', 1),
               QString::number(backupMs, 'f', 0), "1000"});
    table.add({"check of a backup file", QString::number(lines), QString::number(mb, 'f', 1),
               QString::number(checkMs, 'f', 0), "-"});
    table.add({"restore with its checks", QString::number(lines), QString::number(mb, 'f', 1),
               QString::number(restoreMs, 'f', 0), "2000"});
    table.print();
    return 0;
}
