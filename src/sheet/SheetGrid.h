#pragma once

// Internal to qv_sheet: the raw cells of a workbook's first sheet, before the header is split off.

#include "SheetReader.h"

#include <QMap>

namespace qv::sheet::detail {

enum class GridError {
    None,
    NotWorkbook,
    Damaged,
    Encrypted,
    NoSheet,
    TooLarge,  // more cells than kMaxCells
    LongText,  // a cell text longer than kMaxCellText
    Oversized, // a part far larger than its sheet needs, or packed beyond any real workbook
};

// A cell that holds something, with its zero-based column.
struct PlacedCell {
    int column = 0;
    Cell cell;
};

// The cells that hold something, by zero-based row index, in file order within a row.
struct Grid {
    GridError error = GridError::None;
    QString sheetName;
    QMap<int, QList<PlacedCell>> rows;
    qint64 cellCount = 0;
};

// The limits of the format: anything a file claims beyond them is damage.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// More cells than any import needs (a 2,000-account chart has 50,000): a file holding more, or
// whose rows padded to the header's width would make more, is refused before it exhausts memory.
constexpr qint64 kMaxCells = 4'000'000;
// The longest text a cell of either format can hold.
constexpr int kMaxCellText = 32767;

Grid readXlsGrid(const QString &path);   // compound-document workbooks (BIFF5/BIFF8)
Grid readXlsxGrid(const QString &path);  // zipped XML workbooks

// Adds the formula cells (their cached values) and error values of the first worksheet of an old
// binary workbook, given as the file's bytes; FreeXL reads neither.
void addFormulaCells(const QByteArray &file, Grid &grid);

// Records a cell that holds something; empty cells are skipped. Marks the grid TooLarge when
// the cells held would pass kMaxCells, LongText for a text beyond kMaxCellText.
void putCell(Grid &grid, int row, int column, Cell cell);

} // namespace qv::sheet::detail
