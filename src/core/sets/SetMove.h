#pragma once

#include "common/Outcome.h"

#include <QString>

namespace qv {

class DataModule;

// Moving a set between a books file in the data folder and a schema of its own on a server.
// The books are copied in one transaction on the target (bookscopy::copyBooks), checked there
// (every table's rows and amount sums equal the source's) and committed; only then does the
// catalog point at the new place. The source stays as it was until the user deletes it. Books
// of an earlier release are brought to this release's layout in the copy, in the same
// transaction; books of a newer one are refused.
namespace setmove {

struct Moved {
    Outcome outcome;
    QString dbName; // the set's new place as the catalog lists it
};

// To a new schema zt_<set number> on the server of `url` (a later free number when that schema
// is taken), from a books file or from a set on a server (the same one or another). A URL
// with a password is refused before anything is done.
Moved toServer(DataModule &dm, const QString &dbName, const QString &url);
// To a new books file cwgl_<set number>.mdb in the data folder (cwgl_<number>_2.mdb, … when
// that name is taken, as by the file the set was moved from).
Moved toFile(DataModule &dm, const QString &dbName);

// Writes the books of the set `dbName` (a server set) to the file `path` as an ordinary books
// file: the same copy as toFile, made under a temporary name beside `path` and renamed when
// checked. Throws DbError.
void writeServerSetToFile(DataModule &dm, const QString &dbName, const QString &path);

} // namespace setmove
} // namespace qv
