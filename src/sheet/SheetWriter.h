#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace qv::sheet {

enum class ColumnFormat { Text, Money, Integer, Number };

struct WriteColumn {
    QString caption;
    ColumnFormat format = ColumnFormat::Text;
    int width = 0; // in characters; 0 = the writer's default
};

struct WriteTable {
    QString sheetName;
    QList<WriteColumn> columns;
    QList<QVariantList> rows; // one QVariant per column; a null/invalid QVariant is an empty cell
};

// Writes table as a one-sheet .xlsx workbook: a bold header row with the captions, then the rows.
//   Text    — written as strings, never converted to numbers ("1001" and "001" stay text).
//   Money   — a qv::Money (QVariant::fromValue) or a qint64 count of ten-thousandths;
//             written as a number with the format "#,##0.00".
//   Integer — written as a number with the format "0".
//   Number  — written as a number with the general format.
// The workbook is written to a temporary file beside path and then renamed over it, so a failure
// never leaves a half-written file. On failure the Outcome carries the message for the user.
Outcome writeXlsx(const QString &path, const WriteTable &table);

} // namespace qv::sheet
