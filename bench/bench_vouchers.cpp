// Voucher entry and saving through the core, as the entry window drives it: 10,000 vouchers
// of 2 to 10 lines (all three kinds) keyed line by line and saved, each save numbering the
// voucher in its month and writing its rows in one durable transaction. The first row is the
// floor of this disk — one durable commit of a voucher's rows — to read the others against.
// Optional argument: the number of vouchers.

#include "BenchSupport.h"
#include "common/Money.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <ctime>
#include <optional>

using namespace qv;

namespace {

// Processor time of this process in milliseconds: on a machine shared with other programs
// the wall-clock time also counts the time they held the processor.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;

    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    const QString workDate = session.workDate;
    SqlConnection &db = dm.account();

    // Detail accounts of the standard chart to draw lines from.
    QStringList detail;
    QSqlQuery q = db.openSelect(QStringLiteral("select a.k_kmdh from zw_kmzh a where a.k_nian=? and not exists "
                                               "(select 1 from zw_kmzh b where b.k_nian=a.k_nian and "
                                               "b.k_kmdh like a.k_kmdh || '_%') order by a.k_kmdh"),
                                {session.workYear});
    while (q.next())
        detail << q.value(0).toString();
    if (detail.isEmpty())
        qFatal("the standard chart has no detail accounts");

    const EntrySession entrySession = EntrySession::start(db, session.operatorName);
    VoucherEntry entry(db, session, entrySession);
    if (!entry.initValue().ok)
        qFatal("no cash account in the standard chart");
    QRandomGenerator random(20140315);
    const QString bank = entry.tabDefaults(VoucherKind::Receipt, workDate).headerAccount;
    struct Pass {
        double keyMs = 0, saveMs = 0, totalMs = 0;
        double keyCpu = 0, saveCpu = 0, totalCpu = 0;
        qint64 lines = 0;
    };
    // batch: the voucher's lines keyed in one KeyingBatch, as the command line keys them;
    // otherwise every cell is posted on its own, as the window posts it. Either way working
    // lines are written to the connection's memory and the save is the one durable commit.
    auto pass = [&](bool batch) {
        Pass p;
        QElapsedTimer all;
        all.start();
        const double allCpu = cpuMs();
        for (int v = 0; v < vouchers; ++v) {
            const VoucherKind kind = VoucherKind(1 + v % 3);
            const int count = 2 + int(random.bounded(9));
            QElapsedTimer t;
            t.start();
            double c = cpuMs();
            Money balance;
            std::optional<VoucherEntry::KeyingBatch> keying;
            if (batch)
                keying.emplace(entry);
            for (int i = 0; i < count; ++i) {
                const qint64 id = entry.addRow(kind);
                entry.setLineAccount(id, detail.at(int(random.bounded(int(detail.size())))));
                entry.setSummary(id, QStringLiteral("第%1张凭证第%2行").arg(v + 1).arg(i + 1));
                const Money amount = Money::fromUnits(qint64(random.bounded(1, 10'000'000)) * 100);
                if (kind != VoucherKind::Transfer) {
                    entry.setAmount(id, amount);
                } else if (i + 1 < count) {
                    entry.setTransferAmounts(id, amount, Money());
                    balance += amount;
                } else {
                    entry.setTransferAmounts(id, Money(), balance);
                }
            }
            if (keying)
                keying->commit();
            p.keyMs += double(t.nsecsElapsed()) / 1e6;
            p.keyCpu += cpuMs() - c;
            VoucherHeader header;
            header.date = workDate;
            header.headerAccount = bank;
            t.restart();
            c = cpuMs();
            const SaveResult saved = entry.save(kind, header);
            p.saveMs += double(t.nsecsElapsed()) / 1e6;
            p.saveCpu += cpuMs() - c;
            if (!saved.outcome.ok)
                qFatal("save refused: %s", qPrintable(saved.outcome.message));
            p.lines += saved.linesWritten;
        }
        p.totalMs = double(all.nsecsElapsed()) / 1e6;
        p.totalCpu = cpuMs() - allCpu;
        return p;
    };
    const Pass cells = pass(false);
    const Pass batched = pass(true);

    // The floor on this disk: one durable commit of a voucher's rows, written straight in.
    const int floorRounds = std::min(vouchers, 1000);
    QElapsedTimer f;
    f.start();
    const double floorCpu = cpuMs();
    for (int v = 0; v < floorRounds; ++v) {
        Transaction tx(db);
        for (int i = 0; i < 6; ++i)
            db.execSql(QStringLiteral("insert into zw_pztmp (k_kmdh,k_zy,k_je,k_je2,k_pzzl,k_zz,k_session) "
                                      "values (?,?,?,?,?,?,?)"),
                       {detail.first(), QStringLiteral("floor"), 100, 0, QStringLiteral("3"), QStringLiteral("floor"),
                        QStringLiteral("floor")});
        tx.commit();
    }
    const double floorMs = double(f.nsecsElapsed()) / 1e6 * vouchers / floorRounds;
    const double floorCpuMs = (cpuMs() - floorCpu) * vouchers / floorRounds;
    db.execSql(QStringLiteral("delete from zw_pztmp where k_zz=?"), {QStringLiteral("floor")});

    // The processor time counts this program's own work, the system calls that write and
    // sync the file included; on a loaded machine it is the figure to read against a target.
    // The targets were set on a disk whose durable commit took 0.2 ms: three times that for a
    // save, three times two commits for keying and saving. The disk of a shared machine is
    // slower at times; "x floor" reads a row against this run's own floor.
    bench::Table table({"benchmark", "vouchers", "lines", "total ms", "vouchers/s", "ms/voucher", "cpu ms/voucher",
                        "x floor", "target ms"});
    auto row = [&](const QString &name, double ms, double cpu, qint64 lines, const QString &target) {
        table.add({name, QString::number(vouchers), QString::number(lines), QString::number(ms, 'f', 0),
                   QString::number(vouchers * 1000.0 / ms, 'f', 0), QString::number(ms / vouchers, 'f', 3),
                   QString::number(cpu / vouchers, 'f', 3), QString::number(ms / floorMs, 'f', 1), target});
    };
    row(QStringLiteral("floor: one durable commit of six rows"), floorMs, floorCpuMs, vouchers * 6, QString());
    row(QStringLiteral("keying lines, each cell posted (window)"), cells.keyMs, cells.keyCpu, cells.lines, QString());
    row(QStringLiteral("saving (checks, numbers, rows, one transaction)"), cells.saveMs, cells.saveCpu, cells.lines,
        QStringLiteral("0.6"));
    row(QStringLiteral("keying and saving, each cell posted (window)"), cells.totalMs, cells.totalCpu, cells.lines,
        QStringLiteral("1.2"));
    row(QStringLiteral("keying lines, one batch (command line)"), batched.keyMs, batched.keyCpu, batched.lines,
        QString());
    row(QStringLiteral("saving after a batch"), batched.saveMs, batched.saveCpu, batched.lines, QStringLiteral("0.6"));
    row(QStringLiteral("keying and saving, one batch (command line)"), batched.totalMs, batched.totalCpu,
        batched.lines, QStringLiteral("1.2"));
    table.print();
    return 0;
}
