#pragma once

#include "books/AccountSummary.h"
#include "books/ChequeRegister.h"
#include "books/DepartmentLedger.h"
#include "common/Outcome.h"

#include <QList>
#include <QString>

namespace qv::report {

class Report;

// The printed account summary, department ledger and cheque register, prepared the same way for
// the windows and the command line: the rows as frxDBDataset1, the variables below and the unit
// name as comName, with a built-in layout of the same content when the template is missing.

// kmhzb.fr3 ("科目汇总表"): date1 "2014年03月".
Outcome prepareAccountSummaryPrint(Report &report, const QList<AccountSummaryRow> &rows, const QString &year,
                                   const QString &month, const QString &unitName);
// bmhs.fr3 ("部门核算"): date1 "2014年" or "2014年03月", bTitle the department's name (empty for
// every department) followed by "  部门结算：".
Outcome prepareDepartmentLedgerPrint(Report &report, const QList<DepartmentLedgerRow> &rows, const QString &year,
                                     const QString &month, const QString &departmentName,
                                     const QString &unitName);
// zpdj.fr3 ("支票登记"): date1 and date2 the range, aname the operator.
Outcome prepareChequePrint(Report &report, const QList<Cheque> &cheques, const QString &from, const QString &to,
                           const QString &operatorName, const QString &unitName);

} // namespace qv::report
