#pragma once

#include <QList>
#include <QString>

namespace qv {

class SqlConnection;

// Copies of a set's books between the engines: a books file and a set's schema on a server
// hold the same tables, and a set moves from one to the other (or is backed up from a server
// into an ordinary books file) by copying every table row by row, its identities kept. The
// copy is then checked against its source by what each table holds.
namespace bookscopy {

// What one table holds: its rows and the sum of each amount column.
struct TableFigures {
    QString table;
    qint64 rows = 0;
    QList<qint64> sums;
    bool operator==(const TableFigures &) const = default;
};

// The tables of the books that are copied: every table of the layout and the change log,
// those present in the books open on `db`.
QStringList tablesOf(SqlConnection &db);
// The figures of those tables.
QList<TableFigures> figures(SqlConnection &db, const QStringList &tables);

// Writes every table of the books open on `source` into the books open on `target`, which
// are made from scratch (tables dropped and created). Runs inside the caller's transaction on
// `target`, so a failure leaves nothing; the caller holds `source` still (its write lock).
// Then compares the figures of both: a difference throws DbError naming the table. Books of a
// newer layout than this release knows are refused before anything is written; the copy
// takes its source's layout version.
void copyBooks(SqlConnection &source, SqlConnection &target);

} // namespace bookscopy
} // namespace qv
