// Voucher import at size: 50,000 sheet rows (25,000 two-line vouchers over a year) read from a
// workbook, checked and written in one transaction; beside it the floor, a bulk insert of the
// same rows into the voucher table and the log in one transaction; and the import window with
// its log grid and progress bar.

#include "BenchSupport.h"

#include "SheetImport.h"
#include "SheetWriter.h"
#include "db/DataModule.h"
#include "db/Transaction.h"
#include "session/SessionState.h"
#include "vouchers/TF_Pz_Import.h"
#include "vouchers/VoucherImport.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace qv;

namespace {

// 50,000 sheet rows, read as 25,000 vouchers of two lines each.
constexpr int kRows = 50000;

// Receipts (bank against income) and balanced transfers (expense against receivable), in
// vouchers of two lines, 2,084 or so a month, serials counting up within each month.
sheet::WriteTable makeSheet(const QString &year)
{
    sheet::WriteTable table;
    table.sheetName = QStringLiteral("凭证");
    const QStringList columns = voucherimport::columns();
    for (const QString &column : columns)
        table.columns << sheet::WriteColumn{column, sheet::ColumnFormat::Text};
    const int vouchers = kRows / 2;
    // Rounds up: (25000 + 11) / 12 = 2084 per month. Voucher 24999 falls in month 1 + 24999 / 2084
    // = 12, and the last month holds 25000 − 11 × 2084 = 2076 vouchers.
    const int perMonth = (vouchers + 11) / 12;
    for (int v = 0; v < vouchers; ++v) {
        const int month = 1 + v / perMonth;
        const int serial = 1 + v % perMonth;
        // Spreads serials over days 1 to 28. Serial 1 gives day 1, and serial 2084 gives 1 + 2083
        // × 28 / 2084 = 28.
        const int day = 1 + (serial - 1) * 28 / perMonth;
        // Every third voucher, starting at v=0, is a transfer of kind 5; the rest are kind 3.
        const bool transfer = v % 3 == 0;
        // Amounts run from 100.50 to 999.50, repeating every 900 vouchers.
        const QString amount = QString::number(100 + v % 900) + QStringLiteral(".50");
        for (int line = 1; line <= 2; ++line) {
            QHash<QString, QString> cells{
                {"k_nian", year},
                {"k_yue", QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))},
                {"k_ri", QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'))},
                {"k_pzzl", transfer ? "5" : "3"},
                {"k_lsh", QString::number(serial)},
                {"k_hang", QString::number(line)},
                {"k_zy", QStringLiteral("导入的凭证第%1张").arg(v + 1)},
                {"k_zz", "admin"},
                {"k_fhf", "2"},
                {"k_gzfh", "2"},
                {"k_b", "2"},
            };
            if (transfer) {
                cells.insert("k_kmdh", line == 1 ? "501" : "135");
                cells.insert(line == 1 ? "k_jf" : "k_df", amount);
                cells.insert("k_dfkm", line == 1 ? "135" : "501");
            } else {
                cells.insert("k_kmdh", line == 1 ? "401" : "402");
                cells.insert("k_df", amount);
                cells.insert("k_dfkm", "102");
            }
            // Cells follow voucherimport::columns order, and any column not set above becomes an
            // empty string through value().
            QVariantList row;
            for (const QString &column : columns)
                row << cells.value(column);
            table.rows << row;
        }
    }
    return table;
}

QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1); }

