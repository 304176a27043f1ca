// log: the change log of the account set, for the administrator.

#include "CliCommand.h"
#include "CliContext.h"
#include "changelog/ChangeLog.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "session/SessionState.h"

namespace qv {

namespace {

// An absent option gives an empty string, meaning no bound. A given value must be a valid
// yyyy-MM-dd date.
QString dateOption(QStringList &args, const QString &name)
{
    const QString value = takeOption(args, name);
    if (!value.isEmpty() && !dates::isValidText(value))
        throw UsageError(QStringLiteral("日期“%1”无效，应写作 yyyy-MM-dd。").arg(value));
    return value;
}

int runLog(CliContext &ctx, QStringList args)
{
    const QString from = dateOption(args, QStringLiteral("--from"));
    const QString to = dateOption(args, QStringLiteral("--to"));
    const QString user = takeOption(args, QStringLiteral("--user"));
    requireNoMoreArguments(args);
    // The dates are compared as strings, which orders them correctly only because both were
    // validated as yyyy-MM-dd; for example "2024-01-31" < "2024-02-01".
    if (!from.isEmpty() && !to.isEmpty() && from > to)
        throw UsageError(QStringLiteral("开始日期不能晚于结束日期。"));
    SqlConnection &db = ctx.openBooks().account();
    // Access is decided by changelog::mayRead for the operator, not by requireRight, so the books
    // must be open before the check.
    if (!changelog::mayRead(db, ctx.session().operatorName))
        throw Refusal(changelog::msgAdministratorOnly());
    // Empty from, to or user values are passed through as they are, meaning no filter on that
    // field.
    ctx.rows(changelog::table(changelog::list(db, from, to, user)));
    return 0;
}

const CliRegistration kLog({QStringLiteral("log"), QStringLiteral("[--from yyyy-MM-dd] [--to yyyy-MM-dd] [--user 操作员]"),
                            QStringLiteral("操作日志：每一次改动帐务的时间、操作员、操作、对象和内容（仅系统管理员）"),
                            runLog});

} // namespace
} // namespace qv
