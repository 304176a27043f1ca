// Voucher query and review commands: the query grid's rows, batch and one-voucher review,
// deleting a voucher, renumbering the working month, common vouchers, export and printing.

#include "CliCommand.h"
#include "CliContext.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "masterdata/AccountTree.h"
#include "review/VoucherQuery.h"
#include "session/Rights.h"
#include "session/SessionState.h"
#include "vouchers/CommonVouchers.h"
#include "vouchers/Renumbering.h"

#ifdef HAVE_QV_REPORT
#include "PrintJobsReview.h"
#include "Report.h"
#endif
#ifdef HAVE_QV_SHEET
#include "SheetWriter.h"
#endif

namespace qv {

namespace {

// The query window opens from both 凭证查询 and 凭证审核 and does the same under either.
void requireQueryRight(CliContext &ctx, Function named)
{
    DataModule &dm = ctx.openBooks();
    ctx.check(rights::requireVoucherList(dm.account(), ctx.session().operatorName, named));
}

// Returns the text unchanged when dates::isValidText accepts it. Otherwise it throws a UsageError
// naming both the option and the rejected text, so a caller can wrap takeOption in it directly.
QString checkedDate(const QString &text, const QString &option)
{
    if (!dates::isValidText(text))
        throw UsageError(QStringLiteral("%1 的日期“%2”无效，应为 yyyy-MM-dd。").arg(option, text));
    return text;
}

// The query filters shared by the list, review, export and print commands; dates default to
// the working month, as the window opens.
VoucherFilter takeFilter(CliContext &ctx, QStringList &args)
{
    // The working-date defaults are passed to takeOption as its fallbacks. When --from or --to is
    // absent, the default value still goes through checkedDate.
    VoucherFilter f = voucherquery::defaultFilter(ctx.workDate());
    f.from = checkedDate(takeOption(args, QStringLiteral("--from"), f.from), QStringLiteral("--from"));
    f.to = checkedDate(takeOption(args, QStringLiteral("--to"), f.to), QStringLiteral("--to"));
    // --kind defaults to "0". A non-number such as "x" fails toInt (ok is false), and "4" or "-1"
    // falls outside 0..3; both cases give the same usage error.
    const QString kind = takeOption(args, QStringLiteral("--kind"), QStringLiteral("0"));
    bool ok = false;
    f.kind = kind.toInt(&ok);
    if (!ok || f.kind < 0 || f.kind > 3)
        throw UsageError(QStringLiteral("--kind 应为 0（所有）、1（收款）、2（付款）或 3（转帐）。"));
    f.text = takeOption(args, QStringLiteral("--text"));
    // takeFilter removes each of its options from args. This lets the caller's
    // requireNoMoreArguments see only what the filter did not consume.
    f.posted = takeFlag(args, QStringLiteral("--posted"));
    return f;
}

// Both --date and --serial are required. An absent --serial is an empty string, which fails toInt.
// A serial of "0" or "-3" parses but is refused by the serial <= 0 test. The date is validated
// only after both options are known to be present.
VoucherKey takeVoucher(QStringList &args, const QString &usage)
{
    const QString date = takeOption(args, QStringLiteral("--date"));
    const QString serialText = takeOption(args, QStringLiteral("--serial"));
    bool ok = false;
    const int serial = serialText.toInt(&ok);
    if (date.isEmpty() || !ok || serial <= 0)
        throw UsageError(usage);
    return {checkedDate(date, QStringLiteral("--date")), serial};
}

// Marks use "1" for true and "2" for false, not 0. The reviewed, posted and booked columns of the
// query grid show these values.
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("2"); }

// Arguments are parsed and leftovers rejected before requireQueryRight opens the books. A usage
// mistake is therefore reported without touching the database.
int runQuery(CliContext &ctx, QStringList args)
{
    const VoucherFilter filter = takeFilter(ctx, args);
    requireNoMoreArguments(args);
    requireQueryRight(ctx, Function::VoucherQuery);
    const VoucherQueryResult result = voucherquery::query(ctx.openBooks().account(), filter);
    ctx.check(result.outcome);
    // The header has sixteen names, and each row below supplies sixteen fields in the same order.
    // Adding or moving a column means changing both lists together.
    ctx.setHeader({"k_rq", "k_lsh", "k_kjh", "k_pzzl", "pzzl", "k_kmdh", "k_km", "k_zy", "k_jf", "k_df", "k_dfkm",
                   "k_fhf", "k_gzfh", "k_byjz", "k_zz", "k_fh"});
    for (const VoucherQueryRow &r : result.rows)
        ctx.row({r.date, QString::number(r.serial), QString::number(r.kindNumber), r.kindCode, r.kindText,
                 r.accountCode, r.accountName, r.summary, r.debit.toFixed2(), r.credit.toFixed2(), r.counterAccount,
                 flag(r.reviewed), flag(r.posted), flag(r.booked), r.maker, r.reviewer});
    // The debit and credit totals come from the query result; they are not summed here from the
    // printed rows.
    ctx.message(QStringLiteral("记录数：%1，借方合计：%2，贷方合计：%3")
                    .arg(result.rows.size())
                    .arg(result.debitTotal.toFixed2(), result.creditTotal.toFixed2()));
    return 0;
}

// One body serves both batch commands: review true sets the review mark and false clears it. Both
// require the VoucherReview right. The rows are listed with the same filter as vouchers query, so
// a batch touches exactly what that query would show.
int runBatch(CliContext &ctx, QStringList args, bool review)
{
    const VoucherFilter filter = takeFilter(ctx, args);
    requireNoMoreArguments(args);
    requireQueryRight(ctx, Function::VoucherReview);
    SqlConnection &db = ctx.openBooks().account();
    const VoucherQueryResult listed = voucherquery::query(db, filter);
    if (listed.rows.isEmpty()) // the window does nothing on an empty list
        return 0;
    // setCheck receives the listed rows and the session operator. It reports how many vouchers and
    // lines it changed, and its message is printed; no outcome is passed to ctx.check here.
    const BatchReviewResult r = voucherquery::setCheck(db, ctx.session().operatorName, listed.rows, review);
    ctx.setHeader({"vouchers", "lines"});
    ctx.row({QString::number(r.vouchers), QString::number(r.lines)});
    ctx.message(r.message);
    return 0;
}

int runReviewAll(CliContext &ctx, QStringList args) { return runBatch(ctx, std::move(args), true); }
int runUnreviewAll(CliContext &ctx, QStringList args) { return runBatch(ctx, std::move(args), false); }

// The value of what selects the action: "review", "unreview" or "delete". It is also spliced into
// the usage text.
int runOne(CliContext &ctx, QStringList args, const QString &what)
{
    const VoucherKey v = takeVoucher(
        args, QStringLiteral("用法：quorvane-cli voucher %1 --date yyyy-MM-dd --serial 流水号").arg(what));
    requireNoMoreArguments(args);
    // Deleting needs only the VoucherQuery right, while review and unreview need VoucherReview.
    requireQueryRight(ctx, what == QLatin1String("delete") ? Function::VoucherQuery : Function::VoucherReview);
    SqlConnection &db = ctx.openBooks().account();
    const QString op = ctx.session().operatorName;
    if (what == QLatin1String("delete")) {
        // The confirmation message is printed only after ctx.check has been given the delete
        // outcome.
        ctx.check(voucherquery::deleteVoucher(db, op, v.date, v.serial));
        ctx.message(QStringLiteral("凭证已删除。"));
    } else {
        // Only "review" passes true, so "unreview" clears the mark.
        ctx.check(voucherquery::setVoucherReview(db, op, v.date, v.serial, what == QLatin1String("review")));
    }
    return 0;
}

int runReviewOne(CliContext &ctx, QStringList args) { return runOne(ctx, std::move(args), QStringLiteral("review")); }
int runUnreviewOne(CliContext &ctx, QStringList args)
{
    return runOne(ctx, std::move(args), QStringLiteral("unreview"));
}
int runDeleteOne(CliContext &ctx, QStringList args) { return runOne(ctx, std::move(args), QStringLiteral("delete")); }

// Renumbering takes no arguments and always works on the session's working month. A failed outcome
// becomes a Refusal carrying its message. On success, the same message is printed after the month
// and the two counts.
int runRenumber(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    ctx.requireRight(Function::Renumbering);
    const RenumberResult r = renumbering::renumberMonth(ctx.openBooks().account(), ctx.session().workMonth(),
                                                        ctx.session().operatorName);
    if (!r.outcome.ok)
        throw Refusal(r.outcome.message);
    ctx.setHeader({"month", "vouchers", "changed"});
    ctx.row({ctx.session().workMonth(), QString::number(r.vouchers), QString::number(r.changed)});
    ctx.message(r.outcome.message);
    return 0;
}

// Builds the common-voucher store for the working year, seeded with the first cash and first bank
// account codes found under the set's code levels. Every call checks the CommonVouchers right and
// opens the books, so callers parse their arguments first.
CommonVouchers commonVouchers(CliContext &ctx)
{
    ctx.requireRight(Function::CommonVouchers);
    SqlConnection &db = ctx.openBooks().account();
    const SessionState &s = ctx.session();
    return CommonVouchers(db, s.workYear, accounttree::firstCashCode(db, s.codeLevels(), s.workYear),
                          accounttree::firstBankCode(db, s.codeLevels(), s.workYear));
}

int runCommonList(CliContext &ctx, QStringList args)
{
    const QString search = takeOption(args, QStringLiteral("--search"));
    const bool withLines = takeFlag(args, QStringLiteral("--lines"));
    requireNoMoreArguments(args);
    const CommonVouchers store = commonVouchers(ctx);
    // With --lines, one row is printed per line of each common voucher, repeating the voucher's
    // own fields on every row. A voucher that has no lines prints nothing in this mode.
    if (withLines) {
        ctx.setHeader({"k_dh", "k_mc", "k_pzzl", "pzzl", "k_dfkm", "k_kmdh", "k_km", "k_zy"});
        for (const CommonVoucher &c : store.list(search))
            for (const CommonVoucherLine &l : store.lines(c.code))
                ctx.row({c.code, c.name, c.kindCode, c.kindText, c.counterAccount, l.accountCode, l.accountName,
                         l.summary});
        return 0;
    }
    ctx.setHeader({"k_dh", "k_mc", "k_pzzl", "pzzl", "k_dfkm"});
    for (const CommonVoucher &c : store.list(search))
        ctx.row({c.code, c.name, c.kindCode, c.kindText, c.counterAccount});
    return 0;
}

// Exactly one positional argument, the name, must remain after the options are taken. The kind
// must be accepted by voucherKindFromCode; an absent --kind is an empty string and gives the usage
// error.
int runCommonAdd(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli common-voucher add 名称 --kind 1|2|3 [--counter 科目代号] "
                                         "--line \"科目代号|摘要\" ...");
    const QString kind = takeOption(args, QStringLiteral("--kind"));
    QString counter = takeOption(args, QStringLiteral("--counter"));
    const QStringList lineTexts = takeRepeatedOption(args, QStringLiteral("--line"));
    if (args.size() != 1 || !voucherKindFromCode(kind))
        throw UsageError(usage);
    CommonVoucherDraft draft;
    draft.name = args.takeFirst();
    draft.kind = kind.toInt();
    for (int i = 0; i < lineTexts.size(); ++i) {
        // Each --line must split into exactly two parts. "1001" and "1001|a|b" are both refused,
        // and the message gives the 1-based position of the offending --line.
        const QStringList parts = lineTexts.at(i).split(QLatin1Char('|'));
        if (parts.size() != 2)
            throw UsageError(QStringLiteral("第%1行应为“科目代号|摘要”：%2").arg(i + 1).arg(lineTexts.at(i)));
        // The stored line carries 0 and an empty string in its first and third places; only the
        // account code and summary come from the text.
        draft.lines.append({0, parts.at(0), QString(), parts.at(1)});
    }
    // The store is opened only after every argument has been parsed, so usage errors never need
    // the books.
    CommonVouchers store = commonVouchers(ctx);
    // Receipts and payments default to the bank account, as the entry window's header does.
    if (counter.isEmpty() && draft.kind != 3) {
        const SessionState &s = ctx.session();
        counter = accounttree::firstBankCode(ctx.openBooks().account(), s.codeLevels(), s.workYear);
    }
    draft.counterAccount = counter;
    // On success, add's message is the new common voucher's code, which is printed under k_dh. On
    // failure, the message becomes the refusal.
    const Outcome added = store.add(draft);
    if (!added.ok)
        throw Refusal(added.message);
    ctx.setHeader({"k_dh"});
    ctx.row({added.message});
    return 0;
}

