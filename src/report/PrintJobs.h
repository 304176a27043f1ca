#pragma once

#include "common/Outcome.h"

namespace qv {
class SqlConnection;
struct SessionState;
} // namespace qv

namespace qv::report {

class Report;

// The printed lists of the program, prepared the same way for the preview window and for
// the command line: the template under its file name, its data sets and variables, and a
// built-in layout of the same content when the template file is missing.

// The chart of accounts of the working year: template kmzh.fr3.
Outcome prepareChartPrint(Report &report, SqlConnection &db, const SessionState &session);

} // namespace qv::report
