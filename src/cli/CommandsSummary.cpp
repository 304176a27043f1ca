// The account summary, the department ledger and the cheque register: the windows' rows, their
// export and printing, and adding, modifying and deleting cheques with the windows' checks.

#include "CliCommand.h"
#include "CliContext.h"
#include "books/AccountSummary.h"
#include "books/ChequeRegister.h"
#include "books/DepartmentLedger.h"
#include "common/Dates.h"
#include "common/RowTable.h"
#include "db/DataModule.h"
#include "masterdata/Departments.h"
#include "session/SessionState.h"

#ifdef HAVE_QV_REPORT
#include "PrintJobsSummary.h"
#include "Report.h"
#endif
#ifdef HAVE_QV_SHEET
#include "SheetWriter.h"
#endif

namespace qv {

namespace {

// Each command group's function right. books() requires it before it opens the books, so a caller
// without the right gets no query, export or change.
constexpr Function kSummaryRight = Function::AccountSummary;
constexpr Function kDeptRight = Function::DepartmentLedger;
constexpr Function kChequeRight = Function::Cheques;

// Checks the right first and only then opens the books. It returns the account connection that the
// summary, department and cheque code all query.
SqlConnection &books(CliContext &ctx, Function right)
{
    ctx.requireRight(right);
    return ctx.openBooks().account();
}

// The shown columns of the rows (those with a caption) as an .xlsx sheet.
void exportRows(CliContext &ctx, const QString &path, const QString &sheetName, const RowTable &rows)
{
#ifdef HAVE_QV_SHEET
    if (rows.rowCount() == 0) // the windows export only a grid with rows
        throw Refusal(QStringLiteral("没有可导出的记录。"));
    // The sheet gets only the columns that have a caption, in their table order.
    sheet::WriteTable table;
    table.sheetName = sheetName;
    QList<int> shown;
    // shown holds the indices of the captioned columns, so every row picks the same cells in the
    // same order as the header. For example, columns [id (no caption), 科目, 金额] give shown = {1,
    // 2}: two header columns and two cells per row.
    for (int c = 0; c < rows.columns().size(); ++c) {
        const RowColumn &col = rows.columns().at(c);
        if (col.caption.isEmpty())
            continue;
        shown << c;
        // Money columns get the Money cell format and every other column is written as text.
        table.columns << sheet::WriteColumn{col.caption, col.isMoney() ? sheet::ColumnFormat::Money
                                                                       : sheet::ColumnFormat::Text};
    }
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList cells;
        for (int c : shown)
            cells << rows.value(r, c);
        table.rows << cells;
    }
    // The writer's outcome goes through ctx.check before the file is reported.
    ctx.check(sheet::writeXlsx(path, table));
    // The output is one row: the written path and the number of data rows, not counting the
    // header.
    ctx.setHeader({"xlsx", "rows"});
    ctx.row({path, QString::number(rows.rowCount())});
#else
    // Without sheet support every export is refused, whatever rows were given.
    Q_UNUSED(path);
    Q_UNUSED(sheetName);
    Q_UNUSED(rows);
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

#ifdef HAVE_QV_REPORT
// The caller has already run the prepare call, because it is an argument. Its outcome is checked
// before any PDF is written. The output is one row with the path and the report's page count.
void savePdf(CliContext &ctx, report::Report &report, const Outcome &prepared, const QString &pdf)
{
    ctx.check(prepared);
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
}
#endif

// Year and month as text. The month stays empty when it is neither given nor required.
struct Period {
    QString year;
    QString month;
};

// --year defaults to the session's working year. --month defaults to the month of the session's
// working date, but only when monthRequired is true. The month is then padded to two digits and
// checked together with the year.
Period takePeriod(CliContext &ctx, QStringList &args, bool monthRequired)
{
    Period p;
    p.year = takeOption(args, QStringLiteral("--year"));
    p.month = takeOption(args, QStringLiteral("--month"));
    if (p.year.isEmpty())
        p.year = ctx.session().workYear;
    if (p.month.isEmpty() && monthRequired)
        p.month = dates::month(ctx.session().workDate);
    // The year is checked as the first day of that year, so only text that makes a valid date with
    // "-01-01" passes.
    if (!dates::isValidText(p.year + QStringLiteral("-01-01")))
        throw UsageError(QStringLiteral("年度“%1”无效，应为 yyyy。").arg(p.year));
    // A one-digit month is padded, so --month 3 becomes 03 and is checked as year-03-01.
    if (p.month.size() == 1)
        p.month.prepend(QLatin1Char('0'));
    // An empty month is not checked and goes to the query empty.
    if (!p.month.isEmpty() && !dates::isValidText(p.year + QLatin1Char('-') + p.month + QStringLiteral("-01")))
        throw UsageError(QStringLiteral("月份“%1”无效，应为 01 至 12。").arg(p.month));
    return p;
}

// ---- account summary

int summary(CliContext &ctx, QStringList args, bool print)
{
    // --pdf is taken only when printing and --xlsx only when not. The other option stays in args,
    // so requireNoMoreArguments treats it as an extra argument.
    const QString pdf = print ? takeOption(args, QStringLiteral("--pdf")) : QString();
    const QString xlsx = print ? QString() : takeOption(args, QStringLiteral("--xlsx"));
    const bool all = takeFlag(args, QStringLiteral("--all"));
    // The working year is known once the books are open.
    SqlConnection &db = books(ctx, kSummaryRight);
    // The summary always has a month: the given one or the working date's.
    const Period p = takePeriod(ctx, args, true);
    requireNoMoreArguments(args);
    // The missing --pdf is reported only after the argument checks, so an unknown argument is
    // reported first.
    if (print && pdf.isEmpty())
        throw UsageError(QStringLiteral("缺少 --pdf 输出文件。"));
    // --all is passed to the query together with the session's code levels.
    const QList<AccountSummaryRow> rows = accountsummary::query(db, ctx.session().codeLevels(), p.year, p.month, all);
    if (print) {
#ifdef HAVE_QV_REPORT
        // An empty result is refused before a report is built, so no empty PDF is written.
        if (rows.isEmpty())
            throw Refusal(QStringLiteral("没有可打印的记录。"));
        report::Report report;
        savePdf(ctx, report, report::prepareAccountSummaryPrint(report, rows, p.year, p.month, ctx.session().unitName),
                pdf);
        return 0;
#else
        throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
    }
    // The export writes the rows as they are and skips the totals and the message.
    if (!xlsx.isEmpty()) {
        exportRows(ctx, xlsx, QStringLiteral("科目汇总表"), accountsummary::table(rows));
        return 0;
    }
    // totals gives no value when a sum leaves the Money range. The command is then refused and no
    // rows are printed.
    const std::optional<AccountSummaryTotals> t = accountsummary::totals(rows);
    if (!t)
        throw Refusal(Money::outOfRangeMessage());
    // The rows go out first, then one message line with the row count and the five totals in two
    // decimals.
    ctx.rows(accountsummary::table(rows));
    ctx.message(QStringLiteral("记录数：%1，期初余额：%2，本期借方：%3，本期贷方：%4，累计借方：%5，累计贷方：%6")
                    .arg(rows.size())
                    .arg(t->opening.toFixed2(), t->monthDebit.toFixed2(), t->monthCredit.toFixed2(),
                         t->yearDebit.toFixed2(), t->yearCredit.toFixed2()));
    return 0;
}

// The list and print commands share one body and differ only in the print flag.
int runSummary(CliContext &ctx, QStringList args) { return summary(ctx, std::move(args), false); }
int runPrintSummary(CliContext &ctx, QStringList args) { return summary(ctx, std::move(args), true); }

// ---- department ledger

int departmentLedger(CliContext &ctx, QStringList args, bool print)
{
    const QString pdf = print ? takeOption(args, QStringLiteral("--pdf")) : QString();
    const QString xlsx = print ? QString() : takeOption(args, QStringLiteral("--xlsx"));
    // The department code is trimmed. An empty code leaves the department empty for the query.
    const QString dept = takeOption(args, QStringLiteral("--dept")).trimmed();
    // --subtotals is only looked for when not printing, because && skips takeFlag. When printing,
    // a given --subtotals stays in args and is refused as an extra argument.
    const bool subtotalsOnly = !print && takeFlag(args, QStringLiteral("--subtotals"));
    // The working year is known once the books are open.
    SqlConnection &db = books(ctx, kDeptRight);
    // The month is not required here, so without --month it stays empty.
    const Period p = takePeriod(ctx, args, false);
    requireNoMoreArguments(args);
    if (print && pdf.isEmpty())
        throw UsageError(QStringLiteral("缺少 --pdf 输出文件。"));
    // deptName is only used for the printed heading. The query gets the code itself.
    QString deptName;
    if (!dept.isEmpty()) {
        // A department deleted since its splits were stored is still asked for by its code.
        const std::optional<Department> d = Departments(db).find(dept);
        deptName = d ? d->name : dept;
    }
    // The ledger rows for the period and department, or with an empty code the rows the query
    // returns for no department given.
    const QList<DepartmentLedgerRow> rows = departmentledger::query(db, p.year, p.month, dept);
    if (print) {
#ifdef HAVE_QV_REPORT
        if (rows.isEmpty())
            throw Refusal(QStringLiteral("没有可打印的记录。"));
        report::Report report;
        savePdf(ctx, report,
                report::prepareDepartmentLedgerPrint(report, rows, p.year, p.month, deptName, ctx.session().unitName),
                pdf);
        return 0;
#else
        throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
    }
    if (!xlsx.isEmpty()) {
        exportRows(ctx, xlsx, QStringLiteral("部门核算"), departmentledger::table(rows));
        return 0;
    }
    // The debit and credit totals are summed before choosing between subtotals and full rows, so
    // both views end with the same totals.
    MoneySum debit, credit;
    for (const DepartmentLedgerRow &r : rows) {
        debit += r.debit;
        credit += r.credit;
    }
    // ok() is false once a sum has left the Money range. The command is then refused before any
    // row is printed.
    if (!debit.ok() || !credit.ok())
        throw Refusal(Money::outOfRangeMessage());
    if (subtotalsOnly) {
        // The per-department subtotals are a separate sum and can overflow on their own. They are
        // refused the same way.
        const std::optional<QList<DepartmentSubtotal>> sums = departmentledger::subtotals(rows);
        if (!sums)
            throw Refusal(Money::outOfRangeMessage());
        ctx.rows(departmentledger::subtotalTable(*sums));
    } else {
        // The full rows go out with this fixed list of column keys.
        ctx.rows(departmentledger::table(rows), {"k_mc", "k_kmdh", "k_km", "k_rq", "k_zy", "pzzh", "jfje", "dfje"});
    }
    // value() is dereferenced only after both ok() checks above passed.
    ctx.message(QStringLiteral("记录数：%1，借方金额：%2，贷方金额：%3")
                    .arg(rows.size())
                    .arg(debit.value()->toFixed2(), credit.value()->toFixed2()));
    return 0;
}

int runDeptLedger(CliContext &ctx, QStringList args) { return departmentLedger(ctx, std::move(args), false); }
int runPrintDeptLedger(CliContext &ctx, QStringList args) { return departmentLedger(ctx, std::move(args), true); }

// ---- cheque register

ChequeRegister chequeRegister(CliContext &ctx)
{
    // The register works with the session's working year, code levels and operator name, after the
    // cheque right has been checked.
    SqlConnection &db = books(ctx, kChequeRight);
    return ChequeRegister(db, ctx.session().workYear, ctx.session().codeLevels(), ctx.session().operatorName);
}

// Returns the text unchanged when it is a valid date. Otherwise it names the option in a usage
// error.
QString checkedDate(const QString &text, const QString &option)
{
    if (!dates::isValidText(text))
        throw UsageError(QStringLiteral("%1 的日期“%2”无效，应为 yyyy-MM-dd。").arg(option, text));
    return text;
}

int cheques(CliContext &ctx, QStringList args, bool print)
{
    const QString pdf = print ? takeOption(args, QStringLiteral("--pdf")) : QString();
    const QString xlsx = print ? QString() : takeOption(args, QStringLiteral("--xlsx"));
    // The window opens on the first day of the current month to today.
    const QDate today = QDate::currentDate();
    // On any day d of a month, the default is from day 1 to day d of that month.
    const QString from =
        checkedDate(takeOption(args, QStringLiteral("--from"), dates::toText(QDate(today.year(), today.month(), 1))),
                    QStringLiteral("--from"));
    const QString to = checkedDate(takeOption(args, QStringLiteral("--to"), dates::toText(today)), QStringLiteral("--to"));
    // --text is trimmed. An empty text is passed empty to the register's list.
    const QString text = takeOption(args, QStringLiteral("--text")).trimmed();
    // --outstanding is taken in both modes and goes to list() either way.
    const bool outstanding = takeFlag(args, QStringLiteral("--outstanding"));
    requireNoMoreArguments(args);
    if (print && pdf.isEmpty())
        throw UsageError(QStringLiteral("缺少 --pdf 输出文件。"));
    // The dates and flags are all checked before the register is opened, so a usage error never
    // reaches the database.
    const QList<Cheque> list = chequeRegister(ctx).list(from, to, text, outstanding);
    if (print) {
#ifdef HAVE_QV_REPORT
        if (list.isEmpty())
            throw Refusal(QStringLiteral("没有可打印的记录。"));
        report::Report report;
        savePdf(ctx, report,
                report::prepareChequePrint(report, list, from, to, ctx.session().operatorName, ctx.session().unitName),
                pdf);
        return 0;
#else
        throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
    }
    if (!xlsx.isEmpty()) {
        exportRows(ctx, xlsx, QStringLiteral("支票登记"), ChequeRegister::table(list));
        return 0;
    }
    // total gives no value when the sum of amounts leaves the Money range, and the list is then
    // refused.
    const std::optional<Money> total = ChequeRegister::total(list);
    if (!total)
        throw Refusal(Money::outOfRangeMessage());
    // The listed cheques go out with this fixed list of column keys, the same list printCheque
    // uses.
    ctx.rows(ChequeRegister::table(list),
             {"id", "k_kmdh", "k_km", "k_lyrq", "k_lydwhr", "k_zph", "k_yj", "k_yt", "k_bxrq", "k_bz"});
    ctx.message(QStringLiteral("记录数：%1，预计金额：%2").arg(list.size()).arg(total->toFixed2()));
    return 0;
}

int runChequesList(CliContext &ctx, QStringList args) { return cheques(ctx, std::move(args), false); }
int runPrintCheques(CliContext &ctx, QStringList args) { return cheques(ctx, std::move(args), true); }

// The cheque's fields from the options, starting from `base` (the stored cheque on modify).
ChequeInput takeCheque(QStringList &args, ChequeInput base)
{
    // Every option defaults to base's field. An option that is not given keeps the stored value on
    // modify, and on add keeps the empty or today's value runChequeAdd set.
    base.taker = takeOption(args, QStringLiteral("--taker"), base.taker);
    base.number = takeOption(args, QStringLiteral("--number"), base.number);
    base.purpose = takeOption(args, QStringLiteral("--purpose"), base.purpose);
    base.note = takeOption(args, QStringLiteral("--note"), base.note);
    // The taken date is always checked, even when it comes from base and no --taken was given.
    base.takenDate = checkedDate(takeOption(args, QStringLiteral("--taken"), base.takenDate), QStringLiteral("--taken"));
    // No settlement date (not given on add, --unsettled on modify): not yet settled.
    if (takeFlag(args, QStringLiteral("--unsettled")))
        base.settledDate.clear();
    // This is read after the --unsettled clear. If both options are given, --settled wins; with
    // only --unsettled the default is empty and the date stays cleared.
    const QString settled = takeOption(args, QStringLiteral("--settled"), base.settledDate);
    // An empty settled date means unsettled and is not checked. Any other text must be a valid
    // date.
    base.settledDate = settled.isEmpty() ? QString() : checkedDate(settled, QStringLiteral("--settled"));
    // --amount has no default. When it is absent, base.amount stays as it is.
    const QString amount = takeOption(args, QStringLiteral("--amount"));
    if (!amount.isEmpty()) {
        // The amount box takes at most 12 characters and two decimals.
        const std::optional<Money> m = amount.size() <= 12 ? Money::parse(amount.trimmed(), 2) : std::nullopt;
        if (!m)
            throw Refusal(QStringLiteral("预计金额“%1”不正确！").arg(amount));
        base.amount = *m;
    }
    return base;
}

void printCheque(CliContext &ctx, ChequeRegister &reg, qint64 id, const QString &warning)
{
    // The cheque is read back from the register, so the row shows what was stored. If it is not
    // found, no row is printed.
    if (const std::optional<Cheque> c = reg.find(id))
        ctx.rows(ChequeRegister::table({*c}),
                 {"id", "k_kmdh", "k_km", "k_lyrq", "k_lydwhr", "k_zph", "k_yj", "k_yt", "k_bxrq", "k_bz"});
    // The outcome's message on success is printed as a warning after the row.
    if (!warning.isEmpty())
        ctx.message(warning);
}

// The ID must be the first argument, a positive integer. A missing ID, 0, text, or an option
// placed before the ID gives the usage text.
qint64 takeId(QStringList &args, const char *usage)
{
    bool ok = false;
    const qint64 id = args.isEmpty() ? 0 : args.first().toLongLong(&ok);
    if (!ok || id <= 0)
        throw UsageError(QStringLiteral("用法：quorvane-cli ") + QString::fromUtf8(usage));
    args.removeFirst();
    return id;
}

int runChequeAdd(CliContext &ctx, QStringList args)
{
    // Taken today unless said otherwise; settled only when --settled gives the date.
    ChequeInput base;
    // The taken date starts as today and the settled date starts empty, so a new cheque is
    // unsettled unless --settled is given.
    base.takenDate = dates::today();
    const ChequeInput in = takeCheque(args, base);
    requireNoMoreArguments(args);
    ChequeRegister reg = chequeRegister(ctx);
    // add() fills id with the new cheque's ID, which printCheque uses to read the cheque back.
    qint64 id = 0;
    const Outcome added = reg.add(in, &id);
    // On failure, the outcome's message is the refusal. On success, any message is passed on as a
    // warning.
    if (!added)
        throw Refusal(added.message);
    printCheque(ctx, reg, id, added.message);
    return 0;
}

int runChequeModify(CliContext &ctx, QStringList args)
{
    const qint64 id = takeId(args, "cheque modify ID [--taker T] [--number N] [--amount A] [--taken D] "
                                   "[--settled D | --unsettled] [--purpose P] [--note N]");
    // The register is opened only after the ID has been parsed.
    ChequeRegister reg = chequeRegister(ctx);
    // The stored cheque must exist before the options are applied over it.
    const std::optional<Cheque> stored = reg.find(id);
    if (!stored)
        throw Refusal(QStringLiteral("该支票信息已不存在！"));
    // The stored fields are listed in ChequeInput's field order: taken date, settled date, taker,
    // number, amount, purpose, note.
    const ChequeInput in = takeCheque(args, ChequeInput{stored->takenDate, stored->settledDate, stored->taker,
                                                        stored->number, stored->amount, stored->purpose,
                                                        stored->note});
    requireNoMoreArguments(args);
    const Outcome modified = reg.modify(id, in);
    if (!modified)
        throw Refusal(modified.message);
    printCheque(ctx, reg, id, modified.message);
    return 0;
}

int runChequeDelete(CliContext &ctx, QStringList args)
{
    const qint64 id = takeId(args, "cheque delete ID");
    requireNoMoreArguments(args);
    ChequeRegister reg = chequeRegister(ctx);
    // The outcome of the removal is checked before the confirmation is printed.
    ctx.check(reg.remove(id));
    ctx.message(QStringLiteral("支票信息已删除。"));
    return 0;
}

// The usage text shown for cheque add.
const QString kChequeFields =
    QStringLiteral("--taker 领用单位及领用人 --number 支票号 --amount 预计金额 [--taken yyyy-MM-dd] "
                   "[--settled yyyy-MM-dd] [--purpose 用途] [--note 备注]");

// Each registration pairs a command name, its usage text, a description and its handler. The print
// commands reuse the list handlers with the print flag set.
const CliRegistration kSummary({QStringLiteral("summary"),
                                QStringLiteral("[--year yyyy] [--month MM] [--all] [--xlsx 输出文件]"),
                                QStringLiteral("科目汇总表：一级科目的期初余额、本期和本年累计发生额（--all 含余额为零的科目）"),
                                runSummary});
const CliRegistration kDeptLedger({QStringLiteral("departments ledger"),
                                   QStringLiteral("[--year yyyy] [--month MM] [--dept 部门代号] [--subtotals] [--xlsx 输出文件]"),
                                   QStringLiteral("部门核算：凭证的部门发生额（上级部门含其下级部门；--subtotals 每个部门一行小计）"),
                                   runDeptLedger});
const CliRegistration kChequesList({QStringLiteral("cheques list"),
                                    QStringLiteral("[--from yyyy-MM-dd] [--to yyyy-MM-dd] [--text 文字] [--outstanding] [--xlsx 输出文件]"),
                                    QStringLiteral("支票登记：领用日期在范围内的支票（默认本月；--outstanding 只列未报销的）"),
                                    runChequesList});
const CliRegistration kChequeAdd({QStringLiteral("cheque add"), kChequeFields, QStringLiteral("增加支票"),
                                  runChequeAdd});
const CliRegistration kChequeModify({QStringLiteral("cheque modify"),
                                     QStringLiteral("ID [--taker T] [--number N] [--amount A] [--taken D] "
                                                    "[--settled D | --unsettled] [--purpose P] [--note N]"),
                                     QStringLiteral("修改支票（未给出的内容不变）"), runChequeModify});
const CliRegistration kChequeDelete({QStringLiteral("cheque delete"), QStringLiteral("ID"), QStringLiteral("删除支票"),
                                     runChequeDelete});
const CliRegistration kPrintSummary({QStringLiteral("print summary"),
                                     QStringLiteral("[--year yyyy] [--month MM] [--all] --pdf 输出文件"),
                                     QStringLiteral("把科目汇总表打印到 PDF"), runPrintSummary});
const CliRegistration kPrintDeptLedger({QStringLiteral("print department-ledger"),
                                        QStringLiteral("[--year yyyy] [--month MM] [--dept 部门代号] --pdf 输出文件"),
                                        QStringLiteral("把部门核算打印到 PDF"), runPrintDeptLedger});
const CliRegistration kPrintCheques({QStringLiteral("print cheques"),
                                     QStringLiteral("[--from yyyy-MM-dd] [--to yyyy-MM-dd] [--text 文字] --pdf 输出文件"),
                                     QStringLiteral("把支票登记打印到 PDF"), runPrintCheques});

} // namespace
} // namespace qv
