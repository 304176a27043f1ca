#pragma once

#include <QString>

namespace qv {

class SqlConnection;

// Numbers are the highest stored number plus one, read at the moment of saving.

// The highest value of the column plus one, "1001" for an empty table.
QString nextSerial(SqlConnection &db, const QString &table, const QString &column);
// The same on the catalog, "100001" for an empty catalog (account-set numbers).
QString nextCatalogSerial(SqlConnection &catalog, const QString &table, const QString &column);
// The next voucher serial (k_lsh) of the year-month "yyyy-MM", over all kinds, from 1.
QString nextVoucherSerial(SqlConnection &db, const QString &yearMonth);
// The next number (k_kjh) of the voucher kind "1", "2" or "3" within the year-month, from 1.
QString nextKindNumber(SqlConnection &db, const QString &yearMonth, const QString &kind);

} // namespace qv
