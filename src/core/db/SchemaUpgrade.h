#pragma once

#include <QString>

namespace qv {

class CodeLevels;
class SqlConnection;

// Brings an account-set database written by an earlier release up to the current schema
// level (the date in zw_update). Each step runs in one transaction, so a failed upgrade
// leaves the file as it was and is simply tried again next time. Every step also adds the
// change log table when a set has none.
namespace schemaupgrade {

enum class Step {
    UpToDate,         // stamped 2013-05-21 or later: no row written (missing indexes are added, and
                      // rows earlier releases of this program wrote wrongly are repaired once)
    RaisedToCurrent,  // was 2013-05-20: now 2013-05-21
    OldDatabaseFixed, // had no zw_update: now 2013-05-20 (the next run raises it further)
};

inline const QString kCurrentLevel = QStringLiteral("2013-05-21");
inline const QString kFirstLevel = QStringLiteral("2013-05-20");

// One upgrade step, as run on every activation of the main window.
Step updateCwgl(SqlConnection &db, const CodeLevels &levels);
// Runs updateCwgl until the database is at the current level (used by the CLI).
void upgradeFully(SqlConnection &db, const CodeLevels &levels);

} // namespace schemaupgrade
} // namespace qv
