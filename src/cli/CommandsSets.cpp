// Account-set catalog commands: add, modify, delete (the list is `sets`).

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "session/SessionState.h"
#include "sets/AccountSets.h"
#include "masterdata/Operators.h"
#include "sets/Backup.h"
#include "sets/OperatorCopy.h"
#include "sets/SetMove.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

// Defaults to 3,2,2,2,2,2. A given --levels must hold exactly six comma-separated integers, each
// trimmed, so "3, 2,2,2,2,2" is accepted and "3,2,2" is not. The values are not range-checked
// here.
std::array<int, 6> levelsOption(QStringList &args)
{
    std::array<int, 6> levels{3, 2, 2, 2, 2, 2};
    const QString text = takeOption(args, QStringLiteral("--levels"));
    if (text.isEmpty())
        return levels;
    const QStringList parts = text.split(QLatin1Char(','));
    bool ok = parts.size() == 6;
    // The loop reuses ok, so it stops at the first part that fails to convert. That leaves ok
    // false for the error below.
    for (int i = 0; ok && i < 6; ++i)
        levels[i] = parts.at(i).trimmed().toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("科目级长“%1”无效，应为六个以逗号分隔的数字，如 3,2,2,2,2,2。").arg(text));
    return levels;
}

int runAdd(CliContext &ctx, QStringList args)
{
    // The AccountSets right is checked before any argument is parsed, so a user without it gets
    // the refusal even for a malformed command.
    ctx.requireRight(Function::AccountSets);
    accountsets::NewSet wanted;
    wanted.names.unitName = takeOption(args, QStringLiteral("--unit"));
    wanted.names.unitShort = takeOption(args, QStringLiteral("--short"));
    wanted.names.manager = takeOption(args, QStringLiteral("--manager"));
    wanted.levels = levelsOption(args);
    // A new set starts on the first day of the working month unless told otherwise.
    wanted.startDate = takeOption(args, QStringLiteral("--start"), ctx.session().workMonth() + QStringLiteral("-01"));
    // The currency defaults to RMB and is passed on unchecked; create decides what it accepts.
    wanted.currency = takeOption(args, QStringLiteral("--currency"), QStringLiteral("RMB"));
    // An absent --server leaves serverUrl empty, and create decides where such a set goes.
    wanted.serverUrl = takeOption(args, QStringLiteral("--server"));
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli sets add 帐套名称 --unit 单位名称 --short 单位简称 "
                                        "--manager 财务负责人 [--levels 3,2,2,2,2,2] [--start yyyy-MM-dd] "
                                        "[--currency RMB|USD|GBP|JPY] [--server postgresql://用户@服务器/数据库]"));
    wanted.names.setName = args.takeFirst();
    const accountsets::Created made = accountsets::create(ctx.dataModule(), wanted);
    // Only the number and the file: scripts read them from the one line.
    if (!made.outcome.ok)
        throw Refusal(made.outcome.message);
    // The output header holds zt_sn and zt_dbname, which match the two values create returns.
    ctx.setHeader({QStringLiteral("zt_sn"), QStringLiteral("zt_dbname")});
    ctx.row({made.sn, made.dbName});
    return 0;
}

int runModify(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::AccountSets);
    const QString name = takeOption(args, QStringLiteral("--name"));
    const QString unit = takeOption(args, QStringLiteral("--unit"));
    const QString shortName = takeOption(args, QStringLiteral("--short"));
    const QString manager = takeOption(args, QStringLiteral("--manager"));
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli sets modify 帐套文件 [--name 帐套名称] [--unit 单位名称] "
                                        "[--short 单位简称] [--manager 财务负责人]"));
    const QString dbName = args.takeFirst();
    accountsets::AccountSet row;
    if (!accountsets::find(ctx.dataModule(), dbName, &row))
        throw Refusal(QStringLiteral("帐套目录中没有帐套“%1”！").arg(dbName));
    // Names not given keep their stored values.
    accountsets::SetNames names = row.names;
    // The tests use isNull, not isEmpty. Only a null value from takeOption keeps the stored name;
    // an empty but non-null value replaces it.
    if (!name.isNull())
        names.setName = name;
    if (!unit.isNull())
        names.unitName = unit;
    if (!shortName.isNull())
        names.unitShort = shortName;
    if (!manager.isNull())
        names.manager = manager;
    ctx.check(accountsets::modify(ctx.dataModule(), dbName, names));
    return 0;
}

