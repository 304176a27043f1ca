#pragma once

#include "common/ImportTable.h"
#include "statements/StatementKind.h"

namespace qv {

// The templates of the five statements for the standard trade-union chart of accounts, as the
// shipped spreadsheets hold them (header row and rows, amount cells empty). New account sets
// start with them imported; the spreadsheets in the template folder are written from here.
ImportTable standardStatementTemplate(StatementKind kind);

} // namespace qv
