// Budget commands: set one account's budget of a year, list the budgets, import them from a sheet.

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "session/SessionState.h"
#include "statements/Budgets.h"
#include "statements/StatementKind.h"

#ifdef HAVE_QV_SHEET
#include "SheetImport.h"
#include "SheetWriter.h"
#endif

namespace qv {

namespace {

// Budgets belong to the budget statement and take its right.
SqlConnection &books(CliContext &ctx)
{
    // The right comes from the budget statement's description rather than being named here, so
    // these commands need whatever right that statement needs.
    const StatementDescription &d = statementDescription(StatementKind::Budget);
    ctx.requireRight(d.right);
    // Callers call this helper before reading any option, so a user without the right is refused
    // before argument errors are reported.
    return ctx.openBooks().account();
}

// Trims the text and parses it as money with two decimal places, so " 12.50 " is accepted. On
// failure it throws a usage error that quotes the option name and the text exactly as it was
// typed.
Money amountOf(const QString &option, const QString &text)
{
    const std::optional<Money> m = Money::parse(text.trimmed(), 2);
    if (!m)
        throw UsageError(QStringLiteral("%1 的金额“%2”无效。").arg(option, text));
    return *m;
}

// Budget set needs --account and --amount. It writes the budget, then reads it back and prints it.
int runSet(CliContext &ctx, QStringList args)
{
    const QString usage =
        QStringLiteral("用法：quorvane-cli budget set --year 年度 --account 科目代号 --amount 核定预算数 [--planned 预算数]");
    SqlConnection &db = books(ctx);
    // The year defaults to the session's work year and is passed on without validation.
    const QString year = takeOption(args, QStringLiteral("--year"), ctx.session().workYear);
    const QString account = takeOption(args, QStringLiteral("--account")).trimmed();
    const QString amountText = takeOption(args, QStringLiteral("--amount"));
    const QString plannedText = takeOption(args, QStringLiteral("--planned"));
    if (account.isEmpty() || amountText.isEmpty())
        throw UsageError(usage);
    // The approved amount is parsed first, so a bad --amount is reported before a bad --planned.
    const Money approved = amountOf(QStringLiteral("--amount"), amountText);
    // Without --planned the budget amount is the approved one.
    const Money planned = plannedText.isEmpty() ? approved : amountOf(QStringLiteral("--planned"), plannedText);
    // Every option is taken before this call, so any leftover argument is rejected before anything
    // is written.
    requireNoMoreArguments(args);
    ctx.check(budgets::set(db, ctx.session().operatorName, year, account, approved, planned));
    // The printed row comes from the books, not from the parsed input. If no budget is found
    // afterwards, for example once both amounts are zero (the help text says that deletes it),
    // nothing is printed.
    if (const std::optional<Budget> b = budgets::find(db, year, account))
        ctx.rows(budgets::table({*b}));
    return 0;
}

// Budget list filters by --year when one is given. With --xlsx it writes a workbook instead of
// printing rows.
int runList(CliContext &ctx, QStringList args)
{
    SqlConnection &db = books(ctx);
    const QString year = takeOption(args, QStringLiteral("--year"));
    const QString xlsx = takeOption(args, QStringLiteral("--xlsx"));
    requireNoMoreArguments(args);
    // The same table feeds both the terminal output and the sheet, so their columns always match.
    const RowTable rows = budgets::table(budgets::list(db, year));
    if (xlsx.isEmpty()) {
        ctx.rows(rows);
        return 0;
    }
#ifdef HAVE_QV_SHEET
    // The sheet `budget import` reads back.
    sheet::WriteTable table;
    table.sheetName = QStringLiteral("预算");
    // Each column's caption becomes a sheet header. Money columns get the money cell format and
    // all other columns get text.
    for (const RowColumn &c : rows.columns())
        table.columns << sheet::WriteColumn{c.caption, c.isMoney() ? sheet::ColumnFormat::Money : sheet::ColumnFormat::Text};
    // Cells are copied row by row in the table's column order, keeping each value's variant type.
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList cells;
        for (int c = 0; c < rows.columns().size(); ++c)
            cells << rows.value(r, c);
        table.rows << cells;
    }
    ctx.check(sheet::writeXlsx(xlsx, table));
    // After the file is written, the output reports the path and the number of data rows instead
    // of the rows themselves.
    ctx.setHeader({"xlsx", "rows"});
    ctx.row({xlsx, QString::number(rows.rowCount())});
    return 0;
#else
    // This refusal is reached only when --xlsx was given; plain listing works without spreadsheet
    // support.
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

int runImport(CliContext &ctx, QStringList args)
{
    // The argument count is checked before spreadsheet support, so a wrong count gives the usage
    // text in either build.
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli budget import 文件"));
#ifdef HAVE_QV_SHEET
    SqlConnection &db = books(ctx);
    ImportTable table;
    // The whole file is read into the table before anything reaches the books. A read error stops
    // the command with nothing imported.
    ctx.check(sheet::readImportTable(args.at(0), table));
    ctx.check(budgets::importTable(db, ctx.session().operatorName, table));
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

// The help text for set says the budget is deleted when both amounts are 0; the deletion itself
// happens inside budgets::set.
const CliRegistration kSet({QStringLiteral("budget set"),
                            QStringLiteral("[--year 年度] --account 科目代号 --amount 核定预算数 [--planned 预算数]"),
                            QStringLiteral("设置科目的年度预算（两数都为 0 时删除）"), runSet});
const CliRegistration kList({QStringLiteral("budget list"), QStringLiteral("[--year 年度] [--xlsx 输出文件]"),
                             QStringLiteral("列出预算（--xlsx 写成 budget import 可读回的表）"), runList});
const CliRegistration kImport({QStringLiteral("budget import"), QStringLiteral("文件"),
                               QStringLiteral("从 .xls/.xlsx 导入预算：年度、科目代号、核定预算数、预算数"), runImport});

} // namespace
} // namespace qv