int runDelete(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::AccountSets);
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli sets delete 帐套文件"));
    // Deletion happens without any prompt. The confirmation message follows ctx.check of the
    // remove outcome.
    const QString dbName = args.takeFirst();
    // The books of --set are the open set here, as the window's are.
    ctx.check(accountsets::remove(ctx.dataModule(), ctx.session(), dbName));
    ctx.message(QStringLiteral("已删除帐套 %1。").arg(dbName));
    return 0;
}

int runMove(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::AccountSets);
    const QString url = takeOption(args, QStringLiteral("--to-server"));
    const bool toFile = takeFlag(args, QStringLiteral("--to-file"));
    // Exactly one target is required. With both options given, url.isEmpty() is false and !toFile
    // is false, so they are equal and refused. With neither given, both are true and again
    // refused.
    if (args.size() != 1 || url.isEmpty() == !toFile)
        throw UsageError(QStringLiteral("用法：quorvane-cli sets move 帐套文件 --to-server postgresql://用户@服务器/数据库 | --to-file"));
    const QString dbName = args.takeFirst();
    // The books of --set are open here: moving them is refused, as for a delete.
    const setmove::Moved moved =
        toFile ? setmove::toFile(ctx.dataModule(), dbName) : setmove::toServer(ctx.dataModule(), dbName, url);
    if (!moved.outcome.ok)
        throw Refusal(moved.outcome.message);
    // Only the set's dbName after the move is printed.
    ctx.setHeader({QStringLiteral("zt_dbname")});
    ctx.row({moved.dbName});
    return 0;
}

int runKept(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::AccountSets);
    requireNoMoreArguments(args);
    ctx.setHeader({QStringLiteral("zt_dbname"), QStringLiteral("time"), QStringLiteral("size"), QStringLiteral("file")});
    // Each kept copy is shown with its time to the second, its size as a plain number, and its
    // file path with native separators.
    for (const backup::KeptCopy &k : backup::keptCopies(ctx.dataModule().home()))
        ctx.row({k.dbName, k.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QString::number(k.size),
                 QDir::toNativeSeparators(k.file)});
    return 0;
}

int runKeptDelete(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::AccountSets);
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli sets kept-delete 文件"));
    QString file = args.takeFirst();
    // A bare name is looked for in the data folder, where the kept copies are.
    if (!file.contains(QLatin1Char('/')))
        file = QDir(ctx.dataModule().home() + QStringLiteral("/data")).absoluteFilePath(file);
    ctx.check(backup::deleteKeptCopy(ctx.dataModule().home(), QFileInfo(file).absoluteFilePath()));
    return 0;
}

