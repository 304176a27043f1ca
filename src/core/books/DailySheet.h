#pragma once

#include "common/CodeLevels.h"
#include "common/Money.h"

#include <QList>
#include <QString>

namespace qv {

class SqlConnection;

// One line of the daily settlement sheet (zw_rjd) of the cash or the bank account.
struct DailySheetLine {
    QString date;          // k_rq
    QString accountLabel;  // k_hjkm: code + "-" + name
    Money carriedIn;       // k_zrjc 昨日结存: the balance at the end of the previous day
    Money received;        // k_brgs 本日共收
    Money paid;            // k_brgf 本日共付
    Money carriedOut;      // k_brjc 本日结存
    QString note;          // k_note: "现金收付款凭证共N张" / "银行收付款凭证共N张"
    int voucherCount = 0;
};

namespace dailysheet {

// Computes the day's sheet straight from the vouchers (reviewed or not, closed or not): one
// line for the first cash account and one for the first bank account of the day's year,
// counting what the journal counts: the lines posted to the account or its sub-accounts, and
// the receipt and payment lines that name one of them as counter account.
// Replaces the operator's stored sheet lines with them, in one transaction, and returns them.
QList<DailySheetLine> compute(SqlConnection &db, const CodeLevels &levels, const QString &day,
                              const QString &operatorName);

} // namespace dailysheet
} // namespace qv
