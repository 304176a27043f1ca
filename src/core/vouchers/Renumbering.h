#pragma once

#include "common/Outcome.h"

#include <QString>

namespace qv {

class SqlConnection;

// The answer of a renumbering.
struct RenumberResult {
    Outcome outcome;   // "凭证号整理完毕！", or the refusal
    int vouchers = 0;  // vouchers of the month
    int changed = 0;   // vouchers whose serial or kind number changed
    explicit operator bool() const { return outcome.ok; }
};

// Renumbering of a month's vouchers (整理凭证号): serials k_lsh run 1, 2, 3, ... in date
// order, ties in date keeping the order of the old serials; kind numbers k_kjh run 1, 2, 3,
// ... per voucher kind in the same order. A voucher is the set of lines with one date and
// serial; its lines keep one common serial and kind number.
//
// One transaction holding the write lock from its start. No two vouchers ever share a date
// and serial, not even between two statements: vouchers are moved one at a time in an order
// that never lands one on a serial another voucher of its date still holds.
//
// A month with posted or booked lines is refused: its ledger rows carry the voucher numbers
// they were written with, and renumbering would leave them pointing at numbers that no longer
// exist. Take the month back first, renumber, and close it again.
namespace renumbering {

RenumberResult renumberMonth(SqlConnection &db, const QString &yearMonth, const QString &operatorName);

QString msgDone();          // 凭证号整理完毕！
QString msgPostedMonth();   // the refusal for a month with posted lines

} // namespace renumbering
} // namespace qv
