#pragma once

#include "books/DailySheet.h"
#include "books/Ledgers.h"
#include "common/Outcome.h"

#include <QList>
#include <QString>

namespace qv::report {

class Report;

// The printed books, prepared the same way for the preview windows and the command line. The
// title names the account (code-name) or, for an empty label, all accounts; the period reads
// "2014年" or "2014年03月". Every row shows the balance after it and its side, as the ledger
// queries give them; an account running over a page end carries its sums and balance
// (过次页 / 承前页); pages of the detail ledger and the journal show the amounts posted on them;
// every page its number.

// General ledger: template zz.fr3, data set frxDBDataset1.
Outcome prepareGeneralLedgerPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                                  const QString &accountLabel, const QString &unitName);
// Detail ledger: template mxz.fr3, data set frxDBDataset2.
Outcome prepareDetailLedgerPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                                 const QString &accountLabel, const QString &unitName);
// Journal of a cash or bank account: template rjz.fr3, data set frxDBDataset2.
Outcome prepareJournalPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                            const QString &accountLabel, const QString &unitName);
// Daily settlement sheet "货币现金收支日报表": template rjd.fr3, data set frxDBDataset1.
Outcome prepareDailySheetPrint(Report &report, const QList<DailySheetLine> &lines, const QString &day,
                               const QString &unitName);

} // namespace qv::report
