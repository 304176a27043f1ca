// Period processing and books: closing the working month, taking it back, the new year, the
// general and detail ledgers, the cash and bank journal and the daily settlement sheet.

#include "CliCommand.h"
#include "CliContext.h"
#include "books/Closing.h"
#include "books/DailySheet.h"
#include "books/Ledgers.h"
#include "books/YearEnd.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "session/SessionState.h"

#include <algorithm>

#ifdef HAVE_QV_SHEET
#include "SheetWriter.h"
#endif
#ifdef HAVE_QV_REPORT
#include "PrintJobsBooks.h"
#include "Report.h"
#endif

namespace qv {

namespace {

// Every caller takes its period from the session (work date, work year, code levels and operator),
// so close, reopen and undo-posting act only on the session's working month.
BooksPeriod periodOf(CliContext &ctx)
{
    const SessionState &s = ctx.session();
    return BooksPeriod{s.workDate, s.workYear, s.codeLevels(), s.operatorName};
}

// Shorthand for the open books' connection; each call goes through openBooks.
SqlConnection &books(CliContext &ctx) { return ctx.openBooks().account(); }

int runClose(CliContext &ctx, QStringList args)
{
    // In these period commands, arguments are checked before the right.
    requireNoMoreArguments(args);
    ctx.requireRight(Function::MonthClosing);
    ctx.check(closing::closeMonth(books(ctx), periodOf(ctx)));
    return 0;
}

int runReopen(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    ctx.requireRight(Function::MonthClosing);
    ctx.check(closing::reopenMonth(books(ctx), periodOf(ctx)));
    return 0;
}

int runUndoPosting(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    // Undoing postings has its own right, while close and reopen share MonthClosing.
    ctx.requireRight(Function::UndoPosting);
    ctx.check(closing::undoPosting(books(ctx), periodOf(ctx)));
    return 0;
}

int runNewYear(CliContext &ctx, QStringList args)
{
    // --keep-balances selects IncomeBalances::Keep; without it, IncomeBalances::Refuse is passed.
    const bool keep = takeFlag(args, QStringLiteral("--keep-balances"));
    requireNoMoreArguments(args);
    ctx.requireRight(Function::MonthClosing);
    const Outcome o = closing::generateNewYear(books(ctx), periodOf(ctx), {},
                                               keep ? closing::IncomeBalances::Keep : closing::IncomeBalances::Refuse);
    // Refused for income and expenditure balances (the other refusals come first): say how on.
    if (!o.ok && !keep && closing::checkNewYear(books(ctx), periodOf(ctx)).ok)
        throw Refusal(o.message + QStringLiteral("\n（quorvane-cli year-end transfer 生成结转凭证；"
                                                 "确需保留这些余额时加 --keep-balances）"));
    // This line is reached on success, or on a refusal that gets no hint: either the flag was
    // given or checkNewYear also refuses.
    ctx.check(o);
    return 0;
}

int runYearEndTransfer(CliContext &ctx, QStringList args)
{
    yearend::TransferRequest request;
    // The target account defaults to yearend::kSurplusAccount, and finManager comes from the
    // session, not from the command line.
    request.target = takeOption(args, QStringLiteral("--to"), yearend::kSurplusAccount);
    requireNoMoreArguments(args);
    ctx.requireRight(Function::MonthClosing);
    request.finManager = ctx.session().finManager;
    const yearend::TransferResult r = yearend::makeTransferVoucher(books(ctx), periodOf(ctx), request);
    ctx.check(r.outcome);
    // One row describes the voucher made: its date, serial, kind number, line count and surplus to
    // two decimals.
    ctx.setHeader({"k_rq", "k_lsh", "k_kjh", "lines", "surplus"});
    ctx.row({r.date, QString::number(r.serial), QString::number(r.kindNumber), QString::number(r.lines),
             r.surplus.toFixed2()});
    return 0;
}

// Query options as typed, where an empty string means the option was not given; takeQuery fills in
// year from the session.
struct Query {
    LedgerPeriod period;
    QString account;
    QString xlsx;
};

// Removes the four query options and then refuses anything left, so callers must take their own
// options out of args before calling it.
Query takeQuery(CliContext &ctx, QStringList &args)
{
    Query q;
    q.period.year = takeOption(args, QStringLiteral("--year"));
    q.period.month = takeOption(args, QStringLiteral("--month"));
    q.account = takeOption(args, QStringLiteral("--account"));
    q.xlsx = takeOption(args, QStringLiteral("--xlsx"));
    requireNoMoreArguments(args);
    if (q.period.year.isEmpty())
        q.period.year = ctx.session().workYear;
    // The year is checked as a whole date: "2024" is tested as "2024-01-01".
    if (!dates::isValidText(q.period.year + QStringLiteral("-01-01")))
        throw UsageError(QStringLiteral("年度“%1”无效，应为 yyyy。").arg(q.period.year));
    // A one-digit month is padded: "3" becomes "03" and is checked as "2024-03-01", while "13"
    // fails; an empty month skips the check and is passed on empty.
    if (q.period.month.size() == 1)
        q.period.month.prepend(QLatin1Char('0'));
    if (!q.period.month.isEmpty() &&
        !dates::isValidText(q.period.year + QLatin1Char('-') + q.period.month + QStringLiteral("-01")))
        throw UsageError(QStringLiteral("月份“%1”无效，应为 01 至 12。").arg(q.period.month));
    return q;
}

// Writes rows to an .xlsx sheet, formatting a column as money when its index is in moneyColumns
// and as text otherwise, then prints only the path and the row count.
void exportTable(CliContext &ctx, const QString &path, const QString &sheetName, const QStringList &captions,
                 const QList<int> &moneyColumns, const QList<QVariantList> &rows)
{
#ifdef HAVE_QV_SHEET
    sheet::WriteTable table;
    table.sheetName = sheetName;
    for (int i = 0; i < captions.size(); ++i)
        table.columns << sheet::WriteColumn{captions.at(i),
                                            moneyColumns.contains(i) ? sheet::ColumnFormat::Money
                                                                     : sheet::ColumnFormat::Text};
    table.rows = rows;
    ctx.check(sheet::writeXlsx(path, table));
    ctx.setHeader({"xlsx", "rows"});
    ctx.row({path, QString::number(rows.size())});
#else
    // Without spreadsheet support, the parameters are marked unused and the call is refused.
    Q_UNUSED(path);
    Q_UNUSED(sheetName);
    Q_UNUSED(captions);
    Q_UNUSED(moneyColumns);
    Q_UNUSED(rows);
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

// The ledger rows, with the balance after each row and its side as ledger paper shows them:
// printed one a line, or exported as the ledger grid shows them.
int showLedger(CliContext &ctx, const Query &q, const QList<LedgerRow> &rows, const QString &sheetName)
{
    // With --xlsx the rows are exported instead of printed.
    if (!q.xlsx.isEmpty()) {
        QList<QVariantList> cells;
        for (const LedgerRow &r : rows)
            cells << QVariantList{r.account, r.accountName, r.date, r.voucherText, r.summary,
                                  QVariant::fromValue(r.debit), QVariant::fromValue(r.credit), r.balanceSide,
                                  QVariant::fromValue(r.runningBalance), r.counterAccount};
        // Money columns 5, 6 and 8 are the debit, credit and running balance in the cells built
        // above.
        exportTable(ctx, q.xlsx, sheetName,
                    {QStringLiteral("科目编号"), QStringLiteral("科目名称"), QStringLiteral("发生日期"),
                     QStringLiteral("凭证字号"), QStringLiteral("摘要"), QStringLiteral("借方金额"),
                     QStringLiteral("贷方金额"), QStringLiteral("借贷方向"), QStringLiteral("余额"),
                     QStringLiteral("对方科目")},
                    {5, 6, 8}, cells);
        return 0;
    }
    // The printed columns put the date first and the account code last, with amounts to two
    // decimals.
    ctx.setHeader({"k_rq", "k_pzzh", "k_zy", "k_jf", "k_df", "k_jdfx", "k_ye", "k_dfkm", "k_flag", "k_kmdh"});
    for (const LedgerRow &r : rows)
        ctx.row({r.date, r.voucherText, r.summary, r.debit.toFixed2(), r.credit.toFixed2(), r.balanceSide,
                 r.runningBalance.toFixed2(), r.counterAccount, r.kind, r.account});
    return 0;
}

int runLedgerGeneral(CliContext &ctx, QStringList args)
{
    // The right is checked before the query options are read.
    ctx.requireRight(Function::GeneralLedger);
    const Query q = takeQuery(ctx, args);
    return showLedger(ctx, q, ledgers::generalLedger(books(ctx), q.period, q.account), QStringLiteral("总帐"));
}

int runLedgerDetail(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::DetailLedger);
    const Query q = takeQuery(ctx, args);
    return showLedger(ctx, q, ledgers::detailLedger(books(ctx), q.period, q.account), QStringLiteral("明细帐"));
}

int runJournal(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::Journal);
    const Query q = takeQuery(ctx, args);
    // Only the journal requires an account, and this check runs after takeQuery has validated year
    // and month.
    if (q.account.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli journal --account 科目代号 [--year yyyy] [--month MM] "
                                        "[--xlsx 输出文件]"));
    // The account must pass checkJournal against the year's journal accounts before any rows are
    // read.
    ctx.check(ledgers::checkJournal(ledgers::journalAccounts(books(ctx), q.period.year), q.period.year, q.account));
    return showLedger(ctx, q, ledgers::journal(books(ctx), q.period, q.account), QStringLiteral("日记帐"));
}

