// The list grid: loading rows (from a list and from a query), a keystroke of the picker's
// text filter, an expression filter and the export of what is shown.

#include "BenchSupport.h"
#include "common/Money.h"
#include "common/RowTable.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::ui;

namespace {

// The field order matches both the values built by makeRows and the column list given to the grid.
const QStringList kFields = {"k_kmdh", "k_km", "k_jm", "k_kmlx", "k_zhzl", "k_ye"};

// Account-like rows: codes, Chinese names, short codes, classes and balances.
QList<QVariantList> makeRows(int n)
{
    static const QStringList names = {"现金", "银行存款", "工会经费", "会费收入", "职工活动支出", "应付款", "暂付款"};
    static const QStringList initials = {"XJ", "YHCK", "GHJF", "HFSR", "ZGHDZC", "YFK", "ZFK"};
    QList<QVariantList> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int k = i % names.size();
        // The code is 101 + i % 400 followed by i / 400 padded to four digits, so i=401 gives
        // "102" + "0001" = "1020001". Names and short codes cycle through the seven entries, and
        // the balance is i × 12345 money units.
        rows << QVariantList{QStringLiteral("%1%2").arg(101 + i % 400).arg(i / 400, 4, 10, QLatin1Char('0')),
                             names.at(k) + QString::number(i), initials.at(k) + QString::number(i),
                             QString::number(1 + i % 5), 3, QVariant::fromValue(Money::fromUnits(qint64(i) * 12345))};
    }
    return rows;
}

// k_jm and k_kmlx are hidden but still loaded. The text filter searches k_jm, and the expression
// filter tests k_kmlx.
QList<GridColumn> columns()
{
    return {
        GridColumn("k_kmdh", "科目代号", GridFormat::Text, FooterKind::Count),
        GridColumn("k_km", "科目名称"),
        GridColumn::hiddenField("k_jm"),
        GridColumn::hiddenField("k_kmlx"),
        GridColumn("k_zhzl", "帐户类型", GridFormat::Integer),
        GridColumn("k_ye", "余额", GridFormat::Money, FooterKind::Sum),
    };
}

// Two decimals below 10 ms, one from 10 ms on.
QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1); }

} // namespace

