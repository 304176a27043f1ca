#pragma once

#include "common/ImportTable.h"
#include "common/Money.h"
#include "common/Outcome.h"
#include "common/RowTable.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// The budget of one account for one year (zw_ysb).
struct Budget {
    QString year;    // k_nian "yyyy"
    QString account; // k_kmdh
    QString name;    // k_km in the chart of that year; empty when the chart lacks the account
    Money approved;  // k_hdys 核定预算数
    Money planned;   // k_yss 预算数
};

// Budgets per year and account, entered in the budget window, with the CLI or from a sheet, and
// read by the budget statement (预决算表) beside the year's actual figures. An account holds at
// most one budget a year; a budget whose two amounts are zero is no budget (it is removed).
// Every change is one transaction and records itself in the change log; the operator changing
// budgets holds the right 预决算表 (the budgets belong to that statement), or is refused first.
namespace budgets {

// The budgets of a year ("" for every year), by year and account code.
QList<Budget> list(SqlConnection &db, const QString &year = QString());
std::optional<Budget> find(SqlConnection &db, const QString &year, const QString &account);

// What the budget window shows for a year: every account row of the budget statement's
// template ("K" + code, in template order) with its budget (zero when none), then the other
// accounts budgeted for the year.
QList<Budget> forStatement(SqlConnection &db, const QString &year);

// Sets the budget of one account. Refused: a year that is not four digits ("年度不正确！"), an
// account missing from the chart of that year ("科目代号“…”在…年度不存在！"), an amount beyond
// the range of amounts. Zero for both amounts removes the budget.
Outcome set(SqlConnection &db, const QString &operatorName, const QString &year, const QString &account,
            Money approved, Money planned);
// Several budgets of one year at once (the window's 保存): all or nothing, refused as set().
Outcome setAll(SqlConnection &db, const QString &operatorName, const QString &year, const QList<Budget> &budgets);

// A sheet of budgets: the columns 年度, 科目代号, 核定预算数 and 预算数 found by their header (科目名称
// and others are ignored; 预算数 may be missing, then it equals 核定预算数). All or nothing: a
// row that cannot be read or would be refused is named ("第3行：…") and nothing is stored.
// The answer says how many budgets were stored.
Outcome importTable(SqlConnection &db, const QString &operatorName, const ImportTable &table);

// The rows for every view and the export (which importTable reads back): k_nian 年度,
// k_kmdh 科目代号, k_km 科目名称, k_hdys 核定预算数, k_yss 预算数.
RowTable table(const QList<Budget> &budgets);

// Completion of a budget in percent, two decimals: actual / approved × 100; nothing when no
// approved budget is given.
std::optional<Money> completion(Money actual, Money approved);

} // namespace budgets
} // namespace qv
