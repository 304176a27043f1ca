#pragma once

#include "common/CodeLevels.h"
#include "common/Money.h"

#include <QString>
#include <QVariant>

namespace qv {

class SqlConnection;

// The amounts statements take from the books of one year up to one month. Balances are in the
// account's own direction; a missing chart or ledger row gives 0.
class LedgerAmounts {
public:
    LedgerAmounts(SqlConnection &db, QString year, QString yearMonth, CodeLevels levels)
        : m_db(db), m_year(std::move(year)), m_yearMonth(std::move(yearMonth)), m_levels(levels)
    {
    }

    // The year's opening balance of the chart of accounts.
    Money opening(const QString &code);
    // The balance after the latest closed month up to the chosen one: the year-to-date row of a
    // closed month, or the balance brought forward at the start of the year (when a month holds
    // both, the year-to-date row is the later one); from the general ledger for level-1 codes
    // and the detail ledger otherwise, which alone carries sub-accounts.
    Money yearAmount(const QString &code) { return balanceUpTo(code, isLevel1(code)); }
    // The chosen month's net movement (its month-total row), from the general ledger for
    // level-1 codes and the detail ledger otherwise.
    Money monthAmount(const QString &code);

    // False once a stored amount could not be read (it was given as 0).
    bool allRead() const { return m_allRead; }

private:
    Money amountOf(const QVariant &stored);
    bool isLevel1(const QString &code) const { return code.size() == m_levels.boundary(1); }
    Money balanceUpTo(const QString &code, bool generalLedger);

    SqlConnection &m_db;
    QString m_year;
    QString m_yearMonth;
    CodeLevels m_levels;
    bool m_allRead = true;
};

} // namespace qv
