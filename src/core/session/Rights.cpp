/*
 * Keeps one fixed table that maps each Function to a rights column of zw_user, a 1-based character
 * position and a display name. Rights questions are answered by reading that column for the
 * operator. of() indexes the table by enum value, so the entries must stay in enum order. has() is
 * the single check; hasAny, require, requireWhenNamed and requireVoucherList are all built on it.
 */
#include "session/Rights.h"

#include "db/SqlConnection.h"

namespace qv::rights {

namespace {

const QString kRefused = QStringLiteral("您没有权限进行");

} // namespace

const QList<Right> &all()
{
    // Four shared column strings, referred to by every entry in their group.
    static const QString zwcl = QStringLiteral("u_zwcl");
    static const QString tjbb = QStringLiteral("u_tjbb");
    static const QString rcgl = QStringLiteral("u_rcgl");
    static const QString xtsz = QStringLiteral("u_xtsz");
    // Built once, on the first call. Positions restart at 1 in each column.
    static const QList<Right> table{
        {Function::VoucherEntry, zwcl, 1, QStringLiteral("凭证录入")},
        {Function::VoucherQuery, zwcl, 2, QStringLiteral("凭证查询")},
        {Function::VoucherReview, zwcl, 3, QStringLiteral("凭证审核")},
        {Function::MonthClosing, zwcl, 4, QStringLiteral("本月结帐")},
        {Function::DailySheets, zwcl, 5, QStringLiteral("日结单管理")},
        {Function::Journal, zwcl, 6, QStringLiteral("查询日记帐")},
        {Function::DetailLedger, zwcl, 7, QStringLiteral("查询明细帐")},
        {Function::GeneralLedger, zwcl, 8, QStringLiteral("查询总帐")},
        {Function::BalanceSheet, tjbb, 1, QStringLiteral("资产负债表")},
        {Function::IncomeStatement, tjbb, 2, QStringLiteral("收入支出表")},
        {Function::AccountSummary, tjbb, 3, QStringLiteral("科目汇总表")},
        {Function::Receivables, tjbb, 4, QStringLiteral("往来款项明细表")},
        {Function::Funds, tjbb, 5, QStringLiteral("经费收缴情况表")},
        {Function::Budget, tjbb, 6, QStringLiteral("经费收支预算表")},
        {Function::Cheques, rcgl, 1, QStringLiteral("支票登记")},
        {Function::DepartmentLedger, rcgl, 2, QStringLiteral("部门核算")},
        {Function::UndoPosting, rcgl, 3, QStringLiteral("恢复登帐前状态")},
        {Function::Renumbering, rcgl, 4, QStringLiteral("整理凭证编号")},
        {Function::Backup, rcgl, 5, QStringLiteral("数据备份")},
        {Function::Restore, rcgl, 6, QStringLiteral("数据恢复")},
        {Function::AccountSets, xtsz, 1, QStringLiteral("帐套管理")},
        {Function::Accounts, xtsz, 2, QStringLiteral("科目帐户")},
        {Function::Users, xtsz, 3, QStringLiteral("用户管理")},
        {Function::Departments, xtsz, 4, QStringLiteral("部门管理")},
        {Function::SettlementMethods, xtsz, 5, QStringLiteral("结算方式")},
        {Function::Currencies, xtsz, 6, QStringLiteral("外币汇率")},
        {Function::CommonSummaries, xtsz, 7, QStringLiteral("常用摘要")},
        {Function::CommonVouchers, xtsz, 8, QStringLiteral("常用凭证")},
        {Function::Cleanup, xtsz, 9, QStringLiteral("数据清理")},
    };
    return table;
}

// Uses the enum's integer value as the index. For example, Function::Budget is 13, which gives the
// u_tjbb entry at position 6. A new Function therefore needs its entry at the matching place.
const Right &of(Function function)
{
    // The table lists the functions in the enum's order.
    return all().at(static_cast<int>(function));
}

// For example, VoucherEntry gives kRefused followed by "凭证录入" and "！".
QString refusal(Function function) { return kRefused + of(function).name + QStringLiteral("！"); }

bool has(SqlConnection &account, const QString &operatorName, Function function)
{
    const Right &right = of(function);
    // The column name comes from the table above, never from outside.
    const QString stored = account.lookupValue(
        QStringLiteral("select ") + right.column + QStringLiteral(" from zw_user where u_name=?"), {operatorName});
    // Example: u_tjbb holds "101" and AccountSummary asks for position 3. The size is 3, which is
    // at least 3, and index 2 is '1', so the result is true. Position 4 would fail the size test.
    // An empty result fails it for every position.
    return stored.size() >= right.position && stored.at(right.position - 1) == QLatin1Char('1');
}

bool hasAny(SqlConnection &account, const QString &operatorName, std::initializer_list<Function> functions)
{
    // Stops at the first right held. Each has() runs its own query.
    for (Function f : functions)
        if (has(account, operatorName, f))
            return true;
    return false;
}

Outcome require(SqlConnection &account, const QString &operatorName, Function function)
{
    return has(account, operatorName, function) ? Outcome::success() : Outcome::refuse(refusal(function));
}

Outcome requireWhenNamed(SqlConnection &account, const QString &operatorName, Function function)
{
    // An empty operator name skips the check entirely.
    return operatorName.isEmpty() ? Outcome::success() : require(account, operatorName, function);
}

Outcome requireVoucherList(SqlConnection &account, const QString &operatorName, Function named)
{
    // The named function only chooses the refusal text. The check always looks at VoucherQuery and
    // VoucherReview.
    return hasAny(account, operatorName, {Function::VoucherQuery, Function::VoucherReview})
               ? Outcome::success()
               : Outcome::refuse(refusal(named));
}

} // namespace qv::rights
