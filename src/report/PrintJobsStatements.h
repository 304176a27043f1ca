#pragma once

#include "common/Outcome.h"
#include "statements/StatementEngine.h"

namespace qv {
struct SessionState;
} // namespace qv

namespace qv::report {

class Report;

// The printed statements (zcfzb.fr3, srzcb.fr3, yjsb.fr3, wlkxmxb.fr3, jfsjqkb.fr3), shared by the
// statement windows and the command line. The month's rows go over as frxDBDataset1 with every
// stored column and the grid's amount names (ncs01, qms01, bys, bnlj, hdys, jss, wcys, yss, je01,
// bl01, ...); the variables are dwjc (unit short name + "（章）"), rq (working date), title
// (unit name + year + "年" + month + the statement's title) and aname (the operator).
Outcome prepareStatementPrint(Report &report, const StatementDescription &d, const QList<StatementRow> &rows,
                              const StatementPeriod &period, const SessionState &session);

// The printed template lists (zcfzb2.fr3, ...): the template rows as frxDBDataset1.
Outcome prepareStatementTemplatePrint(Report &report, const StatementDescription &d, const QList<StatementRow> &rows,
                                      const SessionState &session);

} // namespace qv::report
