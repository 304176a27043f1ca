// The chart of accounts at size: importing a 2,000-account chart from a workbook (the core
// alone, and through the import wizard with its growing log), and one keystroke of the
// account picker's search over 2,000 accounts.

#include "BenchSupport.h"

#include "SheetImport.h"
#include "SheetWriter.h"
#include "db/DataModule.h"
#include "masterdata/AccountPicker.h"
#include "masterdata/ChartImport.h"
#include "masterdata/KmzhImport.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::ui;

namespace {

// A chart of `count` accounts: level-1 accounts, each with level-2 and level-3 children,
// spread over the five classes, with names that give varied short codes.
sheet::WriteTable makeChart(int count)
{
    // Names cycle by position so neighbouring accounts differ; the numeric suffixes vary them
    // further.
    static const QStringList names = {"现金", "银行存款", "工会经费", "会费收入", "职工活动支出", "应付款", "暂付款",
                                      "维权支出", "业务支出", "行政支出", "资本性支出", "投资收益"};
    sheet::WriteTable table;
    table.sheetName = QStringLiteral("Sheet1");
    // Columns come from the importer's own list, and each row below gets one value per column in
    // that order, so the sheet matches the columns the importer expects.
    for (const QString &column : chartimport::columns())
        table.columns << sheet::WriteColumn{column, sheet::ColumnFormat::Text};
    auto add = [&](const QString &code, const QString &name, int accountClass) {
        QVariantList row;
        for (const QString &column : chartimport::columns()) {
            // Both code columns get the full code; k_jdfx is 1 for classes 1 and 5 and 2
            // otherwise; k_zzdh takes the first three characters (10101 gives 101); the
            // suffix-matched columns and k_hl get 0, and any column not matched gets 1.
            if (column == QLatin1String("k_kmdh") || column == QLatin1String("k_mxzdh"))
                row << code;
            else if (column == QLatin1String("k_km"))
                row << name;
            else if (column == QLatin1String("k_kmlx"))
                row << QString::number(accountClass);
            else if (column == QLatin1String("k_jdfx"))
                row << QString::number(accountClass == 1 || accountClass == 5 ? 1 : 2);
            else if (column == QLatin1String("k_zzdh"))
                row << code.left(3);
            else if (column == QLatin1String("k_zhzl"))
                row << QStringLiteral("3");
            else if (column == QLatin1String("k_bb"))
                row << QStringLiteral("RMB");
            else if (column.startsWith(QLatin1String("k_")) && (column.endsWith(QLatin1String("ye")) ||
                                                                 column.endsWith(QLatin1String("jf")) ||
                                                                 column.endsWith(QLatin1String("df")) ||
                                                                 column.endsWith(QLatin1String("jh")) ||
                                                                 column == QLatin1String("k_hl")))
                row << QStringLiteral("0");
            else
                row << QStringLiteral("1");
        }
        table.rows << row;
    };
    int made = 0;
    // Each pass adds a level-1 code from 101 up, then up to nine level-2 codes (code1 plus two
    // digits), each followed by up to four level-3 codes, stopping at count. A full group is 1 + 9
    // × (1 + 4) = 46 rows, so 2000 accounts are 43 full groups (1978 rows) plus 22 rows of a 44th
    // group under 144. Classes cycle 1 to 5 with top.
    for (int top = 0; made < count; ++top) {
        const QString code1 = QString::number(101 + top);
        const int accountClass = 1 + top % 5;
        add(code1, names.at(top % names.size()) + QString::number(top), accountClass);
        ++made;
        for (int second = 1; second <= 9 && made < count; ++second) {
            const QString code2 = code1 + QStringLiteral("%1").arg(second, 2, 10, QLatin1Char('0'));
            add(code2, names.at((top + second) % names.size()) + QString::number(second), accountClass);
            ++made;
            for (int third = 1; third <= 4 && made < count; ++third) {
                add(code2 + QStringLiteral("%1").arg(third, 2, 10, QLatin1Char('0')),
                    names.at((top + second + third) % names.size()) + QStringLiteral("明细") + QString::number(third),
                    accountClass);
                ++made;
            }
        }
    }
    return table;
}

// Two decimals under 10 ms, one otherwise: 3.456 gives "3.46", 12.34 gives "12.3".
QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1); }

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen platform so the widgets run without a display, unless the caller already chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every message box is logged and answered true at once, so no dialog stops a timed run.
    messages::setAnswerer([](const messages::Shown &shown) {
        qWarning("message: %s", qPrintable(shown.text));
        return true;
    });

    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);

    const int count = 2000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.xlsx"));
    const Outcome written = sheet::writeXlsx(path, makeChart(count));
    if (!written.ok)
        qFatal("%s", qPrintable(written.message));

    bench::Table table({"benchmark", "accounts", "runs", "median ms"});
    ImportTable sheetTable;
    const double readMs = bench::medianMs(5, [&] {
        // Resetting before each read keeps rows from piling up; the last read's table feeds the
        // import below.
        sheetTable = ImportTable();
        sheet::readImportTable(path, sheetTable);
    });
    table.add({"read the workbook", QString::number(sheetTable.rows.size()), "5", ms(readMs)});

    int imported = 0;
    const double coreMs = bench::medianMs(5, [&] {
        // All five runs import into the same year; imported keeps the last run's count.
        imported = chartimport::importChart(dm.account(), session.codeLevels(), session.workYear, sheetTable,
                                              session.operatorName).imported;
    });
    table.add({"import (core: checks, rows, parents, full names)", QString::number(imported), "5", ms(coreMs)});

    const AppContext ctx(dm, session);
    TF_Kmzh_Import wizard(ctx);
    wizard.resize(680, 500);
    wizard.show();
    // The year is chosen and btnNext2Click called before timing, and processEvents lets the
    // pending events from showing and that step run, so the timed runs cover importFile alone.
    wizard.findChild<QComboBox *>(QStringLiteral("comNian"))->setCurrentText(session.workYear);
    wizard.btnNext2Click();
    QApplication::processEvents();
    const double wizardMs = bench::medianMs(3, [&] { wizard.importFile(path); });
    table.add({"import through the wizard (read, log painted as it grows)", QString::number(count), "3", ms(wizardMs)});
    wizard.hide();

    AccountPickerPanel panel(ctx);
    panel.resize(460, 560);
    panel.show();
    const double reloadMs = bench::medianMs(5, [&] {
        // processEvents inside the timing counts the grid's updating along with the load.
        panel.reload();
        QApplication::processEvents();
    });
    table.add({"picker: load the accounts of the year", QString::number(panel.grid()->totalRowCount()), "5",
               ms(reloadMs)});
    QLineEdit *key = panel.searchBox();
    // Digit prefixes of growing length, Latin letters and a Chinese word, each narrowing the list
    // differently.
    const QStringList keystrokes = {"1", "10", "101", "x", "xj", "支出"};
    for (const QString &text : keystrokes) {
        // The timed work includes clearing back to the empty search and its update, so each run
        // starts from the full list; the figure is that round trip, not the keystroke alone.
        const double t = bench::medianMs(9, [&] {
            key->clear();
            QApplication::processEvents();
            key->setText(text);
            QApplication::processEvents();
        });
        // The shown count is read after the last run, with the text still set.
        table.add({QStringLiteral("picker: keystroke \"%1\" (%2 shown)").arg(text).arg(panel.grid()->rowCount()),
                   QString::number(count), "9", ms(t)});
    }
    const double categoryMs = bench::medianMs(9, [&] {
        // The same category each run; processEvents lets the resulting updates run inside the
        // timing.
        panel.filterCategory(QStringLiteral("3"));
        QApplication::processEvents();
    });
    table.add({"picker: category link", QString::number(count), "9", ms(categoryMs)});

    table.print();
    return 0;
}
