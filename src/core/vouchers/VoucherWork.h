#pragma once

#include <QString>

namespace qv {

class SqlConnection;

// Chores on the working tables of voucher entry and common vouchers.
namespace voucherwork {

// Deletes the working voucher lines and department amounts of one entry session of the
// operator, nobody else's.
void clearVoucherWork(SqlConnection &db, const QString &operatorName, const QString &sessionId);
// Keeps one blank line at the end of a common voucher's working lines.
void addBlankCommonLine(SqlConnection &db, const QString &commonVoucherCode);
// Empties the working lines of common vouchers.
void clearCommonVoucherWork(SqlConnection &db);

} // namespace voucherwork
} // namespace qv
