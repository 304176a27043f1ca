#pragma once

#include "common/CodeLevels.h"
#include "common/Money.h"
#include "common/RowTable.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// One level-1 account of the account summary. A value the books do not have (no opening in the
// year's chart, no ledger row for the month because the month is not closed) is empty, not 0.
struct AccountSummaryRow {
    QString code;                         // k_kmdh
    QString name;                         // k_km
    std::optional<Money> opening;         // qcye: the year's opening balance
    std::optional<Money> monthDebit;      // bqjf
    std::optional<Money> monthCredit;     // bqdf
    std::optional<Money> monthNet;        // bqye: the month's net movement
    std::optional<Money> yearDebit;       // ljjf
    std::optional<Money> yearCredit;      // ljdf
    std::optional<Money> yearBalance;     // ljye: the balance at the end of the month

    // True when any of the seven values is non-zero (an empty value counts as zero).
    bool hasAmounts() const;
};

// The footer of the summary: the balances are not summed, only openings and movements.
struct AccountSummaryTotals {
    Money opening;
    Money monthDebit;
    Money monthCredit;
    Money yearDebit;
    Money yearCredit;
};

namespace accountsummary {

// Every level-1 account (codes of the account set's own level-1 length) of the year's chart,
// by code, with its opening balance and the month-total and year-to-date rows that month-end
// closing wrote for the month "MM" of the year. Unless withZero, accounts without any
// non-zero value are left out.
QList<AccountSummaryRow> query(SqlConnection &db, const CodeLevels &levels, const QString &year,
                               const QString &month, bool withZero);

// The footer sums, or nothing when a sum leaves the range of amounts.
std::optional<AccountSummaryTotals> totals(const QList<AccountSummaryRow> &rows);

// The rows for every view: k_kmdh, k_km, qcye, bqjf, bqdf, bqye, ljjf, ljdf, ljye.
RowTable table(const QList<AccountSummaryRow> &rows);

} // namespace accountsummary
} // namespace qv