int runDailySheet(CliContext &ctx, QStringList args)
{
    ctx.requireRight(Function::DailySheets);
    // The day defaults to the work date and must be a valid yyyy-MM-dd date.
    const QString day = takeOption(args, QStringLiteral("--date"), ctx.session().workDate);
    const QString xlsx = takeOption(args, QStringLiteral("--xlsx"));
    requireNoMoreArguments(args);
    if (!dates::isValidText(day))
        throw UsageError(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(day));
    // The same lines feed both the export and the printed table.
    const QList<DailySheetLine> lines =
        dailysheet::compute(books(ctx), ctx.session().codeLevels(), day, ctx.session().operatorName);
    if (!xlsx.isEmpty()) {
        QList<QVariantList> cells;
        for (const DailySheetLine &l : lines)
            cells << QVariantList{l.date, l.accountLabel, QVariant::fromValue(l.carriedIn),
                                  QVariant::fromValue(l.received), QVariant::fromValue(l.paid),
                                  QVariant::fromValue(l.carriedOut), l.note};
        // Money columns 2 to 5 are the carried-in, received, paid and carried-out amounts.
        exportTable(ctx, xlsx, QStringLiteral("日结单"),
                    {QStringLiteral("日期"), QStringLiteral("合计科目"), QStringLiteral("昨日结存"),
                     QStringLiteral("本日共收"), QStringLiteral("本日共付"), QStringLiteral("本日结存"),
                     QStringLiteral("备注")},
                    {2, 3, 4, 5}, cells);
        return 0;
    }
    ctx.setHeader({"k_rq", "k_hjkm", "k_zrjc", "k_brgs", "k_brgf", "k_brjc", "k_note"});
    for (const DailySheetLine &l : lines)
        ctx.row({l.date, l.accountLabel, l.carriedIn.toFixed2(), l.received.toFixed2(), l.paid.toFixed2(),
                 l.carriedOut.toFixed2(), l.note});
    return 0;
}

