#pragma once

#include "SheetReader.h"

#include "common/ImportTable.h"
#include "common/Outcome.h"

namespace qv::sheet {

// The first sheet of a workbook as the imports take it: header names and cells as texts,
// numbers (double) or empty values.
ImportTable toImportTable(const Sheet &sheet);

// Reads the workbook; refused with the reader's message when it is not a readable workbook.
Outcome readImportTable(const QString &path, ImportTable &table);

} // namespace qv::sheet
