// Chart of accounts commands: list, add, import, print.

#include "CliCommand.h"
#include "CliContext.h"
#include "common/TextRules.h"
#include "db/DataModule.h"
#include "masterdata/ChartImport.h"
#include "masterdata/ChartOfAccounts.h"
#include "session/SessionState.h"

#ifdef HAVE_QV_SHEET
#include "SheetImport.h"
#endif
#ifdef HAVE_QV_REPORT
#include "PrintJobs.h"
#include "Report.h"
#endif

namespace qv {

namespace {

// Takes --year from args, falling back to the session's work year, and accepts it only if it has
// four characters that QString::toInt reads as a number: "2024" passes, "24" fails on size and
// "20x4" fails on ok.
QString yearOption(CliContext &ctx, QStringList &args)
{
    const QString year = takeOption(args, QStringLiteral("--year"), ctx.session().workYear);
    bool ok = false;
    // The comma operator runs toInt only to set ok and then tests !ok; when the size is wrong, ||
    // stops before toInt is called.
    if (year.size() != 4 || (year.toInt(&ok), !ok))
        throw UsageError(QStringLiteral("年度“%1”无效，应为四位数字。").arg(year));
    return year;
}

int runList(CliContext &ctx, QStringList args)
{
    // The right is checked before any argument is read, so a caller without it is refused even
    // when the arguments are also wrong.
    ctx.requireRight(Function::Accounts);
    const QString year = yearOption(ctx, args);
    requireNoMoreArguments(args);
    // The chart is read for the year given by --year, which need not be the work year.
    const ChartOfAccounts chart(ctx.openBooks().account(), ctx.session().codeLevels(), year);
    ctx.setHeader({"k_kmdh", "k_km", "k_kmlx", "k_jdfx", "k_zhzl", "k_ye", "k_jm", "k_kmqc"});
    // Only classes "1" to "5" are asked for, in that order, so the rows come out grouped by those
    // classes.
    for (int c = 1; c <= 5; ++c)
        for (const Account &a : chart.listByClass(QString::number(c)))
            ctx.row({a.code, a.name, a.accountClass, a.side, QString::number(a.bookKind), a.balance.toFixed2(),
                     a.mnemonic, a.fullName});
    return 0;
}

int runAdd(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::Accounts);
    Account a;
    a.accountClass = takeOption(args, QStringLiteral("--class"), QStringLiteral("1"));
    a.side = takeOption(args, QStringLiteral("--side"), QStringLiteral("1"));
    const QString kind = takeOption(args, QStringLiteral("--kind"), QStringLiteral("3"));
    const QString opening = takeOption(args, QStringLiteral("--opening"), QStringLiteral("0"));
    // Options are taken out first with their defaults (class 1, side 1, kind 3, opening 0), and
    // exactly the code and the name must remain, so a name with blanks has to be one quoted
    // argument.
    if (args.size() != 2)
        throw UsageError(QStringLiteral("用法：quorvane-cli accounts add 科目代号 科目名称 --class 1-5 --side 1|2 "
                                        "[--kind 1-10] [--opening 金额]"));
    a.code = args.at(0);
    a.name = args.at(1);
    // The add window's name box takes no symbols; the chart itself stores what it is given sanitised.
    ctx.check(textrules::checkText(a.name.trimmed(), QStringLiteral("科目名称"), textrules::kAccountNameLength,
                                   textrules::RefuseSymbols));
    bool ok = false;
    // The kind must parse as an integer in 1..10: "abc" fails on ok, while "0" and "11" fail the
    // range.
    a.bookKind = kind.toInt(&ok);
    if (!ok || a.bookKind < 1 || a.bookKind > 10)
        throw UsageError(QStringLiteral("帐户类型应为 1 到 10。"));
    // The class is compared as text, so only the size check refuses "10", which sorts between "1"
    // and "5".
    if (a.accountClass.size() != 1 || a.accountClass < QLatin1String("1") || a.accountClass > QLatin1String("5"))
        throw UsageError(QStringLiteral("科目类型应为 1 到 5。"));
    if (a.side != QLatin1String("1") && a.side != QLatin1String("2"))
        throw UsageError(QStringLiteral("余额方向应为 1（借）或 2（贷）。"));
    // An opening amount that Money::parse cannot read is a Refusal rather than a UsageError, so
    // batch reports it with code 1, not 2.
    const std::optional<Money> balance = Money::parse(opening, 2);
    if (!balance)
        throw Refusal(QStringLiteral("金额“%1”不正确。").arg(opening));
    a.balance = *balance;
    // Unlike list, this chart is bound to the work year and the operator; add has no --year.
    ChartOfAccounts chart(ctx.openBooks().account(), ctx.session().codeLevels(), ctx.session().workYear,
                          ctx.session().operatorName);
    ctx.check(chart.add(a));
    // The row is read back by the trimmed code, so the printed row is what the chart holds, which
    // can differ from the typed code and name.
    const Account stored = *chart.find(a.code.trimmed());
    ctx.setHeader({"k_kmdh", "k_km", "k_kmqc"});
    ctx.row({stored.code, stored.name, stored.fullName});
    return 0;
}

int runImport(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::Accounts);
    // The year is checked before the file argument is counted, and both are checked before the
    // build-time test for spreadsheet support.
    const QString year = yearOption(ctx, args);
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli accounts import 文件 [--year 年度]"));
#ifdef HAVE_QV_SHEET
    ImportTable table;
    // The whole file is read into table before importChart is called, and a read failure goes
    // through check first.
    ctx.check(sheet::readImportTable(args.at(0), table));
    const chartimport::Result result =
        chartimport::importChart(ctx.openBooks().account(), ctx.session().codeLevels(), year, table,
                                 ctx.session().operatorName);
    // A failed import refuses with its own message and prints no log rows.
    if (!result.outcome.ok)
        throw Refusal(result.outcome.message);
    ctx.setHeader({"k_kmdh", "status", "imported"});
    // One row per log entry, with imported shown as 1 or 0; the summary follows as a message.
    for (const chartimport::LogRow &row : result.log)
        ctx.row({row.data, row.status, row.imported ? "1" : "0"});
    ctx.message(result.summary());
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

int runPrint(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::Accounts);
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    requireNoMoreArguments(args);
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli print kmzh --pdf 输出文件.pdf"));
#ifdef HAVE_QV_REPORT
    report::Report report;
    // The chart printed is taken from the whole session, since this command has no --year option.
    ctx.check(report::prepareChartPrint(report, ctx.openBooks().account(), ctx.session()));
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

// Each registration gives the typed name, the usage, the summary and the run function;
// findCliCommand matches names of one or two words, so "accounts list" is typed as two arguments.
const CliRegistration kList({QStringLiteral("accounts list"), QStringLiteral("[--year 年度]"),
                             QStringLiteral("列出科目帐户"), runList});
const CliRegistration kAdd({QStringLiteral("accounts add"),
                            QStringLiteral("科目代号 科目名称 --class 1-5 --side 1|2 [--kind 1-10] [--opening 金额]"),
                            QStringLiteral("增加科目帐户（与窗口相同的检查和年初余额汇总）"), runAdd});
const CliRegistration kImport({QStringLiteral("accounts import"), QStringLiteral("文件 [--year 年度]"),
                               QStringLiteral("从 .xls/.xlsx 导入该年度的科目帐户（替换原有科目）"), runImport});
const CliRegistration kPrint({QStringLiteral("print kmzh"), QStringLiteral("--pdf 输出文件"),
                              QStringLiteral("打印科目账户表到 PDF"), runPrint});

} // namespace
} // namespace qv
