#pragma once

#include "common/Outcome.h"

#include <QString>

namespace qv {

class SqlConnection;

// What must hold for vouchers to reach the ledgers: the same answer for entry, modification,
// imports and closing.
namespace postingrules {

// True when closing has posted the month or a later month. Closing goes month by month, so a
// voucher saved there could never be posted: it would stay out of the ledgers for good.
bool monthClosed(SqlConnection &db, const QString &yearMonth);
// 该月份已经结帐，不能录入凭证！
QString msgMonthClosed();

// Refuses, naming the lines, when a line of the days from..to (dates "yyyy-MM-dd") has an
// account, or a receipt or payment line a named counter account, that the chart of `year` lacks:
// closing would leave its amount out of the ledgers.
Outcome checkLineAccounts(SqlConnection &db, const QString &year, const QString &from, const QString &to);

} // namespace postingrules
} // namespace qv
