// Voucher commands: add (through the entry window's saving, also from a common voucher),
// modify a stored voucher, list a month, print one to PDF.

#include "CliCommand.h"
#include "CliContext.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "session/SessionState.h"
#include "vouchers/CommonVouchers.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherModification.h"
#include "vouchers/VoucherStore.h"

#include <QHash>
#include <optional>

#ifdef HAVE_QV_REPORT
#include "PrintJobsVouchers.h"
#include "Report.h"
#endif

namespace qv {

namespace {

// The session's working lines go when the command ends, as when the entry window closes.
struct WorkCleaner {
    VoucherEntry &entry;
    // The destructor runs while a Refusal is unwinding. An exception escaping from it would end
    // the program, so any failure of clearWork is swallowed.
    ~WorkCleaner()
    {
        try {
            entry.clearWork();
        } catch (...) {
        }
    }
};

// Blank or all-space text gives a default Money. Otherwise the text must parse with at most two
// decimals.
Money amountOption(const QString &text, int lineNo)
{
    if (text.trimmed().isEmpty())
        return Money();
    // A voucher is kept in yuan and fen.
    const std::optional<Money> m = Money::parse(text.trimmed(), 2);
    // Text that is too large gets its own message, apart from text that is badly formed.
    if (!m && Money::isOutOfRangeText(text))
        throw Refusal(QStringLiteral("第%1行：金额“%2”超出范围（最大为 90,000,000,000,000.00）。").arg(lineNo).arg(text));
    if (!m)
        throw Refusal(QStringLiteral("第%1行：金额“%2”不正确（最多两位小数）。").arg(lineNo).arg(text));
    return *m;
}

// One --line after splitting: account code, summary, debit and credit.
struct ParsedLine {
    QString code, summary;
    Money debit, credit;
};

// Each --line must split on '|' into exactly four parts, so a summary containing '|' is refused.
// For example, "1001|提现|100|" gives code 1001, summary 提现, debit 100 and a blank credit. The
// amounts are parsed before the code check.
QList<ParsedLine> parseLines(const QStringList &lineTexts, VoucherKind kind)
{
    QList<ParsedLine> parsed;
    for (int i = 0; i < lineTexts.size(); ++i) {
        const QStringList parts = lineTexts.at(i).split(QLatin1Char('|'));
        if (parts.size() != 4)
            throw UsageError(QStringLiteral("第%1行应为“科目代号|摘要|借方|贷方”：%2").arg(i + 1).arg(lineTexts.at(i)));
        ParsedLine l{parts.at(0), parts.at(1), amountOption(parts.at(2), i + 1), amountOption(parts.at(3), i + 1)};
        // A line without an account is a mistake in the call, not a blank line to drop: the
        // voucher would be booked without it.
        if (l.code.trimmed().isEmpty())
            throw Refusal(QStringLiteral("第%1行没有科目代号。").arg(i + 1));
        // A receipt line must have no debit and a payment line no credit. A transfer line may have
        // both.
        if (kind == VoucherKind::Receipt && !l.debit.isZero())
            throw UsageError(QStringLiteral("第%1行：收款凭证的金额写在贷方。").arg(i + 1));
        if (kind == VoucherKind::Payment && !l.credit.isZero())
            throw UsageError(QStringLiteral("第%1行：付款凭证的金额写在借方。").arg(i + 1));
        parsed << l;
    }
    return parsed;
}

void refuseLine(int lineNo, const Outcome &o)
{
    if (!o.ok)
        throw Refusal(o.message.startsWith(QStringLiteral("第%1行").arg(lineNo))
                          ? o.message
                          : QStringLiteral("第%1行：%2").arg(lineNo).arg(o.message));
}

// The amount of a line as the entry window takes it: one amount on receipts and payments,
// debit and credit on transfers.
void setLineAmounts(VoucherEntry &entry, VoucherKind kind, qint64 id, int lineNo, Money debit, Money credit)
{
    // Receipts pass only the credit to setAmount. Every other kind passes both debit and credit to
    // setTransferAmounts.
    refuseLine(lineNo, kind == VoucherKind::Receipt ? entry.setAmount(id, credit)
                                                    : entry.setTransferAmounts(id, debit, credit));
}

// Keys the lines into the session's working table, in one batch; the save is the durable commit.
void keyLines(VoucherEntry &entry, VoucherKind kind, const QList<ParsedLine> &parsed)
{
    // A refusal on any line leaves the loop before commit() is reached.
    VoucherEntry::KeyingBatch keying(entry);
    for (int i = 0; i < parsed.size(); ++i) {
        const ParsedLine &l = parsed.at(i);
        // addRow gives the id of the new working line. The summary, then the account, then the
        // amounts are set on it.
        const qint64 id = entry.addRow(kind);
        refuseLine(i + 1, entry.setSummary(id, l.summary));
        refuseLine(i + 1, entry.setLineAccount(id, l.code));
        setLineAmounts(entry, kind, id, i + 1, l.debit, l.credit);
    }
    keying.commit();
}

// Fills the amounts of the lines a common voucher brought in, one --amount per line in
// order: an amount on receipts and payments, "DEBIT|CREDIT" on transfers.
void keyCommonAmounts(VoucherEntry &entry, VoucherKind kind, const QString &commonCode, const QStringList &amounts)
{
    // The lines the common voucher brought into the working table, in order. There is one --amount
    // for each.
    const QList<WorkLine> pulled = entry.lines(kind);
    if (pulled.isEmpty())
        throw Refusal(QStringLiteral("常用凭证“%1”没有可用的行（有摘要且科目在本年度科目表中的行）。").arg(commonCode));
    // The counts must match. For example, 3 pulled lines with 2 --amount options is a usage error.
    if (amounts.size() != pulled.size())
        throw UsageError(QStringLiteral("常用凭证“%1”带入%2行，应按行的顺序给出%2个 --amount（现有%3个）。")
                             .arg(commonCode)
                             .arg(pulled.size())
                             .arg(amounts.size()));
    VoucherEntry::KeyingBatch keying(entry);
    for (int i = 0; i < pulled.size(); ++i) {
        Money debit, credit;
        if (kind == VoucherKind::Transfer) {
            // On transfers, "100|" gives debit 100 and a blank credit.
            const QStringList sides = amounts.at(i).split(QLatin1Char('|'));
            if (sides.size() != 2)
                throw UsageError(QStringLiteral("转帐凭证的第%1个 --amount 应为“借方|贷方”：%2").arg(i + 1).arg(amounts.at(i)));
            debit = amountOption(sides.at(0), i + 1);
            credit = amountOption(sides.at(1), i + 1);
        } else {
            (kind == VoucherKind::Receipt ? credit : debit) = amountOption(amounts.at(i), i + 1);
        }
        setLineAmounts(entry, kind, pulled.at(i).id, i + 1, debit, credit);
    }
    keying.commit();
}

void printSaved(CliContext &ctx, const SaveResult &saved, VoucherKind kind)
{
    // One output row: date, serial, kind number, kind code and the number of lines written.
    ctx.setHeader({"k_rq", "k_lsh", "k_kjh", "k_pzzl", "lines"});
    ctx.row({saved.date, QString::number(saved.serial), QString::number(saved.kindNumber), voucherKindCode(kind),
             QString::number(saved.linesWritten)});
}

int runAdd(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli voucher add --kind 1|2|3 --date yyyy-MM-dd [--header 科目代号] "
                                         "[--method 结算方式代码 --cheque 支票号码] [--attachments 张数] "
                                         "{--line \"科目代号|摘要|借方|贷方\" ... | --common 常用凭证代号 --amount 金额 ...}");
    QString kindText = takeOption(args, QStringLiteral("--kind"));
    const QString date = takeOption(args, QStringLiteral("--date"));
    const QString headerAccount = takeOption(args, QStringLiteral("--header"));
    const QString method = takeOption(args, QStringLiteral("--method"));
    const QString cheque = takeOption(args, QStringLiteral("--cheque"));
    const QString attachments = takeOption(args, QStringLiteral("--attachments"));
    const QStringList lineTexts = takeRepeatedOption(args, QStringLiteral("--line"));
    const QString commonCode = takeOption(args, QStringLiteral("--common"));
    const QStringList amounts = takeRepeatedOption(args, QStringLiteral("--amount"));
    requireNoMoreArguments(args);
    // With --common, --line is not allowed. Without it, at least one --line is required and
    // --amount is not allowed.
    const bool fromCommon = !commonCode.isEmpty();
    if (date.isEmpty() || (fromCommon ? !lineTexts.isEmpty() : (lineTexts.isEmpty() || !amounts.isEmpty())))
        throw UsageError(usage);
    if (!dates::isValidText(date))
        throw UsageError(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(date));

