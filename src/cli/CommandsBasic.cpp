// The first commands: the data home, the catalog, and two pure helpers.

#include "CliCommand.h"
#include "CliContext.h"
#include "common/Capitals.h"
#include "common/Pinyin.h"
#include "db/DataModule.h"
#include "session/Logon.h"
#include "session/SessionState.h"

#include <QSqlQuery>

namespace qv {

// A function-local static is built on its first call, so registrations constructed during static
// initialisation in any file can reach it, whatever order the files are initialised in.
QList<CliCommand> &cliCommands()
{
    static QList<CliCommand> commands;
    return commands;
}

// Tries the first two arguments as one name, then the first argument alone, and removes the
// matched words from args: {"ledger","general","--year","2024"} matches "ledger general" and
// leaves {"--year","2024"}; with no match, args is untouched and nullptr is returned.
const CliCommand *findCliCommand(QStringList &args)
{
    if (args.size() >= 2) {
        const QString two = args.at(0) + QLatin1Char(' ') + args.at(1);
        for (const CliCommand &c : cliCommands())
            if (c.name == two) {
                args.remove(0, 2);
                return &c;
            }
    }
    if (!args.isEmpty())
        for (const CliCommand &c : cliCommands())
            if (c.name == args.at(0)) {
                args.remove(0, 1);
                return &c;
            }
    return nullptr;
}

namespace {

int runInit(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    // Called for its effect of setting up the data home; the returned module is not needed here.
    ctx.dataModule();
    ctx.setHeader({QStringLiteral("home")});
    ctx.row({ctx.home()});
    return 0;
}

int runSets(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    DataModule &dm = ctx.dataModule();
    // scope is declared before q, so it outlives the query, because locals are destroyed in
    // reverse order.
    CatalogScope scope(dm);
    QSqlQuery q = dm.catalog().openSelect(
        QStringLiteral("select zt_sn,zt_name,zt_dbname,dw_name,dw_jc,zt_qyrq from zw_ztxx order by zt_sn"));
    ctx.setHeader({QStringLiteral("zt_sn"), QStringLiteral("zt_name"), QStringLiteral("zt_dbname"),
                   QStringLiteral("dw_name"), QStringLiteral("dw_jc"), QStringLiteral("zt_qyrq")});
    while (q.next()) {
        QStringList fields;
        // The six indexes follow the order of the select list.
        for (int i = 0; i < 6; ++i)
            fields << q.value(i).toString();
        ctx.row(fields);
    }
    return 0;
}

int runCapitals(CliContext &ctx, QStringList args)
{
    // The amount is passed on as typed, and parsing it is left to amountInCapitals.
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli capitals 金额"));
    ctx.setHeader({QStringLiteral("amount"), QStringLiteral("capitals")});
    ctx.row({args.at(0), amountInCapitals(args.at(0))});
    return 0;
}

int runPinyin(CliContext &ctx, QStringList args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli pinyin 文字"));
    // All arguments are joined with single blanks, so unquoted words work: "pinyin a b" reads the
    // text "a b".
    const QString text = args.join(QLatin1Char(' '));
    ctx.setHeader({QStringLiteral("text"), QStringLiteral("initials")});
    ctx.row({text, pinyinInitials(text)});
    return 0;
}

int runWhoami(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    // Called for its effect of logging on to the set, so that the session fields below are filled.
    ctx.openBooks();
    const SessionState &s = ctx.session();
    ctx.setHeader({QStringLiteral("operator"), QStringLiteral("set"), QStringLiteral("unit"),
                   QStringLiteral("work_date")});
    ctx.row({s.operatorName, s.curDbName, s.unitName, s.workDate});
    return 0;
}

const CliRegistration kInit({QStringLiteral("init"), QString(),
                             QStringLiteral("建立数据目录（若不存在）并显示其位置"), runInit});
const CliRegistration kSets({QStringLiteral("sets"), QString(), QStringLiteral("列出帐套目录"), runSets});
const CliRegistration kCapitals({QStringLiteral("capitals"), QStringLiteral("金额"),
                                 QStringLiteral("金额的中文大写"), runCapitals});
const CliRegistration kPinyin({QStringLiteral("pinyin"), QStringLiteral("文字"),
                               QStringLiteral("文字的拼音首字母助记码"), runPinyin});
const CliRegistration kWhoami({QStringLiteral("whoami"), QString(),
                               QStringLiteral("登录帐套并显示操作员、帐套和工作日期"), runWhoami});

} // namespace
} // namespace qv