int runCopyOperator(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli sets copy-operator 操作员 --from 帐套 "
                                         "(--to 帐套1,帐套2,…|--all-on 服务器URL) [--replace]");
    // --from is required, and exactly one of --to and --all-on must be given. All three are
    // trimmed first, so a value of only spaces counts as absent.
    const QString from = takeOption(args, QStringLiteral("--from")).trimmed();
    const QString to = takeOption(args, QStringLiteral("--to")).trimmed();
    const QString allOn = takeOption(args, QStringLiteral("--all-on")).trimmed();
    const bool replace = takeFlag(args, QStringLiteral("--replace"));
    if (args.size() != 1 || from.isEmpty() || to.isEmpty() == allOn.isEmpty())
        throw UsageError(usage);
    const QString name = args.takeFirst();
    const accountsets::AccountSet source = ctx.catalogSet(from);
    // Whoever copies an operator into the other sets manages the operators of the source.
    ctx.useSet(source.dbName);
    ctx.requireRight(Function::Users);
    const std::optional<OperatorAccount> account = Operators(ctx.dataModule().account()).account(name);
    if (!account)
        throw Refusal(QStringLiteral("帐套 %1 中没有操作员“%2”。").arg(source.names.setName, name));

    QList<operatorcopy::Target> targets;
    // Targets keep the order in which they are named. The source and any repeat are skipped, so
    // "--to a,b,a" yields a then b.
    auto add = [&](const accountsets::AccountSet &s) {
        // The source already holds the account.
        if (s.dbName == source.dbName)
            return;
        for (const operatorcopy::Target &t : std::as_const(targets))
            if (t.dbName == s.dbName)
                return;
        targets << operatorcopy::Target{s.dbName, s.names.setName};
    };
    if (!to.isEmpty()) {
        // SkipEmptyParts drops empty pieces such as those in "a,,b" or a trailing comma.
        for (const QString &part : to.split(QLatin1Char(','), Qt::SkipEmptyParts))
            add(ctx.catalogSet(part.trimmed()));
    } else {
        for (const accountsets::AccountSet &s : ctx.catalogSetsOn(allOn))
            add(s);
        // This refusal covers a server holding no set but the source. The check below covers a
        // --to list that named only the source.
        if (targets.isEmpty())
            throw Refusal(QStringLiteral("帐套列表中除 %1 外没有存放在服务器 %2 上的帐套。").arg(source.names.setName, allOn));
    }
    if (targets.isEmpty())
        throw Refusal(QStringLiteral("没有要复制到的帐套（不含复制来源 %1）。").arg(source.names.setName));

    // One result comes back per target. Each carries the target, how the account was put, whether
    // writing failed, and a message.
    const QList<operatorcopy::SetResult> results = operatorcopy::copyInto(
        ctx.home(), *account, source.names.setName, targets, replace, ctx.session().operatorName);
    ctx.setHeader({QStringLiteral("zt_name"), QStringLiteral("zt_dbname"), QStringLiteral("result"),
                   QStringLiteral("message")});
    int refused = 0, failed = 0;
    for (const operatorcopy::SetResult &r : results) {
        QString word;
        switch (r.put) {
        case AccountPut::Added: word = QStringLiteral("added"); break;
        case AccountPut::Replaced: word = QStringLiteral("replaced"); break;
        case AccountPut::Updated: word = QStringLiteral("updated"); break;
        case AccountPut::Unchanged: word = QStringLiteral("unchanged"); break;
        case AccountPut::Refused: word = QStringLiteral("refused"); break;
        }
        // A failure overrides the put word, so each row counts toward refused or failed, never
        // both.
        if (r.failed)
            word = QStringLiteral("failed");
        refused += word == QLatin1String("refused");
        failed += word == QLatin1String("failed");
        ctx.row({r.target.title, r.target.dbName, word, r.message});
    }
    // Every row is printed before the refusal is raised. For example, two refused and one failed
    // give a total of 3 with counts 2 and 1.
    if (refused + failed > 0)
        throw Refusal(QStringLiteral("%1 个帐套未复制（%2 个已有权限不同的同名操作员，要替换请加 --replace；%3 个不能写入）。")
                          .arg(refused + failed)
                          .arg(refused)
                          .arg(failed));
    return 0;
}

// Each entry pairs the command phrase, its argument usage, help text and run function.
const CliRegistration kAdd({QStringLiteral("sets add"),
                            QStringLiteral("帐套名称 --unit 单位名称 --short 单位简称 --manager 财务负责人 "
                                           "[--levels 3,2,2,2,2,2] [--start yyyy-MM-dd] [--currency RMB|USD|GBP|JPY] "
                                           "[--server URL]"),
                            QStringLiteral("新建帐套（--server：建在数据库服务器上），显示其编号和存放位置"), runAdd});
const CliRegistration kModify({QStringLiteral("sets modify"),
                               QStringLiteral("帐套文件 [--name 帐套名称] [--unit 单位名称] [--short 单位简称] "
                                              "[--manager 财务负责人]"),
                               QStringLiteral("修改帐套的名称"), runModify});
const CliRegistration kDelete({QStringLiteral("sets delete"), QStringLiteral("帐套文件"),
                               QStringLiteral("删除帐套及其数据文件（不再询问）"), runDelete});
const CliRegistration kMove({QStringLiteral("sets move"), QStringLiteral("帐套文件 --to-server URL | --to-file"),
                             QStringLiteral("把帐套迁移到数据库服务器或本机文件（复制并核对后目录才指向新位置，原帐套保留）"),
                             runMove});
const CliRegistration kCopyOperator({QStringLiteral("sets copy-operator"),
                                     QStringLiteral("操作员 --from 帐套 (--to 帐套1,帐套2,…|--all-on URL) [--replace]"),
                                     QStringLiteral("把来源帐套的操作员（密码和权限）复制到其他帐套，逐个帐套报告"),
                                     runCopyOperator});
const CliRegistration kKept({QStringLiteral("sets kept"), QString(),
                             QStringLiteral("列出恢复时保存的原帐套副本：帐套文件、保存时间、大小、副本文件"), runKept});
const CliRegistration kKeptDelete({QStringLiteral("sets kept-delete"), QStringLiteral("文件"),
                                   QStringLiteral("删除一个恢复前的帐套副本"), runKeptDelete});

} // namespace
} // namespace qv
