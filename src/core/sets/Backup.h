#pragma once

#include "common/Outcome.h"
#include "db/Schema.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace qv {

class AppContext;
class DataModule;

// Backup and restore of account-set books. Every copy is taken through SQLite's online backup
// from one read snapshot (consistent while the program and others go on writing), written under
// a temporary name in the target folder, checked (it opens and passes integrity_check), synced
// and only then renamed into place. A backup never replaces an existing file; a restore keeps
// the replaced books as a backup beside them and swaps the new file in with one rename.
namespace backup {

// Called with the fraction of the work done so far (0 to 1).
using Progress = std::function<void(double fraction)>;

// Backups stamped with a newer layout (schema::kKnownLayoutVersion) are refused by a restore.
inline constexpr int kKnownLayoutVersion = schema::kKnownLayoutVersion;

struct BackupResult {
    Outcome outcome; // success carries "备份完成！"
    QString file;    // the backup file written
};

struct RestoreResult {
    Outcome outcome;  // success carries "恢复完成！"
    QString keptFile; // the replaced books, kept beside them (empty when there were none)
};

// The catalog's name and unit name of the set stored in data/<dbName> (empty when not listed).
struct SetNames {
    QString name; // zt_name
    QString unit; // dw_name
};
SetNames setNames(DataModule &dm, const QString &dbName);

// Set name + "yy_MM_dd_hh_mm_ss" + ".DAT"; characters a file name cannot hold become "_".
QString backupFileName(const QString &setName, const QDateTime &when);
// The data home's backup folder (the default target; created when missing by the backup).
QString defaultBackupFolder(const QString &home);

// Backs up the account set stored in data/<dbName> (open or not) into `folder`, named after
// its catalog name. A file of that name already there gets a suffix "_2", "_3", ... instead of
// being overwritten. Refuses an empty, missing or read-only folder. Checks no right: for the
// core operations below, which check their own first.
BackupResult copySetToFolder(DataModule &dm, const QString &dbName, const QString &folder,
                             const Progress &progress = {}, const QDateTime &when = QDateTime::currentDateTime());
// The account-set list's backup of any set: copySetToFolder for an operator holding the right
// 帐套管理 in the open books (the list belongs to it).
BackupResult backupSet(DataModule &dm, const QString &dbName, const QString &folder, const QString &operatorName,
                       const Progress &progress = {}, const QDateTime &when = QDateTime::currentDateTime());
// The same for the open account set, for an operator holding the right 数据备份.
BackupResult backupOpenSet(const AppContext &ctx, const QString &folder, const Progress &progress = {},
                           const QDateTime &when = QDateTime::currentDateTime());

// Refuses a file chosen for a restore that is missing or is no plain file, naming what it is
// (a folder, a pipe, a device); empty for a plain file.
QString notARegularFile(const QString &path);

// Removes what interrupted backups and restores left in `folder`: partial copies whose writer
// is gone, and books a restore kept just before its swap (named as kept copies when the swap
// took place, removed when it did not). Run at start and before each backup and restore.
void sweepLeftovers(const QString &folder);

// The books a restore replaced, kept in the data folder beside the set's file.
struct KeptCopy {
    QString file;   // full path
    QString dbName; // the set whose books they were ("cwgl_100001.mdb")
    QDateTime time; // when the restore replaced them
    qint64 size = 0;
};
// Newest first.
QList<KeptCopy> keptCopies(const QString &home);
// Deletes one of them; refuses any other file.
Outcome deleteKeptCopy(const QString &home, const QString &file);

// Checks a file chosen for a restore: an SQLite database that passes integrity_check, holds
// the account-set tables and is not stamped with a newer layout. The refusal names the reason.
Outcome checkBackupFile(const QString &path);

// Restores the open account set from `file`: copies it beside the books, brings the copy to
// the current schema level and checks that it holds every table and column and passes the
// integrity check; only then, while no other program has the books open, keeps the current
// books (as a kept copy) and swaps the copy in. If the books in place then fail to open, the
// previous ones are put back. Reloads the set's information into the session. A refusal leaves
// the books untouched and open; an operator without the right 数据恢复 is refused first.
RestoreResult restoreOpenSet(const AppContext &ctx, const QString &file, const Progress &progress = {});
// Restores a set that is not open (the account-set list's restore), for an operator holding
// the right 帐套管理 in the open books. Either restore records itself, under the operator's
// name, in the change log of the books it brings back.
RestoreResult restoreSet(DataModule &dm, const QString &dbName, const QString &file, const QString &operatorName,
                         const Progress &progress = {});

} // namespace backup
} // namespace qv
