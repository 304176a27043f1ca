#include "sets/Cleanup.h"

#include "changelog/ChangeLog.h"
#include "common/Dates.h"
#include "db/BooksLock.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/ServerSession.h"
#include "db/Transaction.h"
#include "session/AppContext.h"
#include "session/Rights.h"
#include "sets/Backup.h"

#include <QDir>

#include <optional>

namespace qv::cleanup {

CleanupResult run(const AppContext &ctx, Choice choice)
{
    SqlConnection &db = ctx.db();
    if (const Outcome allowed = rights::require(db, ctx.session().operatorName, Function::Cleanup); !allowed.ok)
        return {allowed, false};
    // Another program with the books open would go on showing, and writing beside, what the
    // cleanup removes.
    std::optional<BooksLock::Exclusive> use;
    if (!db.isServer())
        use.emplace(db.filePath());
    if (db.isServer() ? server::otherDesksOpen(db) : !use->taken())
        return {Outcome::refuse(QStringLiteral("该帐套正在被其他程序使用，请先退出后再清理数据！")), false};
    try {
        Transaction tx(db, Transaction::Immediate);
        if (choice == Choice::KeepBasics)
            schema::recreateBusinessTables(db);
        else
            schema::createAllTables(db, dates::today());
        // The log is not one of the tables the cleanup empties: it keeps its rows and records
        // the cleanup itself.
        changelog::record(db, ctx.session().operatorName, changelog::Kind::DataCleaned,
                          choice == Choice::KeepBasics ? QStringLiteral("保留基本信息") : QStringLiteral("删除所有数据"));
        tx.commit();
    } catch (const DbError &e) {
        return {Outcome::refuse(e.message()), false};
    }
    const bool gone = db.lookupValue(QStringLiteral("select count(*) from zw_user where u_name=?"),
                                     {ctx.session().operatorName})
                          .toInt()
                      == 0;
    return {Outcome::success(QStringLiteral("删除完成！")), gone};
}

BackupFirst backupFirst(const AppContext &ctx)
{
    // Part of the cleanup: the right to clean up is enough, without the right to back up.
    if (const Outcome allowed = rights::require(ctx.db(), ctx.session().operatorName, Function::Cleanup); !allowed.ok)
        return {allowed, QString()};
    const QString folder = backup::defaultBackupFolder(ctx.dm().home());
    if (!QDir().mkpath(folder))
        return {Outcome::refuse(QStringLiteral("数据库备份失败！\n无法建立备份文件夹 %1。").arg(QDir::toNativeSeparators(folder))),
                QString()};
    const backup::BackupResult result = backup::copySetToFolder(ctx.dm(), ctx.dm().accountDbName(), folder);
    if (!result.outcome.ok)
        return {Outcome::refuse(QStringLiteral("数据库备份失败！\n") + result.outcome.message), QString()};
    return {result.outcome, result.file};
}

} // namespace qv::cleanup
