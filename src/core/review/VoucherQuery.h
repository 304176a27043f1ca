#pragma once

#include "common/DateShortcuts.h"
#include "common/Money.h"
#include "common/Outcome.h"
#include "vouchers/VoucherEntry.h"

#include <QDate>
#include <QTypeInfo>
#include <QList>
#include <QString>
#include <utility>

namespace qv {

class SqlConnection;

// What the voucher query lists: stored lines dated from..to, of one kind or all, whose
// summary, account code, account name or mnemonic contains the search text (as typed or as
// the sanitiser turns it; every character matches only itself); posted lines only when
// asked for.
struct VoucherFilter {
    QString from;       // "yyyy-MM-dd"
    QString to;         // "yyyy-MM-dd"
    int kind = 0;       // 0 all, 1 receipt, 2 payment, 3 transfer
    QString text;       // as typed; trimmed before the search
    bool posted = false; // 查看已登帐凭证: include lines already posted
};

// One stored voucher line as the query grid shows it (every zw_pz field the grid carries,
// visible or hidden, plus the account name and the display texts).
struct VoucherQueryRow {
    qint64 lineId = 0;        // k_id
    QString date;             // k_rq
    int serial = 0;           // k_lsh
    int kindNumber = 0;       // k_kjh
    int lineNo = 0;           // k_hang
    QString kindCode;         // k_pzzl
    QString kindText;         // 收款, 付款, 转帐
    QString summary;          // k_zy
    QString accountCode;      // k_kmdh
    QString accountName;      // k_km of the voucher's year; empty when the account has left the chart
    Money debit;              // k_jf
    Money credit;             // k_df
    QString counterAccount;   // k_dfkm
    Money rate;               // k_hl
    Money foreignDebit;       // k_wbjf
    Money foreignCredit;      // k_wbdf
    QString attachments;      // k_fj
    bool reviewed = false;    // k_fhf "1"
    bool posted = false;      // k_gzfh "1"
    bool booked = false;      // k_byjz "1"
    QString finManager;       // k_cwfzr
    QString bookkeeper;       // k_jz
    QString cashier;          // k_cn
    QString reviewer;         // k_fh
    QString maker;            // k_zz
    bool departments = false; // k_bm "1"
    QString chequeType;       // k_zpl
    QString chequeNo;         // k_zph

    QString reviewedText() const;  // 已复核 / 未复核
    QString postedText() const;    // 已过帐 / 未过帐
    QString bookedText() const;    // 已登帐 / 未登帐

    // Exchanges every member: a year's lines are turned round in place, and this costs a
    // fraction of the three whole moves of the generic swap. A member added above goes here too.
    friend void swap(VoucherQueryRow &a, VoucherQueryRow &b) noexcept;
};

// The rows of a query with the grid's footer: row count and exact sums. A sum that would
// leave the range of amounts is never shown clamped: the outcome is refused with
// Money::outOfRangeMessage() and the sums read 0.
struct VoucherQueryResult {
    QList<VoucherQueryRow> rows;
    Money debitTotal;
    Money creditTotal;
    Money foreignDebitTotal;
    Money foreignCreditTotal;
    Outcome outcome;
};

// A voucher: the lines sharing one date and serial.
struct VoucherKey {
    QString date;
    int serial = 0;
    bool operator==(const VoucherKey &) const = default;
};

// The right-click entry of the one-voucher toggle for the current line.
struct ReviewToggle {
    QString caption; // 审核(W) or 取消审核(W)
    bool enabled = false;
};

// The answer of a batch review or unreview.
struct BatchReviewResult {
    int vouchers = 0;  // vouchers changed
    int lines = 0;     // lines changed
    QString message;   // the count message, or why nothing qualified
    bool changed() const { return vouchers > 0; }
};

// Voucher query and review: listing stored voucher lines, reviewing (审核) and unreviewing
// them in a batch or one voucher at a time, and deleting a voucher.
//
// Review belongs to the voucher: every change of the mark covers all lines of the voucher
// (one date and serial), so a voucher is never left half reviewed even when the search text
// matched only some of its lines. Posted or booked lines are never changed. Deleting takes
// the voucher's department amounts with it in the same transaction.
namespace voucherquery {

// The lines of the filter, newest date first, highest serial first within a date, lines
// of a voucher in entry order. A line whose account has since left the chart is still listed.
VoucherQueryResult query(SqlConnection &db, const VoucherFilter &filter);

// Why a query that hides posted lines lists nothing although the range holds posted vouchers
// matching the rest of the filter (after closing, the month's vouchers are all posted):
// "本月凭证已登帐，勾选“查看已登帐凭证”可查看" (for a range of one month). Empty otherwise.
QString emptyListNote(SqlConnection &db, const VoucherFilter &filter);

// The vouchers of the listed lines, each once, in list order (凭证连打 prints them so).
QList<VoucherKey> listedVouchers(const QList<VoucherQueryRow> &rows);

// The from and to dates of a shortcut. "All time" runs from 2010-01-01 to the computer's
// clock date `today`, not to the working date.
std::pair<QDate, QDate> shortcutRange(DateShortcut shortcut, const QDate &workDate, const QDate &today);
// The filter the window opens with: the working month, all kinds, no text, posted hidden.
VoucherFilter defaultFilter(const QString &workDate);

// The questions asked before a batch change (Yes/No, "信息提醒").
QString reviewQuestion();
QString unreviewQuestion();

// Reviews (review true: the operator becomes the reviewer) or unreviews every listed voucher
// still open to it: unreviewed (or reviewed) and neither posted nor booked. One transaction.
// Vouchers are counted once each, by date and serial.
BatchReviewResult setCheck(SqlConnection &db, const QString &operatorName, const QList<VoucherQueryRow> &listed,
                           bool review);

// The toggle entry for the current line (caption by its mark, enabled only while the line is
// neither posted nor booked).
ReviewToggle toggleFor(const VoucherQueryRow &current);
// Reviews or unreviews one voucher as a whole: "操作成功！" on success; refused when there is
// no such voucher, it is posted or booked, or it already has the asked mark.
Outcome setVoucherReview(SqlConnection &db, const QString &operatorName, const QString &date, int serial,
                         bool review);
// The right-click toggle: the voucher of the current line changes to the other mark.
Outcome toggleReview(SqlConnection &db, const QString &operatorName, const VoucherQueryRow &current);

// The question before deleting (Yes/No, "信息提醒").
QString deleteQuestion();
// Checks whether the operator may delete the voucher, without deleting it: the refusal
// carries the window's message (review first, then posting, then the maker).
Outcome canDelete(SqlConnection &db, const QString &operatorName, const QString &date, int serial);
// Deletes the voucher's lines and their department amounts in one transaction, after the
// checks of canDelete, for an operator holding 凭证查询 or 凭证审核 (refused first otherwise).
Outcome deleteVoucher(SqlConnection &db, const QString &operatorName, const QString &date, int serial);

// Message texts.
QString msgNoVoucher(const QString &date, int serial);
QString msgReviewedNotDeletable();  // 已审核的凭证不能删除！
QString msgOtherMakersVoucher();     // 只有制证人本人才能删除凭证，...
QString msgPostedNotDeletable();    // 已登帐的凭证不能删除！

} // namespace voucherquery
} // namespace qv

// Rows are moved as plain memory when a list grows (every member is relocatable).
Q_DECLARE_TYPEINFO(qv::VoucherQueryRow, Q_RELOCATABLE_TYPE);