int runCommonDelete(CliContext &ctx, QStringList args)
{
    // The check for a single code runs before commonVouchers, so a usage error comes before the
    // rights check.
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli common-voucher delete 代号"));
    CommonVouchers store = commonVouchers(ctx);
    ctx.check(store.remove(args.first()));
    return 0;
}

// The filter and --xlsx are parsed, and the rights are checked, even in a build without sheet
// support. That build then refuses after the rights check, and Q_UNUSED marks the parsed filter.
int runExport(CliContext &ctx, QStringList args)
{
    const VoucherFilter filter = takeFilter(ctx, args);
    const QString out = takeOption(args, QStringLiteral("--xlsx"));
    requireNoMoreArguments(args);
    if (out.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli vouchers export [--from D] [--to D] ... --xlsx 输出文件.xlsx"));
    requireQueryRight(ctx, Function::VoucherQuery);
#ifdef HAVE_QV_SHEET
    const VoucherQueryResult result = voucherquery::query(ctx.openBooks().account(), filter);
    if (result.rows.isEmpty()) // the window exports only a grid with rows
        throw Refusal(QStringLiteral("没有符合条件的凭证，未导出。"));
    using sheet::ColumnFormat;
    sheet::WriteTable table;
    table.sheetName = QStringLiteral("凭证查询");
    // There are twenty columns of caption, format and width. The row appended below must list
    // twenty values in this order. That order differs from the query grid: kind text first, then
    // serial, kind number and date.
    table.columns = {{QStringLiteral("凭证类型"), ColumnFormat::Text, 8},   {QStringLiteral("流水号"), ColumnFormat::Integer, 8},
                     {QStringLiteral("会计号"), ColumnFormat::Integer, 8},  {QStringLiteral("发生日期"), ColumnFormat::Text, 12},
                     {QStringLiteral("摘要"), ColumnFormat::Text, 30},      {QStringLiteral("科目编号"), ColumnFormat::Text, 14},
                     {QStringLiteral("科目名称"), ColumnFormat::Text, 20},  {QStringLiteral("借方金额"), ColumnFormat::Money, 16},
                     {QStringLiteral("贷方金额"), ColumnFormat::Money, 16}, {QStringLiteral("对方科目"), ColumnFormat::Text, 14},
                     {QStringLiteral("汇率"), ColumnFormat::Number, 10},    {QStringLiteral("附件数"), ColumnFormat::Text, 8},
                     {QStringLiteral("是否复核"), ColumnFormat::Text, 10},  {QStringLiteral("是否过帐"), ColumnFormat::Text, 10},
                     {QStringLiteral("本月登帐"), ColumnFormat::Text, 10},  {QStringLiteral("财务负责人"), ColumnFormat::Text, 12},
                     {QStringLiteral("计帐人"), ColumnFormat::Text, 10},    {QStringLiteral("出纳"), ColumnFormat::Text, 10},
                     {QStringLiteral("复核人"), ColumnFormat::Text, 10},    {QStringLiteral("制证"), ColumnFormat::Text, 10}};
    for (const VoucherQueryRow &r : result.rows)
        table.rows.append({r.kindText, r.serial, r.kindNumber, r.date, r.summary, r.accountCode, r.accountName,
                           QVariant::fromValue(r.debit), QVariant::fromValue(r.credit), r.counterAccount,
                           r.rate.toFixed4().toDouble(), r.attachments, r.reviewedText(), r.postedText(),
                           r.bookedText(), r.finManager, r.bookkeeper, r.cashier, r.reviewer, r.maker});
    ctx.check(sheet::writeXlsx(out, table));
    ctx.setHeader({"xlsx", "rows"});
    // The reported count is the number of voucher lines written, not the number of vouchers.
    ctx.row({out, QString::number(result.rows.size())});
    return 0;
#else
    Q_UNUSED(filter);
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

// Unlike export and the list print, this command does not refuse an empty query. listedVouchers
// reduces the query's lines to voucher keys, and that list, possibly empty, is passed to
// saveVoucherRunPdf. The reported count is vouchers, not lines.
int runPrintRun(CliContext &ctx, QStringList args)
{
    const VoucherFilter filter = takeFilter(ctx, args);
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    requireNoMoreArguments(args);
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli print vouchers [--from D] [--to D] ... --pdf 输出文件.pdf"));
    requireQueryRight(ctx, Function::VoucherQuery);
#ifdef HAVE_QV_REPORT
    SqlConnection &db = ctx.openBooks().account();
    const QList<VoucherKey> vouchers = voucherquery::listedVouchers(voucherquery::query(db, filter).rows);
    ctx.check(report::saveVoucherRunPdf(pdf, db, ctx.session(), vouchers));
    ctx.setHeader({"pdf", "vouchers"});
    ctx.row({pdf, QString::number(vouchers.size())});
    return 0;
#else
    Q_UNUSED(filter);
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

int runPrintList(CliContext &ctx, QStringList args)
{
    const VoucherFilter filter = takeFilter(ctx, args);
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    requireNoMoreArguments(args);
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli print voucher-list [--from D] [--to D] ... --pdf 输出文件.pdf"));
    requireQueryRight(ctx, Function::VoucherQuery);
#ifdef HAVE_QV_REPORT
    const VoucherQueryResult result = voucherquery::query(ctx.openBooks().account(), filter);
    if (result.rows.isEmpty())
        throw Refusal(QStringLiteral("没有符合条件的凭证，未打印。"));
    report::Report report;
    // The filter's from and to dates are handed to the print as its period. The page count is read
    // after savePdf.
    ctx.check(report::prepareVoucherListPrint(report, result, filter.from, filter.to));
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
#else
    Q_UNUSED(filter);
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

// Shared by every filtered command; export and the print commands append their output option to
// it.
const QString kFilterUsage = QStringLiteral("[--from yyyy-MM-dd] [--to yyyy-MM-dd] [--kind 0|1|2|3] [--text 文字] [--posted]");

// Each registration pairs a command phrase with its argument usage, help text and run function.
// The singular "voucher" phrases act on one voucher, and the plural "vouchers" phrases act on the
// queried list.
const CliRegistration kQuery({QStringLiteral("vouchers query"), kFilterUsage,
                              QStringLiteral("凭证查询：列出凭证行（默认工作月份，不含已登帐）"), runQuery});
const CliRegistration kReviewAll({QStringLiteral("vouchers review"), kFilterUsage,
                                  QStringLiteral("审核查询出的所有凭证"), runReviewAll});
const CliRegistration kUnreviewAll({QStringLiteral("vouchers unreview"), kFilterUsage,
                                    QStringLiteral("取消审核查询出的所有凭证"), runUnreviewAll});
const CliRegistration kReviewOne({QStringLiteral("voucher review"), QStringLiteral("--date yyyy-MM-dd --serial 流水号"),
                                  QStringLiteral("审核一张凭证"), runReviewOne});
const CliRegistration kUnreviewOne({QStringLiteral("voucher unreview"),
                                    QStringLiteral("--date yyyy-MM-dd --serial 流水号"),
                                    QStringLiteral("取消审核一张凭证"), runUnreviewOne});
const CliRegistration kDeleteOne({QStringLiteral("voucher delete"), QStringLiteral("--date yyyy-MM-dd --serial 流水号"),
                                  QStringLiteral("删除一张凭证（连同其部门发生额）"), runDeleteOne});
// An empty usage string, as renumbering takes no arguments.
const CliRegistration kRenumber({QStringLiteral("vouchers renumber"), QString(),
                                 QStringLiteral("整理工作月份的凭证号"), runRenumber});
const CliRegistration kCommonList({QStringLiteral("common-vouchers list"), QStringLiteral("[--search 文字] [--lines]"),
                                   QStringLiteral("列出常用凭证（--lines 连同明细）"), runCommonList});
const CliRegistration kCommonAdd({QStringLiteral("common-voucher add"),
                                  QStringLiteral("名称 --kind 1|2|3 [--counter 科目代号] --line \"科目代号|摘要\" ..."),
                                  QStringLiteral("增加常用凭证"), runCommonAdd});
const CliRegistration kCommonDelete({QStringLiteral("common-voucher delete"), QStringLiteral("代号"),
                                     QStringLiteral("删除常用凭证"), runCommonDelete});
const CliRegistration kExport({QStringLiteral("vouchers export"), kFilterUsage + QStringLiteral(" --xlsx 输出文件"),
                               QStringLiteral("把查询出的凭证行导出为 .xlsx"), runExport});
const CliRegistration kPrintRun({QStringLiteral("print vouchers"), kFilterUsage + QStringLiteral(" --pdf 输出文件"),
                                 QStringLiteral("凭证连打：查询出的每张凭证打印到同一个 PDF"), runPrintRun});
const CliRegistration kPrintList({QStringLiteral("print voucher-list"), kFilterUsage + QStringLiteral(" --pdf 输出文件"),
                                  QStringLiteral("凭证清单打印到 PDF"), runPrintList});

} // namespace
} // namespace qv