// Sorts a copy and returns the element at size / 2: the middle value for odd counts, the upper
// middle for even counts.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Process CPU time from CLOCK_PROCESS_CPUTIME_ID, converted to milliseconds.
double cpuMsNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall-clock and CPU medians: on a shared, loaded machine the CPU time is the steadier figure.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Times `work` `runs` times, each after `prepare` (not timed).
Timing timed(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        // An empty `prepare`, as passed for reading the workbook, is skipped.
        if (prepare)
            prepare();
        QElapsedTimer t;
        const double cpu0 = cpuMsNow();
        t.start();
        work();
        walls.push_back(double(t.nsecsElapsed()) / 1e6);
        cpus.push_back(cpuMsNow() - cpu0);
    }
    return {median(walls), median(cpus)};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Logs each message and answers it with true, so no dialog waits for a user during the runs.
    ui::messages::setAnswerer([](const ui::messages::Shown &shown) {
        qWarning("message: %s", qPrintable(shown.text));
        return true;
    });

    // The default set carries the standard chart of the current year.
    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    const QString year = session.workYear;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vouchers.xlsx"));
    const Outcome written = sheet::writeXlsx(path, makeSheet(year));
    // Stops if the workbook could not be written, since every later measure reads it.
    if (!written.ok)
        qFatal("%s", qPrintable(written.message));

    // Empties the voucher table and the import log before each timed run, so every import and bulk
    // insert writes into the same empty tables.
    auto emptyBooks = [&] {
        dm.account().execSql(QStringLiteral("delete from zw_pz"));
        dm.account().execSql(QStringLiteral("delete from zw_importdata"));
    };
    bench::Table table({"benchmark", "rows", "runs", "median ms", "cpu ms", "target"});
    ImportTable sheetTable;
    const Timing read = timed(3, {}, [&] {
        // Resets the table before each read, so each run fills a fresh one.
        sheetTable = ImportTable();
        sheet::readImportTable(path, sheetTable);
    });
    table.add({"read the workbook", QString::number(sheetTable.rows.size()), "3", ms(read.wall), ms(read.cpu), ""});

    int imported = 0;
    const Timing core = timed(3, emptyBooks, [&] {
        imported = voucherimport::importVouchers(dm.account(), QStringLiteral("admin"), session.codeLevels(), sheetTable).imported;
    });
    // Stops unless all 50,000 rows were imported, so the figures always describe a complete
    // import.
    if (imported != kRows)
        qFatal("only %d of %d rows imported", imported, kRows);
    table.add({"import (core: checks, rows and log in one transaction)", QString::number(imported), "3",
               ms(core.wall), ms(core.cpu), ""});
    // Adds the two medians together. This is not the median of combined runs.
    table.add({"read + import", QString::number(imported), "", ms(read.wall + core.wall), ms(read.cpu + core.cpu),
               "<= 3000"});

    // The floor: the same rows and log rows inserted as they are, in one transaction.
    const QString insertLine = QStringLiteral(
        "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_tdbz,k_xjllbdh,k_zpl,"
        "k_zph,k_bb,k_dfkm,k_pzbm,k_fj,k_cwfzr,k_jz,k_cn,k_fh,k_zz,k_hl,k_wbjf,k_jf,k_wbdf,k_df,k_fhf,k_gzfh,k_b,"
        "k_byjz,k_rq) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString insertLog =
        QStringLiteral("insert into zw_importdata (id_exceldata,id_status,id_sele,id_image) values (?,?,1,?)");
    // Every row uses fixed values on year-03-05 account 401. The serial is 1 + i / 2 and the line
    // is 1 + i % 2, and 33 columns take 33 placeholders. The transaction is opened as Immediate.
    const Timing floor = timed(3, emptyBooks, [&] {
        Transaction tx(dm.account(), Transaction::Immediate);
        for (int i = 0; i < kRows; ++i) {
            const QString serial = QString::number(1 + i / 2);
            dm.account().execSql(insertLine,
                                 {year, "03", "05", "1", serial, serial, 1 + i % 2, "401", "导入的凭证", "0", "", "",
                                  "", "", "", "102", "", "", "", "", "", "", "admin", 0, 0, 0, 0, 1005000, "2", "2",
                                  "2", "2", year + "-03-05"});
            dm.account().execSql(insertLog, {"收款凭证 日期:" + year + "-03-05 流水号:" + serial + "(401)",
                                             QStringLiteral("凭证信息顺利导入"), 2});
        }
        tx.commit();
    });
    table.add({"floor: bulk insert of the rows and the log", QString::number(kRows), "3", ms(floor.wall),
               ms(floor.cpu), ""});
    // Ratios of medians. For example, 1200 ms against 400 ms shows "3.00x".
    table.add({"import / floor", "", "", QString::number(core.wall / floor.wall, 'f', 2) + "x",
               QString::number(core.cpu / floor.cpu, 'f', 2) + "x", "a few times"});

    const AppContext ctx(dm, session);
    ui::TF_Pz_Import window(ctx);
    window.show();
    // Page 2 is shown and painted before timing, so the window's first paint stays out of the
    // figures.
    window.showPage(2);
    QApplication::processEvents();
    // Empties the tables before each run, as for the core import, so the window imports into empty
    // books each time.
    const Timing shown = timed(3, emptyBooks, [&] { window.importFile(path); });
    table.add({"import through the window (read, log grid and progress painted)", QString::number(kRows), "3",
               ms(shown.wall), ms(shown.cpu), ""});

    table.print();
    return 0;
}
