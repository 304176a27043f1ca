#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>

namespace qv {

class SqlConnection;

// Every function an operator may be granted, in the order of the rights tree.
enum class Function {
    VoucherEntry,
    VoucherQuery,
    VoucherReview,
    MonthClosing,
    DailySheets,
    Journal,
    DetailLedger,
    GeneralLedger,
    BalanceSheet,
    IncomeStatement,
    AccountSummary,
    Receivables,
    Funds,
    Budget,
    Cheques,
    DepartmentLedger,
    UndoPosting,
    Renumbering,
    Backup,
    Restore,
    AccountSets,
    Accounts,
    Users,
    Departments,
    SettlementMethods,
    Currencies,
    CommonSummaries,
    CommonVouchers,
    Cleanup,
};

// Where the right to one function is stored: the rights column of zw_user and the 1-based
// position of its "1" there, and the function's name in the rights tree (the refusal
// "您没有权限进行" names it followed by "！").
struct Right {
    Function function;
    QString column;
    int position;
    QString name;
};

// The one table of rights: the main window, the CLI, the rights tree of the operator windows
// and the core operations all read it, so no front end can forget a check.
namespace rights {

// Every right, grouped by column in tree order (u_zwcl, u_tjbb, u_rcgl, u_xtsz).
const QList<Right> &all();
const Right &of(Function function);

// "您没有权限进行凭证录入！"
QString refusal(Function function);

// True when the operator's rights column holds "1" at the function's position. A missing
// operator row, a NULL or too short text all give false.
bool has(SqlConnection &account, const QString &operatorName, Function function);
// True when the operator holds at least one of the rights.
bool hasAny(SqlConnection &account, const QString &operatorName, std::initializer_list<Function> functions);

// Refused with refusal(function) unless the operator holds the right.
Outcome require(SqlConnection &account, const QString &operatorName, Function function);
// For master-data classes made with or without an operator: with none (the program's own work,
// as making demo books), nothing is checked; with one, require().
Outcome requireWhenNamed(SqlConnection &account, const QString &operatorName, Function function);
// The voucher query opens from both 凭证查询 and 凭证审核 and does the same under either:
// refused with refusal(named) unless the operator holds one of the two.
Outcome requireVoucherList(SqlConnection &account, const QString &operatorName, Function named);

} // namespace rights
} // namespace qv
