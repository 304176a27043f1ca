// Statement commands: import a template, generate a month, show and export it, print it to PDF.

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "session/SessionState.h"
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

const QString kKinds = QStringLiteral("balance|income|budget|receivables|funds");

const StatementDescription &kindArgument(QStringList &args, const QString &usage)
{
    if (args.isEmpty())
        throw UsageError(usage);
    const std::optional<StatementKind> kind = statementKindFromWord(args.takeFirst());
    if (!kind)
        throw UsageError(QStringLiteral("报表应为 %1。").arg(kKinds));
    return statementDescription(*kind);
}

SqlConnection &books(CliContext &ctx, const StatementDescription &d)
{
    ctx.requireRight(d.right);
    return ctx.openBooks().account();
}

// --year and --month, the working date's by default.
StatementPeriod periodOption(CliContext &ctx, QStringList &args)
{
    const SessionState &s = ctx.session();
    StatementPeriod p;
    p.year = takeOption(args, QStringLiteral("--year"), s.workYear);
    QString month = takeOption(args, QStringLiteral("--month"), s.workDate.mid(5, 2));
    bool ok = false;
    if (p.year.size() != 4 || (p.year.toInt(&ok), !ok))
        throw UsageError(QStringLiteral("年度“%1”无效，应为四位数字。").arg(p.year));
    const int m = month.toInt(&ok);
    if (!ok || m < 1 || m > 12 || month.size() > 2)
        throw UsageError(QStringLiteral("月份“%1”无效，应为 01 到 12。").arg(month));
    p.month = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    p.levels = s.codeLevels();
    p.unitShortName = s.unitShortName;
    return p;
}

QList<StatementRow> monthRowsOrRefuse(SqlConnection &db, const StatementDescription &d, const StatementPeriod &p)
{
    const QList<StatementRow> rows = StatementEngine(db).monthRows(d.kind, p.yearMonth());
    if (rows.isEmpty())
        throw Refusal(QStringLiteral("%1年%2月的%3尚未生成，请先生成报表！").arg(p.year, p.month, d.title));
    return rows;
}

int runImport(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli statement import %1 文件").arg(kKinds);
    const StatementDescription &d = kindArgument(args, usage);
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
    SqlConnection &db = books(ctx, d);
    const StatementPeriod p = periodOption(ctx, args);
    requireNoMoreArguments(args);
    // The window asks before replacing the month; the command line means yes.
    ctx.check(StatementEngine(db).generate(d.kind, p));
    return 0;
}

int runShow(CliContext &ctx, QStringList args)
{
    const StatementDescription &d = kindArgument(
        args, QStringLiteral("用法：quorvane-cli statement show %1 [--year 年度] [--month 月]").arg(kKinds));
    SqlConnection &db = books(ctx, d);
    const StatementPeriod p = periodOption(ctx, args);
    requireNoMoreArguments(args);
    QStringList header;
    for (const StatementDescription::GridColumn &g : d.grid)
        header << g.column;
    ctx.setHeader(header);
    for (const StatementRow &row : StatementEngine(db).monthRows(d.kind, p.yearMonth())) {
        QStringList fields;
        for (const StatementDescription::GridColumn &g : d.grid)
            fields << statementCellText(d, row, g.column);
        ctx.row(fields);
    }
    return 0;
}

int runExport(CliContext &ctx, QStringList args)
{
    const QString usage =
        QStringLiteral("用法：quorvane-cli statement export %1 [--year 年度] [--month 月] --xlsx 输出文件.xlsx")
            .arg(kKinds);
    const StatementDescription &d = kindArgument(args, usage);
    const QString out = takeOption(args, QStringLiteral("--xlsx"));
    SqlConnection &db = books(ctx, d);
    const StatementPeriod p = periodOption(ctx, args);
    requireNoMoreArguments(args);
    if (out.isEmpty())
        throw UsageError(usage);
#ifdef HAVE_QV_SHEET
    sheet::WriteTable table;
    table.sheetName = d.title;
    for (const StatementDescription::GridColumn &g : d.grid)
        table.columns << sheet::WriteColumn{
            g.caption, d.isMoney(g.column) ? sheet::ColumnFormat::Money : sheet::ColumnFormat::Text,
            d.isMoney(g.column) ? 14 : 24};
    const QList<StatementRow> rows = monthRowsOrRefuse(db, d, p);
    for (const StatementRow &row : rows) {
        QVariantList cells;
        for (const StatementDescription::GridColumn &g : d.grid) {
            const int i = d.columnIndex(g.column);
            if (!d.columns.at(i).money)
                cells << row.text.at(i);
            else // blank for 0, as the grid shows it
                cells << (row.amount.at(i).isZero() ? QVariant() : QVariant::fromValue(row.amount.at(i)));
        }
        table.rows << cells;
    }
    ctx.check(sheet::writeXlsx(out, table));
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

} // namespace
} // namespace qv
