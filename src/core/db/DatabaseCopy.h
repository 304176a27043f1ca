#pragma once

#include <QString>

namespace qv {

class SqlConnection;

// Copies of books files. An open database in write-ahead-log mode is more than its main
// file (the log holds committed pages not yet written back), so a file copy of it can be
// old or torn. Every copy of a books file — a backup, a new account set from a template,
// the safety copy before a restore — goes through SQLite's online backup here: a consistent
// picture of everything committed, taken while other connections go on reading and writing.
namespace dbcopy {

// Replaces the whole content of the database open on `target` with that of `source`. Both
// stay open; `target` must not be inside a transaction (a restore into the open books).
void copyDatabase(SqlConnection &source, SqlConnection &target);

// Writes the database open on `source` to the file `path` as a single self-contained file
// (no log beside it): under a temporary name in the same folder first, synced, then renamed
// over `path`, so `path` is never left half-written. Refuses the source's own file. Sweeps the
// folder's abandoned partial copies first.
void copyDatabaseToFile(SqlConnection &source, const QString &path);

// Partial copies: a copy under way is written in its target folder as ".qv-<id>.part"
// (SQLite's "-journal", "-wal", "-shm" beside it while it is open), and its writer holds an
// exclusive flock on that file for as long as it writes, in whatever program. A partial copy
// whose lock can be taken was left by a writer that died; this removes those, never one being
// written.
QString partialCopyName(); // ".qv-<id>.part", a new id each time
void sweepAbandonedCopies(const QString &folder);

} // namespace dbcopy
} // namespace qv