    std::optional<CommonVoucher> common;
    if (fromCommon) {
        // The books are opened and the right checked here because the kind may come from the
        // common voucher.
        ctx.openBooks();
        ctx.requireRight(Function::VoucherEntry);
        common = CommonVouchers(ctx.openBooks().account(), ctx.session().workYear, QString(), QString()).find(commonCode);
        if (!common)
            throw Refusal(QStringLiteral("常用凭证“%1”不存在！").arg(commonCode));
        // The common voucher's own kind unless another is asked for.
        if (kindText.isEmpty())
            kindText = common->kindCode;
    }
    // An unknown kind code, or a missing one without --common, gives the usage text.
    const std::optional<VoucherKind> kind = voucherKindFromCode(kindText);
    if (!kind)
        throw UsageError(usage);
    // Transfers take no header account, settlement method or cheque number.
    if (*kind == VoucherKind::Transfer && (!headerAccount.isEmpty() || !method.isEmpty() || !cheque.isEmpty()))
        throw UsageError(QStringLiteral("转帐凭证没有 --header、--method 和 --cheque。"));
    // With --common, lineTexts is empty, so parsed is empty.
    const QList<ParsedLine> parsed = parseLines(lineTexts, *kind);

    ctx.openBooks();
    ctx.requireRight(Function::VoucherEntry);
    // The run's own entry session: another run of the same operator, or an entry window, at the
    // same time keeps its lines.
    VoucherEntry entry(ctx.openBooks().account(), ctx.session(), ctx.entrySession());
    // The entry's values are initialised and checked before anything is keyed.
    ctx.check(entry.initValue());
    // The cleaner is declared after entry, so it is destroyed first. It clears the working lines
    // on every exit, including refusals.
    WorkCleaner cleaner{entry};

