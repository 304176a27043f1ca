#pragma once

#include <QString>

namespace qv {

class SqlConnection;

// Per-account-set preferences kept in the account set's own tables: the look of the
// program (zw_skin) and the system parameters (zw_xtcs).
namespace preferences {

// The stored skin name (first row of zw_skin); empty when the table has no row.
QString skinName(SqlConnection &account);
// Stores the skin name in every row of zw_skin (a table without rows gets one).
void setSkinName(SqlConnection &account, const QString &name, const QString &operatorName = QString());

// True when a voucher is printed as soon as it is saved (zw_xtcs.cs_autoprin = "1").
bool autoPrint(SqlConnection &account);
void setAutoPrint(SqlConnection &account, bool on);

} // namespace preferences
} // namespace qv