// "code-name" of the queried account from its rows (the code alone when it has none), empty
// for all accounts.
QString accountLabel(const QString &account, const QList<LedgerRow> &rows)
{
    // Worked example: account "1001" whose first row has name N gives "1001-N"; with no rows it
    // gives "1001"; an empty account gives an empty label.
    if (account.isEmpty())
        return QString();
    return rows.isEmpty() ? account : account + QLatin1Char('-') + rows.first().accountName;
}

enum class Book { General, Detail, Journal };

// --pdf is taken before takeQuery because takeQuery refuses any argument still left; which right
// is required depends on the book.
int printBook(CliContext &ctx, QStringList args, Book book)
{
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("缺少 --pdf 输出文件。"));
    if (book == Book::General)
        ctx.requireRight(Function::GeneralLedger);
    else if (book == Book::Detail)
        ctx.requireRight(Function::DetailLedger);
    else
        ctx.requireRight(Function::Journal);
    const Query q = takeQuery(ctx, args);
    if (book == Book::Journal && q.account.isEmpty())
        throw UsageError(QStringLiteral("缺少 --account 科目代号。"));
#ifdef HAVE_QV_REPORT
    // These are the same queries that the ledger and journal commands use.
    const QList<LedgerRow> rows = book == Book::General  ? ledgers::generalLedger(books(ctx), q.period, q.account)
                                  : book == Book::Detail ? ledgers::detailLedger(books(ctx), q.period, q.account)
                                                         : ledgers::journal(books(ctx), q.period, q.account);
    // An empty result is refused before a report is built, so no PDF is written for it.
    if (rows.isEmpty())
        throw Refusal(QStringLiteral("没有可打印的帐簿记录（该期间没有结帐的数据）。"));
    report::Report report;
    // label is empty when no --account was given.
    const QString label = accountLabel(q.account, rows);
    const QString unit = ctx.session().unitName;
    ctx.check(book == Book::General  ? report::prepareGeneralLedgerPrint(report, rows, q.period, label, unit)
              : book == Book::Detail ? report::prepareDetailLedgerPrint(report, rows, q.period, label, unit)
                                     : report::prepareJournalPrint(report, rows, q.period, label, unit));
    // The page count is read after the PDF is saved.
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

int runPrintGeneral(CliContext &ctx, QStringList args) { return printBook(ctx, args, Book::General); }
int runPrintDetail(CliContext &ctx, QStringList args) { return printBook(ctx, args, Book::Detail); }
int runPrintJournal(CliContext &ctx, QStringList args) { return printBook(ctx, args, Book::Journal); }

