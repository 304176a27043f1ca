#pragma once

#include <QString>

namespace qv {

class SqlConnection;

// Where the writable data lives: the data home ($QUORVANE_HOME, else the per-user data
// folder) with data/codeinfo.dll (the catalog of account sets), data/cwgl.mdb (the default
// account set) and data/cwgl_NNNNNN.mdb (further sets).
namespace datahome {

// The given folder if not empty, else $QUORVANE_HOME, else the per-user data folder.
QString resolve(const QString &explicitHome = QString());
QString dataDir(const QString &home);
QString catalogPath(const QString &home);
QString accountSetPath(const QString &home, const QString &dbName);
// True for a bare file name such as "cwgl_100001.mdb": no folder part, nothing hidden.
bool isSafeDbName(const QString &dbName);

// Creates the home and its data folder when missing, then the catalog (with the default
// set's row) and the default account set, each only when its file is missing. A file is
// built under a temporary name and renamed when complete, so a crash never leaves half a
// database behind. Existing files are never touched. Throws DbError naming what failed.
void ensure(const QString &home);
// Writes the default set's content into empty books: every table, the standard chart of the
// current year and its statement templates.
void fillDefaultSet(SqlConnection &conn);

} // namespace datahome
} // namespace qv