    VoucherHeader header;
    header.date = date;
    header.settlementCode = method;
    header.chequeNo = cheque;
    header.attachments = attachments;
    QString pulledHeader;
    if (fromCommon)
        pulledHeader = entry.pullCommonVoucher(commonCode, *kind).code;
    if (*kind != VoucherKind::Transfer) {
        // The header account is --header when given, otherwise the common voucher's code,
        // otherwise the kind's default for the date.
        header.headerAccount = !headerAccount.isEmpty() ? headerAccount
                               : !pulledHeader.isEmpty() ? pulledHeader
                                                         : entry.tabDefaults(*kind, date).headerAccount;
        // The header account is checked for receipts and payments before any line is keyed.
        const Outcome headerOk = entry.setSkDfkm(header.headerAccount);
        if (!headerOk.ok)
            throw Refusal(headerOk.message);
    }
    if (fromCommon)
        keyCommonAmounts(entry, *kind, commonCode, amounts);
    else
        keyLines(entry, *kind, parsed);
    const SaveResult saved = entry.save(*kind, header);
    if (!saved.outcome.ok)
        throw Refusal(saved.outcome.message);
    // A save that succeeds but writes no lines is still refused.
    if (saved.linesWritten == 0)
        throw Refusal(QStringLiteral("没有可保存的凭证行（没有摘要或金额的行不保存），凭证未保存。"));
    printSaved(ctx, saved, *kind);
    return 0;
}

int runModify(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli voucher modify --date yyyy-MM-dd --serial 流水号 [--new-date yyyy-MM-dd] "
                                         "[--header 科目代号] [--method 结算方式代码] [--cheque 支票号码] [--attachments 张数] "
                                         "[--line \"科目代号|摘要|借方|贷方\" ...]");
    const QString date = takeOption(args, QStringLiteral("--date"));
    const QString serialText = takeOption(args, QStringLiteral("--serial"));
    // --new-date defaults to --date, so without it the voucher keeps its date.
    const QString newDate = takeOption(args, QStringLiteral("--new-date"), date);
    const QStringList values = {QStringLiteral("--header"), QStringLiteral("--method"), QStringLiteral("--cheque"),
                                QStringLiteral("--attachments")};
    // An option not given keeps the stored value; an option given empty clears it.
    QHash<QString, std::optional<QString>> given;
    for (const QString &name : values)
        given.insert(name, args.contains(name) ? std::optional<QString>(takeOption(args, name)) : std::nullopt);
    const QStringList lineTexts = takeRepeatedOption(args, QStringLiteral("--line"));
    requireNoMoreArguments(args);
    bool ok = false;
    const int serial = serialText.toInt(&ok);
    if (date.isEmpty() || !ok || serial <= 0)
        throw UsageError(usage);
    // Both the lookup date and the new date must be valid.
    for (const QString &d : {date, newDate})
        if (!dates::isValidText(d))
            throw UsageError(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(d));

