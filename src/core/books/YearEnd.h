#pragma once

#include "books/Closing.h"
#include "common/ComboItems.h"
#include "common/Money.h"
#include "common/Outcome.h"

#include <QList>
#include <QString>

namespace qv {

class SqlConnection;

// The year end of income and expenditure (结转本年收支): one transfer voucher, dated the last
// day of December, that brings every income and expenditure account to zero against the
// surplus account, so the new year opens with income and expenditure at zero and the year's
// surplus in 结余. The voucher is an ordinary one: reviewed, printed and closed like any other.
namespace yearend {

// The surplus account of the union chart, chosen unless another equity account is asked for.
inline const QString kSurplusAccount = QStringLiteral("331");

// The summary every line of the transfer voucher carries. A transfer voucher of 31 December
// whose lines carry it, keyed by hand or made here, is the year-end transfer: the income
// statement and the final accounts show the year's income and expenditure as they stood
// before it.
inline const QString kTransferSummary = QStringLiteral("结转本年收支");

// One income or expenditure account (class 5, without sub-accounts) and its balance in its own
// direction: its opening balance and every voucher line of the year, closed or not.
struct IncomeBalance {
    QString code;
    QString name;
    QString side; // "1" 借 (expenditure), "2" 贷 (income)
    Money balance;
};

// The year's income and expenditure accounts that hold a balance, by code.
QList<IncomeBalance> incomeBalances(SqlConnection &db, const BooksPeriod &period);

// The accounts a transfer may go to: the working year's equity accounts (class 3) without
// sub-accounts, "code name", by code.
QList<ComboItem> surplusAccounts(SqlConnection &db, const BooksPeriod &period);

// What a transfer would write, for the window to show before it is made.
struct TransferPreview {
    QList<IncomeBalance> accounts;
    Money income;      // the income accounts' balances
    Money expenditure; // the expenditure accounts' balances
    Money surplus;     // income - expenditure: the year's surplus (a deficit when negative)
};
TransferPreview previewTransfer(SqlConnection &db, const BooksPeriod &period);

// True when December of the working year is closed: the transfer then takes it back first.
bool decemberClosed(SqlConnection &db, const BooksPeriod &period);

struct TransferRequest {
    QString target = kSurplusAccount; // the equity account that takes the surplus
    QString finManager;               // 财务负责人 written on the voucher
    // December already closed: take it back first, in the same transaction (the window asks).
    bool reopenDecember = false;
};

struct TransferResult {
    Outcome outcome;
    QString date;       // "yyyy-12-31"
    int serial = 0;     // k_lsh
    int kindNumber = 0; // k_kjh of the transfer kind
    int lines = 0;
    Money surplus;
};

// Makes the transfer voucher of the working year, unreviewed, in one transaction. Refuses an
// operator without the right 本月结帐, a target that is not an equity account without
// sub-accounts of the year, a closed December (unless asked to take it back), and answers "没有需要结转的收支余额" when every income and
// expenditure account already stands at zero (nothing is written).
TransferResult makeTransferVoucher(SqlConnection &db, const BooksPeriod &period, const TransferRequest &request);

// The new year's check: refused, naming every income and expenditure account that still holds
// a balance at the end of the year, one per line.
Outcome checkIncomeCleared(SqlConnection &db, const BooksPeriod &period);

} // namespace yearend
} // namespace qv
