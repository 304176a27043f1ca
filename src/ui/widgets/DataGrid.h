#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QColor;
class QTableView;

namespace qv {
class RowTable;
}

namespace qv::ui {

class GridModel;
class GridFooter;
class GridView;

// How a column shows its values.
enum class GridFormat {
    Text,          // as stored
    Money,         // "1,234.50" (two decimals, grouped as the printed reports show them)
    MoneyCurrency, // "￥1,234.50" / "-￥1,234.50" (the voucher grids)
    Money4,        // "1.2345" (four decimals: rates)
    Integer,       // whole number, right-aligned
    Date,          // "yyyy-MM-dd" (stored that way; QDate values are formatted)
    Flag,          // "1" shows "是", "2" shows "否"
};

// What the footer shows under a column.
enum class FooterKind {
    None,
    Count,      // footerText + number of rows shown; footerText defaults to "记录数："
    CountValue, // the number of rows shown alone (when the label sits under another column)
    Label,      // footerText alone ("记录数：" under one column, the count under the next)
    Sum,        // exact sum of the rows shown, in the column's format (amount and integer columns)
};

struct GridColumn {
    using Format = GridFormat;

    GridColumn() = default;
    GridColumn(QString field, QString caption, GridFormat format = GridFormat::Text,
               FooterKind footer = FooterKind::None, QString footerText = QString())
        : field(std::move(field)), caption(std::move(caption)), format(format), footer(footer),
          footerText(std::move(footerText)) {}
    // A field loaded and filterable but not shown.
    static GridColumn hiddenField(const QString &field)
    {
        GridColumn c(field, QString());
        c.hidden = true;
        return c;
    }

    QString field;           // field of the loaded rows
    QString caption;         // header text; empty shows the field name
    GridFormat format = GridFormat::Text;
    bool hidden = false;     // bound (filterable, readable with value()) but not shown or exported
    int width = 0;           // pixels: the least width; the column still widens to its content
    // Takes the width the other columns leave (and gives it back first when the window is
    // narrow). Without such a column the text column with the longest content takes it, and in
    // an empty grid the text column asking for the most room (caption or least width).
    bool stretch = false;
    Qt::Alignment alignment = {}; // empty: right for amounts and integers, left otherwise
    FooterKind footer = FooterKind::None;
    QString footerText;      // label for Count and Label

    bool isMoney() const
    {
        return format == GridFormat::Money || format == GridFormat::MoneyCurrency || format == GridFormat::Money4;
    }
};

// The read-only list grid every list window uses: a table over loaded rows, a footer with
// counts and sums, filtering over the loaded rows, double-click and Enter to activate a row,
// export of what is shown to .xlsx.
//
// Rows are loaded whole (a core query's RowTable or a list of values); the grid keeps no
// database cursor. Amounts arrive as qv::Money values. A table of typed rows stays typed: the
// grid asks it for a value only to paint, filter, sum or export it.
//
// Row numbers in the API are rows as shown (after filtering), 0-based.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr); // objectName "cxGrid1View"
    ~DataGrid() override;

    // Column definitions, in display order. Loading without columns shows every field.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const;
    int columnIndex(const QString &field) const; // -1 when no column shows the field

    // Field whose value identifies a row: reloads and filters keep the current row on it.
    // Without a key field the current row keeps its position (clamped to the rows shown).
    void setKeyField(const QString &field);
    QString keyField() const;
    // Whether loading rows into a grid without a current row makes the first row current (the
    // default). A grid shown beside the main one (subtotals) shows no selection until the
    // user moves into it.
    void setSelectsFirstRow(bool selects);

    // Loads the rows of a core query, replacing the rows; the filter in force is applied again.
    // Without columns set, the table's columns are shown with their captions and kinds.
    void setRows(const RowTable &table);
    // Loads rows given as values in the order of `fields`; amounts as QVariant::fromValue(Money).
    void setRows(const QStringList &fields, const QList<QVariantList> &rows);
    void clear();
    // Lets go of the loaded rows before a new query reads its own, so that a long list of new
    // rows can take the memory of the old ones: the grid shows no rows until the next load,
    // which keeps the current row as if the old rows had still been there.
    void releaseRows();

