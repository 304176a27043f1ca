#pragma once

// Internal to qv_sheet: the raw cells of a workbook's first sheet, before the header is split off.

#include "SheetReader.h"

#include <QMap>

namespace qv::sheet::detail {

enum class GridError { None, NotWorkbook, Damaged, Encrypted, NoSheet };

// Rows by zero-based row index; each row's cells by zero-based column (trailing cells may be missing).
struct Grid {
    GridError error = GridError::None;
    QString sheetName;
    QMap<int, QList<Cell>> rows;
};

// The limits of the format: anything a file claims beyond them is damage.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

Grid readXlsGrid(const QString &path);   // compound-document workbooks (BIFF5/BIFF8)
Grid readXlsxGrid(const QString &path);  // zipped XML workbooks

// Places a cell into the grid, widening the row as needed.
void putCell(Grid &grid, int row, int column, Cell cell);

} // namespace qv::sheet::detail