    ctx.openBooks();
    ctx.requireRight(Function::VoucherQuery);
    SqlConnection &db = ctx.openBooks().account();
    // This run starts its own entry session for the operator, shared by the entry and the
    // modification.
    const EntrySession session = EntrySession::start(db, ctx.session().operatorName);
    VoucherEntry entry(db, ctx.session(), session);
    WorkCleaner cleaner{entry};
    VoucherModification modification(db, ctx.session(), session);
    // The voucher is found by its original date and serial.
    const ModifyLoad loaded = modification.load(date, serial);
    if (!loaded.outcome.ok)
        throw Refusal(loaded.outcome.message);
    const StoredVoucherHeader &stored = loaded.header;
    // The kind comes from the stored voucher. It cannot be changed by an option.
    const VoucherKind kind = stored.kind;
    // A given option counts here even when its value is empty.
    if (kind == VoucherKind::Transfer &&
        (given.value(QStringLiteral("--header")) || given.value(QStringLiteral("--method")) ||
         given.value(QStringLiteral("--cheque"))))
        throw UsageError(QStringLiteral("转帐凭证没有 --header、--method 和 --cheque。"));

    VoucherHeader header;
    header.date = newDate;
    header.headerAccount = given.value(QStringLiteral("--header")).value_or(stored.headerAccount);
    header.settlementCode = given.value(QStringLiteral("--method")).value_or(stored.settlementCode);
    header.chequeNo = given.value(QStringLiteral("--cheque")).value_or(stored.chequeNo);
    header.attachments = given.value(QStringLiteral("--attachments")).value_or(stored.attachments);
    if (kind != VoucherKind::Transfer) {
        const Outcome headerOk = entry.setSkDfkm(header.headerAccount);
        if (!headerOk.ok)
            throw Refusal(headerOk.message);
    }
    // Lines given replace the voucher's lines; without them the stored lines stay, with
    // their department amounts.
    if (!lineTexts.isEmpty()) {
        const QList<ParsedLine> parsed = parseLines(lineTexts, kind);
        // The working lines are cleared before the new lines are keyed, so the given lines replace
        // all the lines.
        entry.clearWork();
        keyLines(entry, kind, parsed);
    }
    // The save gets the stored header along with the new one.
    const SaveResult saved = modification.save(stored, header);
    if (!saved.outcome.ok)
        throw Refusal(saved.outcome.message);
    printSaved(ctx, saved, kind);
    return 0;
}

