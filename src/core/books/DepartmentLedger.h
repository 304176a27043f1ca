#pragma once

#include "common/Money.h"
#include "common/RowTable.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// One department split row of a stored voucher line (reviewed or not, closed or not).
struct DepartmentLedgerRow {
    QString department;     // k_bm
    QString departmentName; // k_mc: the department's name; for a department deleted since, its code
                            // followed by "（已删除）"
    QString account;        // k_kmdh: the voucher line's account
    QString accountName;    // k_km: its name in the chart of the queried year
    QString date;           // k_rq
    QString summary;        // k_zy
    QString voucherText;    // pzzh: "收-12", "付-3", "转-7"
    int serial = 0;         // k_lsh
    Money debit;            // jfje: the split amount on the debit side, else 0
    Money credit;           // dfje: the split amount on the credit side, else 0
};

// The subtotal of one department over the rows listed.
struct DepartmentSubtotal {
    QString department;     // k_bm
    QString departmentName; // k_mc
    int rows = 0;
    Money debit;            // jfje
    Money credit;           // dfje
};

namespace departmentledger {

// The department split rows of the year "yyyy", or of its month "MM", newest voucher line first.
// An empty department means every department; a department includes its sub-departments (the
// codes that begin with its code). A split whose side is neither debit nor credit shows 0 on
// both sides.
QList<DepartmentLedgerRow> query(SqlConnection &db, const QString &year, const QString &month,
                                 const QString &department);

// The rows for every view: k_mc, k_kmdh, k_km, k_rq, k_zy, pzzh, jfje, dfje; k_bm and k_lsh
// without captions.
RowTable table(const QList<DepartmentLedgerRow> &rows);

// One subtotal per department of the rows, in department code order; nothing when a sum
// leaves the range of amounts.
std::optional<QList<DepartmentSubtotal>> subtotals(const QList<DepartmentLedgerRow> &rows);
// k_bm, k_mc, 记录数 (rows), jfje, dfje.
RowTable subtotalTable(const QList<DepartmentSubtotal> &subtotals);

} // namespace departmentledger
} // namespace qv
