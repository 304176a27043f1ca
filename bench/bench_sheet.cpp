// Spreadsheets: reading a large chart of accounts for import, and exporting a big grid.

#include "BenchSupport.h"
#include "SheetReader.h"
#include "SheetWriter.h"
#include "common/Money.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::sheet;

namespace {

// A chart sheet with every import column: 2,000 accounts, 40 level-1 accounts of 49 sub-accounts.
WriteTable chartTable()
{
    WriteTable table;
    table.sheetName = QStringLiteral("科目帐户");
    const QStringList text = QStringLiteral("k_kmdh k_km k_kmlx k_jdfx k_bm k_mjf k_gbf k_mx k_zzdh k_mxzdh").split(' ');
    for (const QString &c : text)
        table.columns << WriteColumn{c, ColumnFormat::Text, 0};
    table.columns << WriteColumn{QStringLiteral("k_zhzl"), ColumnFormat::Integer, 0};
    for (const QString &c : QStringLiteral("k_jzlx k_tdxq k_bb").split(' '))
        table.columns << WriteColumn{c, ColumnFormat::Text, 0};
    table.columns << WriteColumn{QStringLiteral("k_hl"), ColumnFormat::Number, 0};
    for (const QString &c : QStringLiteral("k_wbjh k_jh k_wbjf k_jf k_wbdf k_df k_wbye k_ye").split(' '))
        table.columns << WriteColumn{c, ColumnFormat::Money, 0};
    for (const QString &c : QStringLiteral("k_rb k_yb").split(' '))
        table.columns << WriteColumn{c, ColumnFormat::Text, 0};

    // Accounts come in blocks of 50 under one parent code: i=0 gives the level-1 code "101", i=1
    // gives "10101", i=49 gives "10149", and i=50 starts "102". The 40 blocks use parents 101 to
    // 140.
    for (int i = 0; i < 2000; ++i) {
        const int parent = 101 + i / 50;
        const bool level1 = i % 50 == 0;
        // The position inside the block is padded to two digits, so every sub-account code has
        // five characters.
        const QString code = level1 ? QString::number(parent)
                                    : QStringLiteral("%1%2").arg(parent).arg(i % 50, 2, 10, QLatin1Char('0'));
        // The amount grows with i, and the same value fills all eight money columns of the row.
        const QVariant amount = QVariant::fromValue(Money::fromUnits(qint64(i) * 123457));
        // The values follow the column order above. The third-to-last text column gets
        // code.left(3), the three-digit level-1 code. The integer and number columns get the plain
        // ints 3 and 1.
        table.rows << QVariantList{code, QStringLiteral("科目名称%1").arg(i), QStringLiteral("1"), QStringLiteral("1"),
                                   QString(), level1 ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("2"),
                                   QString(), code.left(3), code, 3, QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("RMB"), 1, amount, amount, amount, amount, amount, amount,
                                   amount, amount, QStringLiteral("2"), QStringLiteral("2")};
    }
    return table;
}

// An exported ledger grid: 10,000 rows of date, voucher number, summary, code, name and amounts.
WriteTable gridTable()
{
    WriteTable table;
    table.sheetName = QStringLiteral("明细账");
    // Entries that give only a name leave the other WriteColumn members at their defaults.
    table.columns = {{QStringLiteral("日期")},
                     {QStringLiteral("凭证号"), ColumnFormat::Integer},
                     {QStringLiteral("摘要")},
                     {QStringLiteral("科目代号")},
                     {QStringLiteral("科目名称")},
                     {QStringLiteral("借方"), ColumnFormat::Money},
                     {QStringLiteral("贷方"), ColumnFormat::Money},
                     {QStringLiteral("余额"), ColumnFormat::Money}};
    qint64 balance = 0;
    for (int i = 0; i < 10000; ++i) {
        // Every third row (i%3==0) is a credit of i*7000 units and the others are debits of
        // i*10050. The balance runs 0, 10050, 30150, then 9150 after i=3's credit of 21000.
        const qint64 debit = (i % 3 == 0) ? 0 : qint64(i) * 10050;
        const qint64 credit = (i % 3 == 0) ? qint64(i) * 7000 : 0;
        balance += debit - credit;
        // The month is 1+(i/1000)%12, so rows 0–999 fall in 01 and rows 9000–9999 in 10. The day
        // cycles 1 to 28, so every date exists.
        table.rows << QVariantList{QStringLiteral("2024-%1-%2").arg(1 + i / 1000 % 12, 2, 10, QLatin1Char('0'))
                                       .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                   i + 1, QStringLiteral("支付职工活动费用第%1笔").arg(i), QStringLiteral("50101"),
                                   QStringLiteral("职工活动支出-文体活动"), QVariant(debit), QVariant(credit),
                                   QVariant(balance)};
    }
    return table;
}

QString sizeText(const QString &path)
{
    // Integer division truncates, so a file under 1 KiB shows "0 KiB".
    return QStringLiteral("%1 KiB").arg(QFileInfo(path).size() / 1024);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::Table table({"benchmark", "runs", "median", "unit", "file"});
    // The directory and both workbooks are removed when dir is destroyed at the end of main.
    QTemporaryDir dir;

    const QString chartPath = dir.filePath(QStringLiteral("chart.xlsx"));
    const WriteTable chart = chartTable();
    // The chart is written once, outside the timing, and a failed write stops the bench with exit
    // code 1.
    if (!writeXlsx(chartPath, chart)) {
        std::fprintf(stderr, "cannot write the chart sheet\n");
        return 1;
    }
    int rows = 0;
    // rows keeps the count from the last of the seven reads.
    const double read = bench::medianMs(7, [&] {
        const ReadResult r = readFirstSheet(chartPath);
        rows = int(r.sheet.rows.size());
    });
    // Exactly the 2,000 data rows written must come back. A read that lost rows or counted the
    // header row ends the bench with exit code 1.
    if (rows != 2000) {
        std::fprintf(stderr, "chart read back %d rows\n", rows);
        return 1;
    }
    table.add({"read a 2,000-row chart sheet (.xlsx, 25 columns)", "7", QString::number(read, 'f', 1), "ms",
               sizeText(chartPath)});

    const QString gridPath = dir.filePath(QStringLiteral("grid.xlsx"));
    const WriteTable grid = gridTable();
    // The write result is not checked here, and each of the five runs overwrites the same file.
    const double write = bench::medianMs(5, [&] { writeXlsx(gridPath, grid); });
    table.add({"write a 10,000-row grid (.xlsx, 8 columns)", "5", QString::number(write, 'f', 1), "ms",
               sizeText(gridPath)});

    // Reads the file left by the last timed write and discards the result.
    const double readGrid = bench::medianMs(5, [&] { readFirstSheet(gridPath); });
    table.add({"read the 10,000-row grid back", "5", QString::number(readGrid, 'f', 1), "ms", sizeText(gridPath)});

    table.print();
    return 0;
}
