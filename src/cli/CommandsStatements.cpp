// Statement commands: import a template, generate a month, show and export it, print it to PDF.

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "sets/AccountSets.h"
#include "session/SessionState.h"
#include "statements/Consolidation.h"
#include "statements/StatementEngine.h"

#ifdef HAVE_QV_SHEET
#include "SheetImport.h"
#include "SheetWriter.h"
#endif
#ifdef HAVE_QV_REPORT
#include "PrintJobsStatements.h"
#include "Report.h"
#endif

namespace qv {

namespace {

// Used only in usage and error texts; statementKindFromWord does the parsing.
const QString kKinds = QStringLiteral("balance|income|budget|receivables|funds");

// The kind is taken with takeFirst before any option is removed, so it must be the first word. In
// "--year 2024 balance", "--year" would be read as the kind and refused. The returned description
// is a reference and is not copied.
const StatementDescription &kindArgument(QStringList &args, const QString &usage)
{
    if (args.isEmpty())
        throw UsageError(usage);
    const std::optional<StatementKind> kind = statementKindFromWord(args.takeFirst());
    if (!kind)
        throw UsageError(QStringLiteral("报表应为 %1。").arg(kKinds));
    return statementDescription(*kind);
}

// The right comes from the statement's description, so each kind can require its own right. It is
// checked before the books are opened.
SqlConnection &books(CliContext &ctx, const StatementDescription &d)
{
    ctx.requireRight(d.right);
    return ctx.openBooks().account();
}

// --year and --month of the given working date.
StatementPeriod periodOption(QStringList &args, const QString &workDate)
{
    StatementPeriod p;
    // The defaults read the working date as yyyy-MM-dd: the first four characters are the year and
    // characters six and seven are the month.
    p.year = takeOption(args, QStringLiteral("--year"), workDate.left(4));
    QString month = takeOption(args, QStringLiteral("--month"), workDate.mid(5, 2));
    bool ok = false;
    // The comma expression runs toInt only to set ok. The year must therefore be four characters
    // that parse as an integer.
    if (p.year.size() != 4 || (p.year.toInt(&ok), !ok))
        throw UsageError(QStringLiteral("年度“%1”无效，应为四位数字。").arg(p.year));
    const int m = month.toInt(&ok);
    // The month must be 1..12 and at most two characters, so "003" is refused. It is then stored
    // zero-padded, so "3" becomes "03".
    if (!ok || m < 1 || m > 12 || month.size() > 2)
        throw UsageError(QStringLiteral("月份“%1”无效，应为 01 到 12。").arg(month));
    p.month = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return p;
}

// --year and --month, the working date's by default, with the set's values the walk needs.
StatementPeriod periodOption(CliContext &ctx, QStringList &args)
{
    const SessionState &s = ctx.session();
    StatementPeriod p = periodOption(args, s.workDate);
    p.levels = s.codeLevels();
    p.unitShortName = s.unitShortName;
    return p;
}

QList<StatementRow> monthRowsOrRefuse(SqlConnection &db, const StatementDescription &d, const StatementPeriod &p)
{
    const QList<StatementRow> rows = StatementEngine(db).monthRows(d.kind, p.yearMonth());
    // An empty month is read as not yet generated. The refusal names the year, the month and the
    // statement title.
    if (rows.isEmpty())
        throw Refusal(QStringLiteral("%1年%2月的%3尚未生成，请先生成报表！").arg(p.year, p.month, d.title));
    return rows;
}

int runImport(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli statement import %1 文件").arg(kKinds);
    const StatementDescription &d = kindArgument(args, usage);
    // After the kind, exactly one file must remain. Without sheet support the command refuses
    // before opening the books.
    if (args.size() != 1)
        throw UsageError(usage);
#ifdef HAVE_QV_SHEET
    SqlConnection &db = books(ctx, d);
    ImportTable table;
    ctx.check(sheet::readImportTable(args.at(0), table));
    ctx.check(StatementEngine(db).importTemplate(d.kind, table));
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

int runGenerate(CliContext &ctx, QStringList args)
{
    const StatementDescription &d = kindArgument(
        args, QStringLiteral("用法：quorvane-cli statement generate %1 [--year 年度] [--month 月]").arg(kKinds));
    // The right is checked before the period is parsed, so a missing right is reported ahead of a
    // bad --month.
    SqlConnection &db = books(ctx, d);
    const StatementPeriod p = periodOption(ctx, args);
    requireNoMoreArguments(args);
    // The window asks before replacing the month; the command line means yes.
    ctx.check(StatementEngine(db).generate(d.kind, p));
    return 0;
}

#ifdef HAVE_QV_SHEET
// The rows as the window exports them: the grid's captions and columns, amounts as numbers
// (blank for 0, as the grid shows them).
Outcome writeStatementXlsx(const QString &out, const StatementDescription &d, const QList<StatementRow> &rows)
{
    sheet::WriteTable table;
    table.sheetName = d.title;
    // Money columns get the Money format and width 14; all others are Text at width 24.
    for (const StatementDescription::GridColumn &g : d.grid)
        table.columns << sheet::WriteColumn{
            g.caption, d.isMoney(g.column) ? sheet::ColumnFormat::Money : sheet::ColumnFormat::Text,
            d.isMoney(g.column) ? 14 : 24};
    for (const StatementRow &row : rows) {
        QVariantList cells;
        for (const StatementDescription::GridColumn &g : d.grid) {
            // Grid entries name their columns, and columnIndex maps each name to its place in the
            // row's text and amount lists. The grid order therefore need not follow d.columns.
            const int i = d.columnIndex(g.column);
            if (!d.columns.at(i).money)
                cells << row.text.at(i);
            else
                cells << (row.amount.at(i).isZero() ? QVariant() : QVariant::fromValue(row.amount.at(i)));
        }
        table.rows << cells;
    }
    return sheet::writeXlsx(out, table);
}
#endif

// The header uses each grid column's identifier rather than its caption. Each cell's text comes
// from statementCellText.
void showRows(CliContext &ctx, const StatementDescription &d, const QList<StatementRow> &rows)
{
    QStringList header;
    for (const StatementDescription::GridColumn &g : d.grid)
        header << g.column;
    ctx.setHeader(header);
    for (const StatementRow &row : rows) {
        QStringList fields;
        for (const StatementDescription::GridColumn &g : d.grid)
            fields << statementCellText(d, row, g.column);
        ctx.row(fields);
    }
}

int runShow(CliContext &ctx, QStringList args)
{
    const StatementDescription &d = kindArgument(
        args, QStringLiteral("用法：quorvane-cli statement show %1 [--year 年度] [--month 月]").arg(kKinds));
    SqlConnection &db = books(ctx, d);
    const StatementPeriod p = periodOption(ctx, args);
    requireNoMoreArguments(args);
    // monthRows is called directly, not through monthRowsOrRefuse, so an ungenerated month prints
    // only the header.
    showRows(ctx, d, StatementEngine(db).monthRows(d.kind, p.yearMonth()));
    return 0;
}

int runExport(CliContext &ctx, QStringList args)
{
    const QString usage =
        QStringLiteral("用法：quorvane-cli statement export %1 [--year 年度] [--month 月] --xlsx 输出文件.xlsx")
            .arg(kKinds);
    const StatementDescription &d = kindArgument(args, usage);
    // --xlsx is taken before the period and the rights check. A missing output file is reported
    // only after the rights check and period parsing. The books are opened even without sheet
    // support, hence Q_UNUSED(db).
    const QString out = takeOption(args, QStringLiteral("--xlsx"));
    SqlConnection &db = books(ctx, d);
    const StatementPeriod p = periodOption(ctx, args);
    requireNoMoreArguments(args);
    if (out.isEmpty())
        throw UsageError(usage);
#ifdef HAVE_QV_SHEET
    const QList<StatementRow> rows = monthRowsOrRefuse(db, d, p);
    ctx.check(writeStatementXlsx(out, d, rows));
    ctx.setHeader({"xlsx", "rows"});
    ctx.row({out, QString::number(rows.size())});
    return 0;
#else
    Q_UNUSED(db);
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

int runPrint(CliContext &ctx, QStringList args)
{
    const QString usage =
        QStringLiteral("用法：quorvane-cli print statement %1 [--year 年度] [--month 月] --pdf 输出文件.pdf")
            .arg(kKinds);
    const StatementDescription &d = kindArgument(args, usage);
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    SqlConnection &db = books(ctx, d);
    const StatementPeriod p = periodOption(ctx, args);
    requireNoMoreArguments(args);
    if (pdf.isEmpty())
        throw UsageError(usage);
#ifdef HAVE_QV_REPORT
    // The session supplies the print's unit and operator details; the period comes from the parsed
    // options.
    const QList<StatementRow> rows = monthRowsOrRefuse(db, d, p);
    report::Report report;
    ctx.check(report::prepareStatementPrint(report, d, rows, p, ctx.session()));
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
#else
    Q_UNUSED(db);
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

// The sets of the catalog named by --sets, by file name or number, in the order given.
QList<consolidation::Source> namedSets(CliContext &ctx, const QString &names)
{
    QList<consolidation::Source> out;
    // No duplicate is removed, so a set named twice appears twice among the sources.
    for (const QString &raw : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << consolidation::sourceOf(ctx.catalogSet(raw.trimmed()));
    return out;
}

// Every set of the catalog kept on the server of the URL, in catalog order.
QList<consolidation::Source> setsOn(CliContext &ctx, const QString &url)
{
    QList<consolidation::Source> out;
    // The order is that of catalogSetsOn. An empty result is refused here rather than passed to
    // consolidate.
    for (const accountsets::AccountSet &s : ctx.catalogSetsOn(url))
        out << consolidation::sourceOf(s);
    if (out.isEmpty())
        throw Refusal(QStringLiteral("帐套列表中没有存放在服务器 %1 上的帐套。").arg(url));
    return out;
}

// No books are opened and no right is checked here. The sources are read through consolidate using
// the home folder, the user and the QUORVANE_PASSWORD environment variable. The period uses the
// working date without any set's levels or short name.
int runConsolidate(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli statement consolidate %1 [--year 年度] [--month 月] "
                                         "(--sets 帐套1,帐套2,…|--all-on 服务器URL) [--xlsx 输出文件.xlsx] [--pdf 输出文件.pdf] "
                                         "[--title 汇总单位名称]")
                              .arg(kKinds);
    const StatementDescription &d = kindArgument(args, usage);
    const QString names = takeOption(args, QStringLiteral("--sets"));
    const QString allOn = takeOption(args, QStringLiteral("--all-on"));
    const QString xlsx = takeOption(args, QStringLiteral("--xlsx"));
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    const QString title = takeOption(args, QStringLiteral("--title"), QStringLiteral("汇总"));
    StatementPeriod p = periodOption(args, ctx.workDate());
    requireNoMoreArguments(args);
    // Exactly one of --sets and --all-on must have non-blank text. Both or neither gives the usage
    // error.
    if (names.trimmed().isEmpty() == allOn.trimmed().isEmpty())
        throw UsageError(usage);
    const QList<consolidation::Source> sources = allOn.isEmpty() ? namedSets(ctx, names) : setsOn(ctx, allOn.trimmed());
    const consolidation::Result result =
        consolidation::consolidate(ctx.home(), sources, d.kind, p.yearMonth(), ctx.user(),
                                   qEnvironmentVariable("QUORVANE_PASSWORD"));
    if (!result.outcome.ok)
        throw Refusal(result.outcome.message);
    // --xlsx and --pdf can both be given. A build lacking either support refuses only after
    // consolidation has run.
    if (!xlsx.isEmpty()) {
#ifdef HAVE_QV_SHEET
        ctx.check(writeStatementXlsx(xlsx, d, result.rows));
#else
        throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
    }
    if (!pdf.isEmpty()) {
#ifdef HAVE_QV_REPORT
        // This session state exists only for the print. The --title text stands in as both the
        // unit name and short name, alongside the working date and the user.
        SessionState printed;
        printed.unitName = title;
        printed.unitShortName = title;
        printed.workDate = ctx.workDate();
        printed.operatorName = ctx.user();
        report::Report report;
        ctx.check(report::prepareStatementPrint(report, d, result.rows, p, printed));
        ctx.check(report.savePdf(pdf));
#else
        throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
    }
    // The consolidated grid is always printed last, whether or not any file was written.
    showRows(ctx, d, result.rows);
    return 0;
}

// Each entry pairs the command phrase, its argument usage, help text and run function. The kind
// word always comes first in the usage.
const CliRegistration kImport({QStringLiteral("statement import"), kKinds + QStringLiteral(" 文件"),
                               QStringLiteral("从 .xls/.xlsx 导入报表模板（替换原有模板）"), runImport});
const CliRegistration kGenerate({QStringLiteral("statement generate"),
                                 kKinds + QStringLiteral(" [--year 年度] [--month 月]"),
                                 QStringLiteral("生成该月的报表（替换该月原有数据）"), runGenerate});
const CliRegistration kShow({QStringLiteral("statement show"), kKinds + QStringLiteral(" [--year 年度] [--month 月]"),
                             QStringLiteral("列出该月已生成的报表"), runShow});
const CliRegistration kExport({QStringLiteral("statement export"),
                               kKinds + QStringLiteral(" [--year 年度] [--month 月] --xlsx 输出文件"),
                               QStringLiteral("把该月的报表导出为 .xlsx"), runExport});
const CliRegistration kPrint({QStringLiteral("print statement"),
                              kKinds + QStringLiteral(" [--year 年度] [--month 月] --pdf 输出文件"),
                              QStringLiteral("打印该月的报表到 PDF"), runPrint});
const CliRegistration kConsolidate({QStringLiteral("statement consolidate"),
                                    kKinds + QStringLiteral(" [--year 年度] [--month 月] (--sets 帐套1,帐套2,…|--all-on URL) "
                                                            "[--xlsx 输出文件] [--pdf 输出文件] [--title 名称]"),
                                    QStringLiteral("汇总几个帐套该月已生成的报表（汇总报表）"), runConsolidate});

} // namespace
} // namespace qv
