#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::sheet {

enum class CellKind { Empty, Text, Number };

// One cell as the workbook stores it. Dates arrive as numbers (serial days); callers decide.
struct Cell {
    CellKind kind = CellKind::Empty;
    QString text;
    double number = 0;

    // The text, or the number written without exponent and without trailing zeros
    // (1001 → "1001", 12.5 → "12.5"), or empty for an empty cell.
    QString asText() const;
};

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
// Anything else, an empty file, an encrypted workbook or a first sheet without any row is
// refused with a message.
ReadResult readFirstSheet(const QString &path);

} // namespace qv::sheet
