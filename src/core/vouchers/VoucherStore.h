#pragma once

#include "common/Money.h"
#include "common/RowTable.h"
#include "vouchers/VoucherEntry.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// Reading stored vouchers (zw_pz rows sharing a date k_rq and a serial k_lsh).
namespace voucherstore {

// One voucher of a month's list.
struct VoucherListRow {
    QString date;        // k_rq
    int serial = 0;      // k_lsh
    VoucherKind kind = VoucherKind::Receipt;
    int kindNumber = 0;  // k_kjh
    int lines = 0;
    Money debitTotal;    // sum of k_jf
    Money creditTotal;   // sum of k_df
    QString counterAccount; // k_dfkm of the first line (receipt and payment vouchers)
    QString firstSummary;
    QString maker;       // k_zz
    bool reviewed = false; // k_fhf "1"
};

// The vouchers dated in the year-month "yyyy-MM", by date and serial.
QList<VoucherListRow> listMonth(SqlConnection &db, const QString &yearMonth);

// The kind of the stored voucher, nothing when there is none with that date and serial.
std::optional<VoucherKind> kindOf(SqlConnection &db, const QString &date, int serial);

// The rows printed on a voucher form: every column of the voucher's zw_pz rows, typed as the
// table declares them (amounts as Money), plus k_kmqc, the full name of the line's account in
// the chart of the voucher's year (the code when the account is missing there), in the order
// of k_id.
RowTable printLines(SqlConnection &db, const QString &date, int serial);

// The voucher total the form writes in capitals: the credit total of a receipt voucher,
// the debit total of payment and transfer vouchers; zero for no rows.
Money printTotal(SqlConnection &db, const QString &date, int serial, VoucherKind kind);

// The counter account of a receipt or payment voucher's first line as the printed form
// names it, code and name (k_km, in the chart of the voucher's year): "102--银行存款"; empty
// when there is none.
QString counterAccountName(SqlConnection &db, const QString &date, int serial);

} // namespace voucherstore
} // namespace qv
