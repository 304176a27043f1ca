// Voucher commands: add (through the entry window's saving), list a month, print one to PDF.

#include "CliCommand.h"
#include "CliContext.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "session/SessionState.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherStore.h"

#ifdef HAVE_QV_REPORT
#include "PrintJobsVouchers.h"
#include "Report.h"
#endif

namespace qv {

namespace {

const QString kRightColumn = QStringLiteral("u_zwcl");

// The session's working lines go when the command ends, as when the entry window closes.
struct WorkCleaner {
    VoucherEntry &entry;
    ~WorkCleaner()
    {
        try {
            entry.clearWork();
        } catch (...) {
        }
    }
};

Money amountOption(const QString &text, int lineNo)
{
    if (text.trimmed().isEmpty())
        return Money();
    // A voucher is kept in yuan and fen.
    const std::optional<Money> m = Money::parse(text.trimmed(), 2);
    if (!m)
        throw Refusal(QStringLiteral("第%1行：金额“%2”不正确（最多两位小数）。").arg(lineNo).arg(text));
    return *m;
}

int runAdd(CliContext &ctx, QStringList args)
{
    const QString usage = QStringLiteral("用法：quorvane-cli voucher add --kind 1|2|3 --date yyyy-MM-dd [--header 科目代号] "
                                         "[--method 结算方式代码 --cheque 支票号码] [--attachments 张数] "
                                         "--line \"科目代号|摘要|借方|贷方\" ...");
    const QString kindText = takeOption(args, QStringLiteral("--kind"));
    const QString date = takeOption(args, QStringLiteral("--date"));
    const QString headerAccount = takeOption(args, QStringLiteral("--header"));
    const QString method = takeOption(args, QStringLiteral("--method"));
    const QString cheque = takeOption(args, QStringLiteral("--cheque"));
    const QString attachments = takeOption(args, QStringLiteral("--attachments"));
    const QStringList lineTexts = takeRepeatedOption(args, QStringLiteral("--line"));
    requireNoMoreArguments(args);
    const std::optional<VoucherKind> kind = voucherKindFromCode(kindText);
    if (!kind || date.isEmpty() || lineTexts.isEmpty())
        throw UsageError(usage);
    if (!dates::isValidText(date))
        throw UsageError(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(date));
    if (*kind == VoucherKind::Transfer && (!headerAccount.isEmpty() || !method.isEmpty() || !cheque.isEmpty()))
        throw UsageError(QStringLiteral("转帐凭证没有 --header、--method 和 --cheque。"));

    struct ParsedLine {
        QString code, summary;
        Money debit, credit;
    };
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
        if (*kind == VoucherKind::Receipt && !l.debit.isZero())
            throw UsageError(QStringLiteral("第%1行：收款凭证的金额写在贷方。").arg(i + 1));
        if (*kind == VoucherKind::Payment && !l.credit.isZero())
            throw UsageError(QStringLiteral("第%1行：付款凭证的金额写在借方。").arg(i + 1));
        parsed << l;
    }

    ctx.openBooks();
    ctx.requireRight(kRightColumn, 1, QStringLiteral("凭证录入！"));
    // The run's own entry session: another run of the same operator, or an entry window, at the
    // same time keeps its lines.
    VoucherEntry entry(ctx.openBooks().account(), ctx.session(), ctx.entrySession());
    ctx.check(entry.initValue());
    WorkCleaner cleaner{entry};

    VoucherHeader header;
    header.date = date;
    header.settlementCode = method;
    header.chequeNo = cheque;
    header.attachments = attachments;
    if (*kind != VoucherKind::Transfer) {
        header.headerAccount =
            headerAccount.isEmpty() ? entry.tabDefaults(*kind, date).headerAccount : headerAccount;
        const Outcome headerOk = entry.setSkDfkm(header.headerAccount);
        if (!headerOk.ok)
            throw Refusal(headerOk.message);
    }
    // The whole voucher is keyed in one batch; the save is the durable commit.
    VoucherEntry::KeyingBatch keying(entry);
    for (int i = 0; i < parsed.size(); ++i) {
        const ParsedLine &l = parsed.at(i);
        const qint64 id = entry.addRow(*kind);
        const Outcome summary = entry.setSummary(id, l.summary);
        if (!summary.ok)
            throw Refusal(QStringLiteral("第%1行：%2").arg(i + 1).arg(summary.message));
        const Outcome account = entry.setLineAccount(id, l.code);
        if (!account.ok)
            throw Refusal(QStringLiteral("第%1行：%2").arg(i + 1).arg(account.message));
        const Outcome amount = *kind == VoucherKind::Receipt ? entry.setAmount(id, l.credit)
                                                             : entry.setTransferAmounts(id, l.debit, l.credit);
        if (!amount.ok)
            throw Refusal(QStringLiteral("第%1行：%2").arg(i + 1).arg(amount.message));
    }
    keying.commit();
    const SaveResult saved = entry.save(*kind, header);
    if (!saved.outcome.ok)
        throw Refusal(saved.outcome.message);
    if (saved.linesWritten == 0)
        throw Refusal(QStringLiteral("没有可保存的凭证行（没有摘要或金额的行不保存），凭证未保存。"));
    ctx.setHeader({"k_rq", "k_lsh", "k_kjh", "k_pzzl", "lines"});
    ctx.row({saved.date, QString::number(saved.serial), QString::number(saved.kindNumber), voucherKindCode(*kind),
             QString::number(saved.linesWritten)});
    return 0;
}

int runList(CliContext &ctx, QStringList args)
{
    ctx.openBooks();
    ctx.requireRight(kRightColumn, 2, QStringLiteral("凭证查询！"));
    const QString month = takeOption(args, QStringLiteral("--month"), ctx.session().workMonth());
    requireNoMoreArguments(args);
    if (!dates::isValidText(month + QStringLiteral("-01")))
        throw UsageError(QStringLiteral("月份“%1”无效，应为 yyyy-MM。").arg(month));
    ctx.setHeader({"k_rq", "k_lsh", "k_pzzl", "k_kjh", "lines", "k_jf", "k_df", "k_dfkm", "k_zy", "k_zz", "k_fhf"});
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
    if (date.isEmpty() || !ok || serial <= 0 || pdf.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli print voucher --date yyyy-MM-dd --serial 流水号 --pdf 输出文件.pdf"));
    if (!dates::isValidText(date))
        throw UsageError(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(date));
    ctx.openBooks();
    ctx.requireRight(kRightColumn, 2, QStringLiteral("凭证查询！"));
#ifdef HAVE_QV_REPORT
    report::Report report;
    ctx.check(report::prepareVoucherPrint(report, ctx.openBooks().account(), ctx.session(), date, serial));
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带报表支持。"));
#endif
}

const CliRegistration kAdd({QStringLiteral("voucher add"),
                            QStringLiteral("--kind 1|2|3 --date yyyy-MM-dd [--header 科目代号] [--method 代码 --cheque 号码] "
                                           "[--attachments 张数] --line \"科目代号|摘要|借方|贷方\" ..."),
                            QStringLiteral("录入并保存一张凭证（与凭证录入相同的检查和编号）"), runAdd});
const CliRegistration kList({QStringLiteral("vouchers list"), QStringLiteral("[--month yyyy-MM]"),
                             QStringLiteral("列出某月的凭证"), runList});
const CliRegistration kPrint({QStringLiteral("print voucher"),
                              QStringLiteral("--date yyyy-MM-dd --serial 流水号 --pdf 输出文件"),
                              QStringLiteral("把一张凭证打印到 PDF"), runPrint});

} // namespace
} // namespace qv
