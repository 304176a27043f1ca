#pragma once

#include "common/CodeLevels.h"
#include "common/Money.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace qv {

class SqlConnection;

// The amounts statements take from the books of one year up to one month. Balances are in the
// account's own direction; a missing chart or ledger row gives 0.
class LedgerAmounts {
public:
    // Whether the year-end transfer of income and expenditure (its voucher of 31 December, once
    // closed) counts in the amounts: the balance sheet takes the books as they stand, the income
    // statement and the final accounts the year's income and expenditure before the transfer.
    enum class YearEndTransfer { Counts, Excluded };

    LedgerAmounts(SqlConnection &db, QString year, QString yearMonth, CodeLevels levels,
                  YearEndTransfer transfer = YearEndTransfer::Counts)
        : m_db(db), m_year(std::move(year)), m_yearMonth(std::move(yearMonth)), m_levels(levels),
          m_transfer(transfer)
    {
    }

    // The year's opening balance of the chart of accounts.
    Money opening(const QString &code);
    // The balance after the latest closed month up to the chosen one: the year-to-date row of a
    // closed month, or the balance brought forward at the start of the year (when a month holds
    // both, the year-to-date row is the later one); from the general ledger for level-1 codes
    // and the detail ledger otherwise, which alone carries sub-accounts.
    Money yearAmount(const QString &code);
    // The chosen month's net movement (its month-total row), from the general ledger for
    // level-1 codes and the detail ledger otherwise.
    Money monthAmount(const QString &code);

    // False once a stored amount could not be read (it was given as 0).
    bool allRead() const { return m_allRead; }

private:
    Money amountOf(const QVariant &stored);
    bool isLevel1(const QString &code) const { return code.size() == m_levels.boundary(1); }
    Money balanceUpTo(const QString &code, bool generalLedger);
    // What the closed year-end transfer moved on the account and its sub-accounts, taken back:
    // in the account's own direction, 0 before December or when the transfer is counted.
    Money transferTakenBack(const QString &code);

    SqlConnection &m_db;
    QString m_year;
    QString m_yearMonth;
    CodeLevels m_levels;
    YearEndTransfer m_transfer;
    // The closed transfer's lines by account (debit minus credit), read once.
    std::optional<QHash<QString, Money>> m_transferLines;
    bool m_allRead = true;
};

} // namespace qv