int runList(CliContext &ctx, QStringList args)
{
    ctx.openBooks();
    ctx.requireRight(Function::VoucherQuery);
    // The month defaults to the session's working month. It is checked as yyyy-MM by adding "-01".
    const QString month = takeOption(args, QStringLiteral("--month"), ctx.session().workMonth());
    requireNoMoreArguments(args);
    if (!dates::isValidText(month + QStringLiteral("-01")))
        throw UsageError(QStringLiteral("月份“%1”无效，应为 yyyy-MM。").arg(month));
    ctx.setHeader({"k_rq", "k_lsh", "k_pzzl", "k_kjh", "lines", "k_jf", "k_df", "k_dfkm", "k_zy", "k_zz", "k_fhf"});
    // The reviewed flag is printed as 1 for reviewed and 2 otherwise.
    for (const voucherstore::VoucherListRow &v : voucherstore::listMonth(ctx.openBooks().account(), month))
        ctx.row({v.date, QString::number(v.serial), voucherKindCode(v.kind), QString::number(v.kindNumber),
                 QString::number(v.lines), v.debitTotal.toFixed2(), v.creditTotal.toFixed2(), v.counterAccount,
                 v.firstSummary, v.maker, v.reviewed ? QStringLiteral("1") : QStringLiteral("2")});
    return 0;
}

int runPrint(CliContext &ctx, QStringList args)
{
    const QString date = takeOption(args, QStringLiteral("--date"));
    const QString serialText = takeOption(args, QStringLiteral("--serial"));
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    requireNoMoreArguments(args);
    bool ok = false;
    const int serial = serialText.toInt(&ok);
    // All four arguments are required, and the serial must be a positive integer.
    if (date.isEmpty() || !ok || serial <= 0 || pdf.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli print voucher --date yyyy-MM-dd --serial 流水号 --pdf 输出文件.pdf"));
    if (!dates::isValidText(date))
        throw UsageError(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(date));
    ctx.openBooks();
    ctx.requireRight(Function::VoucherQuery);
#ifdef HAVE_QV_REPORT
    report::Report report;
    // The prepare outcome is checked before the PDF is saved, and the save outcome before the path
    // is reported.
    ctx.check(report::prepareVoucherPrint(report, ctx.openBooks().account(), ctx.session(), date, serial));
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

// Each registration pairs a command name, its usage text, a description and its handler.
const CliRegistration kAdd({QStringLiteral("voucher add"),
                            QStringLiteral("--kind 1|2|3 --date yyyy-MM-dd [--header 科目代号] [--method 代码 --cheque 号码] "
                                           "[--attachments 张数] {--line \"科目代号|摘要|借方|贷方\" ... | --common 代号 --amount 金额 ...}"),
                            QStringLiteral("录入并保存一张凭证（与凭证录入相同的检查和编号）"), runAdd});
const CliRegistration kModify({QStringLiteral("voucher modify"),
                               QStringLiteral("--date yyyy-MM-dd --serial 流水号 [--new-date yyyy-MM-dd] [--header 科目代号] "
                                              "[--method 代码] [--cheque 号码] [--attachments 张数] "
                                              "[--line \"科目代号|摘要|借方|贷方\" ...]"),
                               QStringLiteral("修改一张凭证（与凭证修改窗口相同的检查，保留流水号和会计号）"), runModify});
const CliRegistration kList({QStringLiteral("vouchers list"), QStringLiteral("[--month yyyy-MM]"),
                             QStringLiteral("列出某月的凭证"), runList});
const CliRegistration kPrint({QStringLiteral("print voucher"),
                              QStringLiteral("--date yyyy-MM-dd --serial 流水号 --pdf 输出文件"),
                              QStringLiteral("把一张凭证打印到 PDF"), runPrint});

} // namespace
} // namespace qv
