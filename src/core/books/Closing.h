#pragma once

#include "common/CodeLevels.h"
#include "common/Outcome.h"

#include <QString>
#include <functional>

namespace qv {

class SqlConnection;

// The values of the logged-in session that period processing works with. The working month
// is the month of the working date; every operation below works on it.
struct BooksPeriod {
    QString workDate; // "yyyy-MM-dd"
    QString year;     // the working year "yyyy"
    CodeLevels levels;
    QString operatorName;

    QString month() const { return workDate.left(7); }
};

// Receives the progress texts of a long operation ("正在筛选数据...." and so on).
using ProgressFn = std::function<void(const QString &)>;

// Month-end closing, taking a month back and the new year. Each operation is one transaction:
// an engine error anywhere (DbError) leaves the books exactly as they were. Each first asks
// the period's operator for the right (本月结帐, or 恢复登帐前状态 for undoPosting) and is
// refused with "您没有权限进行…！" without it.
namespace closing {

// Posts the working month's vouchers into the detail ledger (zw_mxz) and the general ledger
// (zw_zz) and marks them posted. Refuses a month without vouchers, with an unreviewed line,
// an already closed month, a month while an earlier month still has unposted lines, and a
// month that was closed before while a later month is closed. The year's opening rows follow
// the chart's opening balances first. Closing December while the next year's chart exists
// carries the new closing balances into it. Succeeds with "本月结帐完成！" (and a second
// line saying so when the next year's openings followed).
Outcome closeMonth(SqlConnection &db, const BooksPeriod &period, const ProgressFn &progress = {});

// 反结帐: removes the working month's ledger rows and posting marks ("本月反结帐完成！").
// Refused for a month that was never closed, and while a later month is closed.
Outcome reopenMonth(SqlConnection &db, const BooksPeriod &period);
// 恢复登帐前状态: the same, answered with "凭证状态恢复完成！".
Outcome undoPosting(SqlConnection &db, const BooksPeriod &period);

// What the new year does with income and expenditure accounts that still hold a balance at
// December's close: refuse, naming them, or carry them like any other balance (books kept
// another way).
enum class IncomeBalances { Refuse, Keep };

// The refusals of the new year, checked before the question is asked: a working year without
// a chart of accounts, a line of the year that is not closed, a December not closed.
Outcome checkNewYear(SqlConnection &db, const BooksPeriod &period);
// Generates or updates the next year's chart of accounts with every account's closing balance
// of the working year as its opening balance, and recreates the voucher working tables empty.
// Accounts added to the next year since it was first generated stay, with their openings.
// Asks nothing; succeeds with "生成新年度帐套完成！".
Outcome generateNewYear(SqlConnection &db, const BooksPeriod &period, const ProgressFn &progress = {},
                        IncomeBalances incomeBalances = IncomeBalances::Refuse);

// The last day "yyyy-MM-dd" of the year-month "yyyy-MM".
QString lastDayOfMonth(const QString &yearMonth);

} // namespace closing
} // namespace qv
