#pragma once

#include "common/Outcome.h"
#include "sets/AccountSets.h"
#include "statements/StatementKind.h"
#include "statements/StatementRows.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// 汇总报表: one statement of one month summed over several account sets, as a federation's
// accounting centre hands it in. Each set generates its own statement; the sum is made cell by
// cell from the stored months and is never written into any set.
namespace consolidation {

// One set's generated month of the statement.
struct Member {
    QString title; // the set's name, for messages
    QString currency; // the set's bookkeeping currency (zt_jzbwb); sets of different ones never add up
    QList<StatementRow> rows;
};

struct Result {
    Outcome outcome;
    QList<StatementRow> rows;
    QStringList members; // the titles summed, in order
};

// Sums the members' rows. The rows must agree in number and in every column that names a row
// (codes and items) — a template changed in one set is refused, naming up to 20 such rows; a
// remark (说明) is kept where every set gives the same one. Amounts add exactly; a total out of
// range is refused. The budget's completion percentage is computed again from the summed
// figures. The funds collection statement, one row per unit, lists every set's rows under each
// other and adds a 合计 row.
Result combine(const StatementDescription &d, const QList<Member> &members);

// One set of the catalog to read: its file in data/ or its place on a server.
struct Source {
    QString dbName;
    QString title;
    QString currency;
};
// The set of a catalog row, as consolidate reads it.
Source sourceOf(const accountsets::AccountSet &set);

// Opens each set in turn beside whatever this program has open, only to read it, checks the
// statement's right of the operator there, reads the month ("yyyy-MM"), checks the operator's
// password against every set (on the machine's other cores while the sets are read; a stored
// hash that several sets share is checked once) and sums (combine). A set that cannot be opened,
// where the password or the right is refused, or whose month is not generated, refuses the whole
// consolidation naming the set; what a set answers is told only when the password opens every
// set before it, else the first set it does not open is named. Nothing is written into any set.
Result consolidate(const QString &home, const QList<Source> &sources, StatementKind kind, const QString &yearMonth,
                   const QString &operatorName, const QString &password);

} // namespace consolidation
} // namespace qv