    QStringList fields() const;
    int rowCount() const;      // rows shown
    int totalRowCount() const; // rows loaded
    QVariant value(int row, const QString &field) const; // raw value (Money for amounts)
    QString displayText(int row, const QString &field) const;

    int currentRow() const; // -1 when nothing is shown
    void setCurrentRow(int row);
    QVariant currentValue(const QString &field) const;
    // Moves to the first shown row whose `field` equals `value` (texts compared as texts).
    bool selectWhere(const QString &field, const QVariant &value);

    // Filtering works on the loaded rows; setting one filter replaces the other.
    // Text filter: rows where any of `fields` contains `text`, case-insensitive. A null
    // value never matches, so an empty text shows the rows with a value in any of the fields.
    void setTextFilter(const QString &text, const QStringList &fields);
    // Expression filter, e.g. "k_kmlx = '1' and (k_km like '%现金%' or k_ye > 100)".
    // Comparisons = <> != < > <= >=, like (% and _), is [not] null; and, or, not, parentheses;
    // texts in single quotes, numbers, field names. An empty expression clears the filter.
    // A bad expression is refused with its message and the filter in force stays.
    Outcome setFilterExpression(const QString &expression);
    void clearFilter();
    bool isFiltered() const;

    // Footer text under a column ("记录数：12", "1,234.50"); empty for none. A text wider than
    // its column is drawn shortened with "…" (never cut silently) and shown whole as a tooltip.
    QString footerText(const QString &field) const;
    bool footerElided(const QString &field) const;
    void setFooterVisible(bool visible);
    // A line shown in the empty grid saying why nothing is listed; empty for none.
    void setEmptyText(const QString &text);
    QString emptyText() const;
    // Colour of the footer texts (the voucher lists show their sums in red).
    void setFooterColor(const QColor &color);

    // Writes the visible columns in display order, with their captions, and the rows shown
    // to an .xlsx file: amounts as numbers with a money format, integers as numbers,
    // everything else as text.
    Outcome exportXlsx(const QString &path) const;

    QTableView *view() const;

Q_SIGNALS:
    // Double click or Enter on a row.
    void rowActivated(int row);
    // The current row changed (-1: none).
    void currentRowChanged(int row);
    // Rows were loaded or the filter changed; footers are up to date.
    void rowsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnsToView();
    // Amount, number, date and code columns as wide as their widest value, caption and footer;
    // the stretching text column takes the rest of the view's width.
    void fitColumns();
    void placeStretchColumn();
    void load(const RowTable &table);
    void afterRowsChanged(const QVariant &keyBefore, int rowBefore);
    QVariant keyOfRow(int row) const;

    GridModel *m_model = nullptr;
    GridView *m_view = nullptr;
    GridFooter *m_footer = nullptr;
    QString m_keyField;
    int m_lastReportedRow = -2;
    bool m_selectsFirstRow = true;
    // The current row and its key when the rows were released (row -2: not released).
    int m_releasedRow = -2;
    QVariant m_releasedKey;
    int m_stretchColumn = -1;
    QList<int> m_natural; // width each column's content asks for
    int m_stretchLeast = 0;
};

// Asks for a file name with the save dialog (filter "Excel 工作簿 (*.xlsx)") and writes the
// grid there; a failure is shown through the message seam. False when cancelled or failed.
bool exportGridWithDialog(QWidget *parent, DataGrid &grid, const QString &suggestedName);

// Tests and scripted runs replace the save dialog: the provider gets the parent, the
// suggested name and the filter, and returns the chosen path (empty: cancelled).
using SaveFileProvider = std::function<QString(QWidget *parent, const QString &suggestedName, const QString &filter)>;
void setSaveFileProvider(SaveFileProvider provider);
void clearSaveFileProvider();

} // namespace qv::ui