int main(int argc, char *argv[])
{
    // Falls back to the offscreen platform only when none is set, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Table table({"benchmark", "rows", "runs", "median ms"});

    DataGrid grid;
    grid.resize(800, 600);
    grid.setColumns(columns());
    grid.setKeyField("k_kmdh");
    grid.show();
    // Lets the first show and paint finish before any timing starts.
    QApplication::processEvents();

    for (int n : {2000, 20000}) {
        const QList<QVariantList> rows = makeRows(n);
        // Each run reloads the same rows and then processes events, so the figure covers loading
        // plus the resulting paint.
        const double t = bench::medianMs(7, [&] {
            grid.setRows(kFields, rows);
            QApplication::processEvents();
        });
        table.add({"load rows from a list (and paint)", QString::number(n), "7", ms(t)});
    }

    {
        // The in-memory database lives inside this block, so `db` and every query are gone before
        // removeDatabase is called below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_grid"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table zw_pz (k_rq text, k_lsh int, k_zy text, k_kmdh text, k_jf integer, k_df integer)"));
        // One transaction around the 20,000 inserts.
        db.transaction();
        q.prepare(QStringLiteral("insert into zw_pz values (?,?,?,?,?,?)"));
        for (int i = 0; i < 20000; ++i) {
            q.addBindValue(QStringLiteral("2014-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            // Serial 1 + i / 4 groups the rows four lines to a voucher.
            q.addBindValue(1 + i / 4);
            q.addBindValue(QStringLiteral("付职工活动费用%1").arg(i));
            q.addBindValue(QStringLiteral("5010%1").arg(i % 10));
            // The debit is i × 12345 units and the credit is always 0.
            q.addBindValue(qint64(i) * 12345);
            q.addBindValue(0);
            q.exec();
        }
        db.commit();

        DataGrid lines;
        GridColumn jf{"k_jf", "借方金额", GridFormat::MoneyCurrency};
        jf.footer = FooterKind::Sum;
        GridColumn df{"k_df", "贷方金额", GridFormat::MoneyCurrency};
        df.footer = FooterKind::Sum;
        lines.setColumns({GridColumn{"k_rq", "发生日期", GridFormat::Date}, GridColumn{"k_lsh", "流水号", GridFormat::Integer},
                          GridColumn{"k_zy", "摘要"}, GridColumn{"k_kmdh", "科目编号"}, jf, df});
        lines.resize(800, 600);
        lines.show();
        for (int n : {2000, 20000}) {
            const double t = bench::medianMs(5, [&] {
                // Read as a core query reads: typed rows with Money amounts, then the grid.
                QSqlQuery sel(db);
                sel.setForwardOnly(true);
                // Forward-only reading of the first n rows in serial order.
                sel.exec(QStringLiteral("select k_rq,k_lsh,k_zy,k_kmdh,k_jf,k_df from zw_pz order by k_lsh limit %1").arg(n));
                // Typed columns mirror a core query: dates, integers, text, and amounts turned
                // into Money from stored units.
                RowTable rows({{QStringLiteral("k_rq"), QString(), ColumnKind::Date},
                               {QStringLiteral("k_lsh"), QString(), ColumnKind::Integer},
                               {QStringLiteral("k_zy")},
                               {QStringLiteral("k_kmdh")},
                               {QStringLiteral("k_jf"), QString(), ColumnKind::Money},
                               {QStringLiteral("k_df"), QString(), ColumnKind::Money}});
                while (sel.next())
                    rows.addRow({sel.value(0), sel.value(1), sel.value(2), sel.value(3),
                                 moneyValue(Money::fromUnits(sel.value(4).toLongLong())),
                                 moneyValue(Money::fromUnits(sel.value(5).toLongLong()))});
                lines.setRows(rows);
                QApplication::processEvents();
            });
            table.add({"load voucher lines from a query as rows (and paint)", QString::number(n), "5", ms(t)});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_grid"));

    // The picker types "1", "10", "101", "1010" ...: each keystroke filters the loaded rows.
    const QStringList typed = {"1", "10", "101", "1010", "101", "10", "1", "", "g", "gh", "ghj", "工会"};
    for (int n : {2000, 20000}) {
        // Clears any filter left from the previous size before the rows are loaded.
        grid.clearFilter();
        grid.setRows(kFields, makeRows(n));
        int next = 0;
        // 36 runs, with `next` stepping through the list by modulo. Each of the twelve strings is
        // timed three times, and each filter starts from the previous keystroke's state.
        const double t = bench::medianMs(int(typed.size()) * 3, [&] {
            grid.setTextFilter(typed.at(next++ % typed.size()), {"k_jm", "k_km", "k_kmdh"});
            QApplication::processEvents();
        });
        table.add({"text filter, one keystroke (and paint)", QString::number(n), QString::number(typed.size() * 3), ms(t)});
    }

    {
        // The same expression is applied in each of the five runs over the 20,000 reloaded rows.
        grid.setRows(kFields, makeRows(20000));
        const double t = bench::medianMs(5, [&] {
            grid.setFilterExpression(QStringLiteral("k_kmlx = '1' and (k_km like '%现金%' or k_ye > 1000)"));
            QApplication::processEvents();
        });
        table.add({"expression filter (and paint)", "20000", "5", ms(t)});
    }

    {
        QTemporaryDir dir;
        // Drops the expression filter set just above before the rows are reloaded for export.
        grid.clearFilter();
        grid.setRows(kFields, makeRows(20000));
        const double t = bench::medianMs(3, [&] { grid.exportXlsx(dir.filePath(QStringLiteral("grid.xlsx"))); });
        table.add({"export to .xlsx", "20000", "3", ms(t)});
    }

    table.print();
    return 0;
}
