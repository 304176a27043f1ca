/*
 * Turns a read sheet into the ImportTable the imports use: empty cells become null variants, texts
 * become strings, numbers become doubles, and error values and formulas without a value become
 * BadCell (error cells keep their text). readImportTable leaves the table untouched when reading
 * is refused.
 */
#include "SheetImport.h"

namespace qv::sheet {

ImportTable toImportTable(const Sheet &sheet)
{
    ImportTable table;
    table.header = sheet.header;
    for (const QList<Cell> &row : sheet.rows) {
        QVariantList cells;
        for (const Cell &cell : row) {
            switch (cell.kind) {
            case CellKind::Empty: cells << QVariant(); break;
            case CellKind::Text: cells << cell.text; break;
            case CellKind::Number: cells << cell.number; break;
            case CellKind::Error: cells << QVariant::fromValue(importcells::BadCell{cell.text}); break;
            // Unlike an error cell, a formula with no cached value carries no text.
            case CellKind::NoValue: cells << QVariant::fromValue(importcells::BadCell{}); break;
            }
        }
        table.rows << cells;
    }
    return table;
}

Outcome readImportTable(const QString &path, ImportTable &table)
{
    const ReadResult read = readFirstSheet(path);
    if (!read.ok)
        return Outcome::refuse(read.message);
    table = toImportTable(read.sheet);
    return Outcome::success();
}

} // namespace qv::sheet
