// Export of a grid as shown to an .xlsx workbook, and the save dialog around it.
#include "widgets/DataGrid.h"

#include "common/Money.h"
#include "widgets/GridFilter.h"
#include "widgets/Messages.h"
#include "widgets/SaveFileName.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

#if __has_include("SheetWriter.h")
#include "SheetWriter.h"
// Defined only when a sheet writer header is found; without one, exportXlsx compiles to a refusal
// with a message and writes nothing.
#define QV_HAVE_SHEET_WRITER 1
#elif __has_include("sheet/SheetWriter.h")
#include "sheet/SheetWriter.h"
#define QV_HAVE_SHEET_WRITER 1
#endif

namespace qv::ui {

namespace {

// One provider for the whole process, empty until setSaveFileProvider is called. While it is set,
// askSaveFileName and exportGridWithDialog both call it instead of the save dialog.
SaveFileProvider &saveFileProvider()
{
    static SaveFileProvider provider;
    return provider;
}

} // namespace

Outcome DataGrid::exportXlsx(const QString &path) const
{
#ifdef QV_HAVE_SHEET_WRITER
    const QList<GridColumn> cols = columns();
    QHeaderView *header = view()->horizontalHeader();

    // Visible columns in the order the header shows them.
    QList<int> order;
    // Walking the visual positions and mapping each to its logical index follows any column the
    // user has dragged. Hidden columns and logical indexes outside the column list are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < cols.size() && !cols.at(logical).hidden)
            order << logical;
    }

    sheet::WriteTable table;
    table.sheetName = QStringLiteral("Sheet1");
    for (int c : order) {
        const GridColumn &col = cols.at(c);
        sheet::WriteColumn wc;
        wc.caption = col.caption.isEmpty() ? col.field : col.caption;
        if (col.isMoney())
            wc.format = sheet::ColumnFormat::Money;
        else if (col.format == GridFormat::Integer)
            wc.format = sheet::ColumnFormat::Integer;
        if (col.width > 0)
            wc.width = qMax(6, col.width / 7); // pixels to characters, roughly
        table.columns << wc;
    }

    const int n = rowCount();
    table.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList out;
        out.reserve(order.size());
        for (int c : order) {
            const GridColumn &col = cols.at(c);
            const QVariant v = value(r, col.field);
            // Null stays an empty cell. A Money value in an amount column is passed through
            // unchanged. An Integer column stores a qlonglong when the value converts (for example
            // "12") and its shown text otherwise. Every other cell, including an amount column
            // holding a non-Money value, is written as the shown text, so dates and flags read as
            // they do on screen.
            if (v.isNull()) {
                out << QVariant();
            } else if (col.isMoney() && v.metaType() == QMetaType::fromType<Money>()) {
                out << v;
            } else if (col.format == GridFormat::Integer) {
                bool ok = false;
                const qlonglong i = v.toLongLong(&ok);
                out << (ok ? QVariant(i) : QVariant(displayText(r, col.field)));
            } else {
                out << QVariant(displayText(r, col.field));
            }
        }
        table.rows << out;
    }
    return sheet::writeXlsx(path, table);
#else
    Q_UNUSED(path);
    return Outcome::refuse(QStringLiteral("无法导出：本程序未带电子表格写入功能。"));
#endif
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &suggestedName,
                        const QString &filter)
{
    return saveFileProvider() ? saveFileProvider()(parent, suggestedName, filter)
                              : QFileDialog::getSaveFileName(parent, caption, suggestedName, filter);
}

void setSaveFileProvider(SaveFileProvider provider) { saveFileProvider() = std::move(provider); }
void clearSaveFileProvider() { saveFileProvider() = nullptr; }

bool exportGridWithDialog(QWidget *parent, DataGrid &grid, const QString &suggestedName)
{
    const QString filter = QStringLiteral("Excel 工作簿 (*.xlsx)");
    QString path = saveFileProvider()
        ? saveFileProvider()(parent, suggestedName, filter)
        : QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), suggestedName, filter);
    if (path.isEmpty())
        return false;
    // The extension is added when missing: "report" becomes "report.xlsx", "report.XLSX" is kept,
    // and "report.csv" becomes "report.csv.xlsx".
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    const Outcome written = grid.exportXlsx(path);
    // A failed write is reported here, so the caller sees the same false it gets for a cancelled
    // dialog and has nothing more to show.
    if (!written.ok) {
        messages::error(parent, written.message);
        return false;
    }
    return true;
}

} // namespace qv::ui
