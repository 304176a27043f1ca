#pragma once

#include "common/Money.h"
#include "common/Outcome.h"
#include "common/RowTable.h"
#include "review/VoucherQuery.h"
#include "vouchers/VoucherEntry.h"

#include <QList>
#include <QString>

namespace qv {

class SqlConnection;

// One line of a voucher as its page shows it: receipts and payments one amount (the credit
// of a receipt line, the debit of a payment line), transfers debit and credit.
struct VoucherPageLine {
    qint64 lineId = 0;     // k_id of the stored line
    QString summary;       // k_zy
    QString accountCode;   // k_kmdh
    QString accountName;   // k_km of the voucher's year; empty when the account has left the chart
    Money amount;          // receipt: k_df; payment and transfer: k_jf
    Money amount2;         // transfer: k_df
    bool departments = false; // k_bm "1": the line's amount is split over departments
};

// A stored voucher read for the single voucher page: the head of its first line and every line.
struct VoucherPage {
    QString date;            // k_rq
    int serial = 0;          // k_lsh
    int kindNumber = 0;      // k_kjh
    VoucherKind kind = VoucherKind::Receipt;
    QString counterAccount;  // k_dfkm (receipts and payments)
    QString counterName;     // its full name k_kmqc in the voucher's year
    QString chequeType;      // name of the settlement method k_zpl
    QString chequeNo;        // k_zph
    QString finManager;      // k_cwfzr
    QString maker;           // k_zz
    QString attachments;     // k_fj
    QList<VoucherPageLine> lines;
    // Set when a line's account is missing from the chart of the voucher's year: the page
    // still shows every line, and says so.
    QString warning;

    bool isEmpty() const { return lines.isEmpty(); }
};

// One department's share of a voucher line.
struct DepartmentShare {
    QString code;  // k_bm
    QString name;  // k_mc of zw_dept; empty when the department is gone
    Money amount;  // k_je
};

// Reading stored vouchers one at a time for the single voucher page and its department view.
// Nothing here writes: the page works from what it read.
namespace voucherpage {

// The vouchers dated in `period` ("yyyy" for a whole year, "yyyy-MM" for a month), in date
// and serial order, each once.
QList<VoucherKey> vouchersOf(SqlConnection &db, const QString &period);

// The voucher with that date and serial; empty (no lines) when there is none.
VoucherPage load(SqlConnection &db, const QString &date, int serial);

// The department shares of a stored line, the latest first.
QList<DepartmentShare> departmentShares(SqlConnection &db, qint64 lineId);

// The grid rows of a page: k_zy, k_kmdh, k_km, k_je, k_je2 (money), k_btn ("是" for a line
// with departments) and k_id.
RowTable linesTable(const VoucherPage &page);
// The grid rows of the department view: k_bm, k_mc, k_je (money).
RowTable sharesTable(const QList<DepartmentShare> &shares);

// "共查到 N 张符合条件的凭证"
QString countText(int vouchers);
// The warning of a voucher whose accounts are missing from the chart.
QString msgAccountMissing();

} // namespace voucherpage
} // namespace qv
