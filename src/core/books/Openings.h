#pragma once

#include "common/CodeLevels.h"

#include <QString>

namespace qv {

class SqlConnection;

// The year's opening balances as the ledgers carry them. The chart of accounts holds each
// account's opening balance of the year (k_ye); the ledgers copy it into their opening rows
// ('1', 上年结转) and every year-to-date balance ('4') and running day balance ('2') builds on
// it. These routines keep the ledgers in step with the chart, whenever the chart changes, and
// carry a closed year's balances into the next year's chart. They write inside the caller's
// transaction.
namespace openings {

// True when the year's ledgers hold opening rows, that is some month of the year was closed.
bool ledgersOpened(SqlConnection &db, const QString &year);

// Writes the year's opening rows into the ledgers: one detail-ledger row per chart account
// and one general-ledger row per level-1 account, replacing any there were.
void buildOpeningRows(SqlConnection &db, const CodeLevels &levels, const QString &year);

// Brings the year's ledgers in step with the chart's opening balances after a change to the
// chart (an opening balance entered or changed, an account added, moved or deleted, a chart
// imported): the opening rows follow the chart, and, where one changed, every year-to-date
// balance of the year and every running day balance from the year on is worked out again
// from its opening and its sums. Does nothing for a year whose ledgers hold no opening rows
// yet: its first closing writes them. Returns whether any opening row changed.
bool followChart(SqlConnection &db, const CodeLevels &levels, const QString &year);

// Carries the closed year's closing balances into the next year's chart. Accounts of the
// year missing from the next year's chart are copied into it; every account carried from the
// year opens at its closing balance, plus the opening balances of sub-accounts added to the
// next year only (they were rolled up into it when entered). Accounts added to the next year
// are kept, with their openings. The next year's ledgers then follow its chart (followChart).
// The year must have a chart.
void carryIntoNextYear(SqlConnection &db, const CodeLevels &levels, const QString &year);

// True when the year after `year` has a chart of accounts.
bool nextYearExists(SqlConnection &db, const QString &year);

} // namespace openings
} // namespace qv
