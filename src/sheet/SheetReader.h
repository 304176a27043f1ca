#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::sheet {

// Error: the cell holds an error value ("#DIV/0!", in text). NoValue: the cell holds a formula
// whose value the workbook did not save (a file written by a program that does not calculate).
enum class CellKind { Empty, Text, Number, Error, NoValue };

// One cell as the workbook stores it. Dates arrive as numbers: serial days counted from
// 1899-12-30 (a date cell of an .xls file is given back in that count too); callers decide.
// Booleans arrive as the numbers 1 and 0, formulas as their last computed value. A cell holding
// an empty text is Empty.
struct Cell {
    CellKind kind = CellKind::Empty;
    QString text;
    double number = 0;

    // The text, or the number written without exponent and without trailing zeros
    // (1001 → "1001", 12.5 → "12.5"), the error value of an Error cell, or empty for an
    // empty cell and a formula without value.
    QString asText() const;
};

// Rows that hold nothing are left out: the header is the first row holding anything, and blank
// rows below it are dropped. The header ends at its last non-blank cell; cells to the right of it
// have no name and are not kept.
struct Sheet {
    QString name;                 // the first sheet's name
    QStringList header;           // the first row's texts, trimmed
    QList<QList<Cell>> rows;      // the rows after the header, each padded to header.size()

    // Index of the header column called name (case-insensitive, trimmed), -1 when absent.
    int column(const QString &name) const;
};

struct ReadResult {
    bool ok = false;
    QString message; // the reason shown to the user when ok is false
    Sheet sheet;
};

// Reads the first sheet of a workbook. The format is decided by the file's content, not its
// extension: the old binary workbook (Excel 97 and Excel 95 files) and the zipped XML workbook.
// Anything else, an empty file, an encrypted workbook, a damaged file, a first sheet without any
// row or one beyond a few million cells is refused with a message naming the file.
ReadResult readFirstSheet(const QString &path);

} // namespace qv::sheet
