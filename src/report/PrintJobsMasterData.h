#pragma once

#include "common/Outcome.h"

namespace qv {
class SqlConnection;
struct SessionState;
} // namespace qv

namespace qv::report {

class Report;

// The printed lists of departments, currencies, settlement methods and common summaries,
// shared by their windows and the command line. Each hands its rows over as frxDBDataset1
// (the columns of the list) and the unit name as comName, with a built-in layout of the
// same content when the template file is missing.

// dept.fr3: k_dh, k_mc, k_jc, k_mjf by code.
Outcome prepareDeptPrint(Report &report, SqlConnection &db, const SessionState &session);
// wbhl.fr3: k_bb, k_bf, k_jzhl, k_tzhl by id.
Outcome prepareCurrencyPrint(Report &report, SqlConnection &db, const SessionState &session);
// jsfs.fr3: k_dh, k_mc by id.
Outcome prepareMethodPrint(Report &report, SqlConnection &db, const SessionState &session);
// cyzy.fr3: k_dh, k_mc by id.
Outcome prepareSummaryPrint(Report &report, SqlConnection &db, const SessionState &session);

} // namespace qv::report
