// Backup and restore of the books of --set, and data cleanup.

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "session/AppContext.h"
#include "sets/Backup.h"
#include "sets/Cleanup.h"

#include <QDir>

namespace qv {

namespace {

int runBackup(CliContext &ctx, QStringList args)
{
    // Arguments are checked before the right here, which is the reverse of the accounts commands.
    QString folder = takeOption(args, QStringLiteral("--to"));
    requireNoMoreArguments(args);
    ctx.requireRight(Function::Backup);
    // One copy of the context serves both the default folder and the backup.
    const AppContext app = ctx.context();
    // With no --to, the default folder under the data home is used and created; QDir::mkpath also
    // succeeds when the folder already exists.
    if (folder.isEmpty()) {
        folder = backup::defaultBackupFolder(app.dm().home());
        QDir().mkpath(folder);
    }
    const backup::BackupResult result = backup::backupOpenSet(app, folder);
    ctx.check(result.outcome);
    ctx.setHeader({QStringLiteral("file")});
    // Native separators make the path print with backslashes on Windows.
    ctx.row({QDir::toNativeSeparators(result.file)});
    return 0;
}

int runRestore(CliContext &ctx, QStringList args)
{
    // Exactly one argument is allowed, and it may not start with --, so a mistyped option is a
    // usage error instead of a file name.
    if (args.size() != 1 || args.at(0).startsWith(QLatin1String("--")))
        throw UsageError(QStringLiteral("用法：quorvane-cli restore 备份文件"));
    ctx.requireRight(Function::Restore);
    const backup::RestoreResult result = backup::restoreOpenSet(ctx.context(), args.at(0));
    ctx.check(result.outcome);
    ctx.setHeader({QStringLiteral("kept")});
    ctx.row({QDir::toNativeSeparators(result.keptFile)});
    return 0;
}

int runCleanup(CliContext &ctx, QStringList args)
{
    const bool keep = takeFlag(args, QStringLiteral("--keep-basics"));
    const bool everything = takeFlag(args, QStringLiteral("--everything"));
    const bool backupFirst = takeFlag(args, QStringLiteral("--backup-first"));
    requireNoMoreArguments(args);
    // One test covers both mistakes: both flags given, or neither.
    if (keep == everything)
        throw UsageError(QStringLiteral("请选择 --keep-basics（保留基本信息）或 --everything（删除所有数据）之一。"));
    ctx.requireRight(Function::Cleanup);
    const AppContext app = ctx.context();
    if (backupFirst) {
        // Asked for and failed: nothing is deleted (no one is there to be asked whether to go on).
        const cleanup::BackupFirst made = cleanup::backupFirst(app);
        ctx.check(made.outcome);
        ctx.message(QDir::toNativeSeparators(made.file));
    }
    const cleanup::CleanupResult result =
        cleanup::run(app, keep ? cleanup::Choice::KeepBasics : cleanup::Choice::Everything);
    ctx.check(result.outcome);
    // app was copied before the cleanup ran, so it still holds the operator's name even though
    // that operator no longer exists.
    if (result.operatorGone)
        ctx.message(QStringLiteral("操作员“%1”已不存在，请以 admin（密码为空）登录。").arg(app.session().operatorName));
    return 0;
}

// Unlike the other registrations shown, these three pass a fifth argument, true; batch's runLine
// opens no per-line transaction for a command whose handlesTheFile is set.
const CliRegistration kBackup({QStringLiteral("backup"), QStringLiteral("[--to 文件夹]"),
                               QStringLiteral("数据备份：把 --set 的帐套备份到文件夹（默认为数据目录下的 backup），显示备份文件"),
                               runBackup, true});
const CliRegistration kRestore({QStringLiteral("restore"), QStringLiteral("备份文件"),
                                QStringLiteral("数据恢复：检查备份文件后用它替换 --set 的帐套，原帐套另存于其旁"),
                                runRestore, true});
const CliRegistration kCleanup({QStringLiteral("cleanup"), QStringLiteral("--keep-basics|--everything [--backup-first]"),
                                QStringLiteral("数据清理：清空营业数据（保留科目、人员、部门）或删除所有数据"),
                                runCleanup, true});

} // namespace
} // namespace qv
