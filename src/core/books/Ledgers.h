#pragma once

#include "common/Money.h"
#include "common/Outcome.h"

#include <QList>
#include <QTypeInfo>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// One stored row of the detail ledger (zw_mxz) or the general ledger (zw_zz, whose rows have no
// foreign-currency amounts, cheque or counter account), with the account's name in the chart
// of the queried year.
struct LedgerRow {
    qint64 id = 0;
    QString year;           // k_nian
    QString date;           // k_rq
    QString account;        // k_kmdh
    QString accountName;    // k_km
    QString voucherText;    // k_pzzh: "现收-12", "转-7", ... on postings; empty on totals
    QString summary;        // k_zy
    QString settlement;     // k_zpl
    QString chequeNo;       // k_zph
    QString currency;       // k_bb
    Money rate;             // k_hl
    Money debit;            // k_jf
    Money foreignDebit;     // k_wbjf
    Money credit;           // k_df
    Money foreignCredit;    // k_wbdf
    Money balance;          // k_ye: 0 on postings, the net movement on month totals, else the balance
    Money foreignBalance;   // k_wbye: as stored, like k_ye; never shown as the balance
    QString counterAccount; // k_dfkm
    QString direction;      // k_jdfx: "借" or "贷"
    QString kind;           // k_flag: "0" posting, "1" opening, "2" day, "3" month, "4" year to date
    // The balance after the row as ledger paper shows it on every row, worked out by the ledger
    // queries from the amounts and the account's side in the chart: its size, never negative,
    // and the side it stands on, "借" or "贷", or "平" when it is nothing.
    Money runningBalance;
    QString balanceSide;
    // The foreign-currency balance after the row, worked out the same way from the foreign
    // amounts (zero in the general ledger, which has none) and read on the side balanceSide
    // shows, or the account's own side when that is "平": the one 借或贷 column of ledger paper
    // stands for both balances, so it is negative only when the foreign balance stands on the
    // other side from the amount balance.
    Money runningForeignBalance;
};

} // namespace qv

// Texts and amounts move in memory as they are: a year's rows grow the list without copying each row.
Q_DECLARE_TYPEINFO(qv::LedgerRow, Q_RELOCATABLE_TYPE);

namespace qv {

// An account that has ledger rows in the queried period, for the account lists.
struct LedgerAccount {
    QString code;
    QString label; // code + "-" + name
};

// The period of a ledger query: a year, or one month of it.
struct LedgerPeriod {
    QString year;  // "yyyy"
    QString month; // "MM", or empty for the whole year
};

namespace ledgers {

// Every query below fills in the balance after each row: each account starts from its balance
// before the period (the year's opening and the movements since, so a month reads on from the
// months before it), an opening row adds its balance, and each movement (a posting; in the
// general ledger a month total) moves it by its debit and credit: a debit raises a debit-side
// account, a credit a credit-side one. Throws DbError when a balance leaves the range of amounts.

// General ledger of the level-1 accounts: opening, month-total and year-to-date rows, by
// account, date and the order closing wrote them. Empty account: every account.
QList<LedgerRow> generalLedger(SqlConnection &db, const LedgerPeriod &period, const QString &account = {});
QList<LedgerAccount> generalLedgerAccounts(SqlConnection &db, const LedgerPeriod &period);

// Detail ledger of every account except cash and bank accounts, which the journal shows.
QList<LedgerRow> detailLedger(SqlConnection &db, const LedgerPeriod &period, const QString &account = {});
QList<LedgerAccount> detailLedgerAccounts(SqlConnection &db, const LedgerPeriod &period);

// Journal of a cash or bank account: postings, then the day total of each date, month totals
// and the year to date on a month's last day. Empty account: every cash and bank account.
QList<LedgerRow> journal(SqlConnection &db, const LedgerPeriod &period, const QString &account = {});
// The cash and bank accounts of the year, in the chart's order.
QList<LedgerAccount> journalAccounts(SqlConnection &db, const QString &year);
// Whether the journal can be shown over the year's journalAccounts: a year without cash or
// bank accounts is refused ("会计科目不正确，请检查科目帐户信息！"), and so is an account given
// that is not one of them.
Outcome checkJournal(const QList<LedgerAccount> &accounts, const QString &year, const QString &account = {});

// The voucher behind a posting row: its date and the serial number after the first "-" of its
// number text; nothing for rows without a number text.
struct VoucherRef {
    QString date;
    int serial = 0;
};
std::optional<VoucherRef> voucherOf(const LedgerRow &row);

} // namespace ledgers
} // namespace qv