// Options are taken and the rest refused before the pdf check, whereas printBook refuses a missing
// pdf first.
int runPrintDailySheet(CliContext &ctx, QStringList args)
{
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    // The date defaults to empty here and falls back to the work date below, after the pdf and
    // right checks.
    const QString day = takeOption(args, QStringLiteral("--date"), QString());
    requireNoMoreArguments(args);
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("缺少 --pdf 输出文件。"));
    ctx.requireRight(Function::DailySheets);
    const QString d = day.isEmpty() ? ctx.session().workDate : day;
    if (!dates::isValidText(d))
        throw UsageError(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(d));
#ifdef HAVE_QV_REPORT
    // Computed with the session's code levels and operator, as the daily-sheet command does.
    const QList<DailySheetLine> lines =
        dailysheet::compute(books(ctx), ctx.session().codeLevels(), d, ctx.session().operatorName);
    report::Report report;
    ctx.check(report::prepareDailySheetPrint(report, lines, d, ctx.session().unitName));
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

// Shared usage text; the print commands cut it before " [--xlsx" and append --pdf.
const QString kQueryUsage = QStringLiteral("[--year yyyy] [--month MM] [--account 科目代号] [--xlsx 输出文件]");

// close, reopen and undo-posting take no arguments, and each acts on the session's working month
// through periodOf.
const CliRegistration kClose({QStringLiteral("close"), QString(),
                              QStringLiteral("本月结帐：把工作月份（--date 的月份）的凭证登入明细帐和总帐"), runClose});
const CliRegistration kReopen({QStringLiteral("reopen"), QString(), QStringLiteral("反结帐：取消工作月份的结帐"),
                               runReopen});
const CliRegistration kUndo({QStringLiteral("undo-posting"), QString(),
                             QStringLiteral("恢复登帐前状态：取消工作月份的登帐"), runUndoPosting});
const CliRegistration kNewYear({QStringLiteral("new-year"), QStringLiteral("[--keep-balances]"),
                                QStringLiteral("生成新年度帐套：下一年度的科目帐户，期初余额为本年度的期末余额"
                                               "（收入支出科目还有余额时拒绝，除非 --keep-balances）"),
                                runNewYear});
// A two-word name, matched by the first pass of findCliCommand.
const CliRegistration kYearEndTransfer({QStringLiteral("year-end transfer"), QStringLiteral("[--to 结余科目]"),
                                        QStringLiteral("结转本年收支：生成12月31日的转帐凭证，把收入支出科目的余额"
                                                       "转入结余（默认331）"),
                                        runYearEndTransfer});
const CliRegistration kGeneral({QStringLiteral("ledger general"), kQueryUsage,
                                QStringLiteral("总帐：一级科目的上年结转、本月合计和本年累计"), runLedgerGeneral});
const CliRegistration kDetail({QStringLiteral("ledger detail"), kQueryUsage,
                               QStringLiteral("明细帐：现金和银行科目以外的科目"), runLedgerDetail});
const CliRegistration kJournal({QStringLiteral("journal"),
                                QStringLiteral("--account 科目代号 [--year yyyy] [--month MM] [--xlsx 输出文件]"),
                                QStringLiteral("日记帐：一个现金或银行科目"), runJournal});
const CliRegistration kDailySheet({QStringLiteral("daily-sheet"), QStringLiteral("[--date yyyy-MM-dd] [--xlsx 输出文件]"),
                                   QStringLiteral("日结单：当日现金和银行的收付与结存"), runDailySheet});

// Worked example: the cut leaves "[--year yyyy] [--month MM] [--account 科目代号]", and the result
// ends with " --pdf 输出文件".
const CliRegistration kPrintGeneral({QStringLiteral("print general-ledger"), kQueryUsage.left(kQueryUsage.indexOf(QStringLiteral(" [--xlsx"))) + QStringLiteral(" --pdf 输出文件"),
                                    QStringLiteral("把总帐打印到 PDF"), runPrintGeneral});
const CliRegistration kPrintDetail({QStringLiteral("print detail-ledger"), kQueryUsage.left(kQueryUsage.indexOf(QStringLiteral(" [--xlsx"))) + QStringLiteral(" --pdf 输出文件"),
                                   QStringLiteral("把明细帐打印到 PDF"), runPrintDetail});
// The journal usage is written out in full because --account is required there.
const CliRegistration kPrintJournal({QStringLiteral("print journal"),
                                    QStringLiteral("--account 科目代号 [--year yyyy] [--month MM] --pdf 输出文件"),
                                    QStringLiteral("把日记帐打印到 PDF"), runPrintJournal});
const CliRegistration kPrintDailySheet({QStringLiteral("print daily-sheet"),
                                       QStringLiteral("[--date yyyy-MM-dd] --pdf 输出文件"),
                                       QStringLiteral("把日结单（货币现金收支日报表）打印到 PDF"), runPrintDailySheet});

} // namespace
} // namespace qv
