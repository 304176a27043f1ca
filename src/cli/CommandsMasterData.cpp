// Operators, departments, currencies, settlement methods and common summaries: list and add,
// with the checks of the windows; the printed lists to PDF.

#include "CliCommand.h"
#include "CliContext.h"
#include "common/TextRules.h"
#include "db/DataModule.h"
#include "masterdata/Currencies.h"
#include "masterdata/Departments.h"
#include "masterdata/Operators.h"
#include "masterdata/SettlementMethods.h"
#include "masterdata/Summaries.h"
#include "session/SessionState.h"

#ifdef HAVE_QV_REPORT
#include "PrintJobsMasterData.h"
#include "Report.h"
#endif

namespace qv {

namespace {

// These are the rights each master-data list needs. They are also the rights checked by the print
// commands for the same lists.
constexpr Function kUsers = Function::Users;
constexpr Function kDepts = Function::Departments;
constexpr Function kMethods = Function::SettlementMethods;
constexpr Function kCurrencies = Function::Currencies;
constexpr Function kSummaries = Function::CommonSummaries;

// The right is checked before the books are opened, so a refused user never opens them.
SqlConnection &books(CliContext &ctx, Function right)
{
    ctx.requireRight(right);
    return ctx.openBooks().account();
}

// The name, code and password boxes of the add windows discard these characters as they are
// typed; here a text holding one is refused instead of being changed behind the user's back.
void requireTypeable(const QString &text)
{
    // The first refused character stops the check, and the message quotes both the whole text and
    // that character. Empty text passes.
    for (QChar c : text) {
        if (textrules::isRefusedSymbol(c))
            throw Refusal(QStringLiteral("“%1”含有不能输入的字符 %2（不能用 !\"#$%&'()*+,-./?@）。").arg(text, c));
    }
}

// Always throws, with "quorvane-cli " put before the given command form.
void usage(const char *text) { throw UsageError(QStringLiteral("用法：quorvane-cli ") + QString::fromUtf8(text)); }

// ---- operators

int runUsersList(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    // The second argument picks which of the table's columns are printed and in what order.
    ctx.rows(Operators(books(ctx, kUsers)).listTable(),
             {"u_name", "k_bm", "k_mc", "u_zwcl", "u_tjbb", "u_rcgl", "u_xtsz", "u_mr"});
    return 0;
}

int runUsersAdd(CliContext &ctx, QStringList args)
{
    OperatorInput in;
    in.department = takeOption(args, QStringLiteral("--dept"));
    // --all-rights changes only the default for each group. An explicit --rights- option still
    // replaces that group's string.
    const bool all = takeFlag(args, QStringLiteral("--all-rights"));
    QStringList strings;
    // One option per rights group, named after the group's column minus its first two characters;
    // a column u_zwcl gives --rights-zwcl.
    for (const RightsGroup &group : Operators::rightsGroups()) {
        const QString option = QStringLiteral("--rights-") + group.column.mid(2);
        // The default is the group's length in '1's under --all-rights, otherwise in '0's.
        const QString s = takeOption(args, option, QString(group.functions.size(), all ? u'1' : u'0'));
        // The string must have exactly one character per function and contain only 0 and 1. For an
        // eight-function group "1011" fails on length and "10110a01" fails on the characters.
        if (s.size() != group.functions.size() || s.count(u'0') + s.count(u'1') != s.size())
            throw UsageError(QStringLiteral("%1 应为 %2 位 0 和 1（%3）。")
                                 .arg(option)
                                 .arg(group.functions.size())
                                 .arg(group.functions.join(QLatin1Char(' '))));
        strings << s;
    }
    // All options have been removed by this point, so exactly one positional argument, the user
    // name, must remain.
    if (args.size() != 1)
        usage("users add 用户名称 [--dept 部门代号] [--rights-zwcl 8位] [--rights-tjbb 6位] [--rights-rcgl 6位] "
              "[--rights-xtsz 9位] [--all-rights]");
    in.name = args.at(0);
    // The password comes from the environment, not the command line, and is empty if the variable
    // is unset. The confirmation copies it, since there is no second entry to compare.
    in.password = QString::fromLocal8Bit(qgetenv("QUORVANE_NEW_PASSWORD"));
    in.confirmation = in.password;
    in.rights = Operators::ticksOf(strings);
    // Both texts are checked before the books are opened, so a refused character fails early.
    requireTypeable(in.name);
    requireTypeable(in.password);
    Operators ops(books(ctx, kUsers), ctx.session().operatorName);
    ctx.check(ops.add(in));
    const Operator stored = ops.list().last();
    ctx.setHeader({"u_name", "k_bm", "u_zwcl", "u_tjbb", "u_rcgl", "u_xtsz"});
    // The row holds the name and the department, then one rights string per group in group order.
    ctx.row(QStringList{stored.name, stored.department} + stored.rights);
    return 0;
}

// ---- departments

int runDeptsList(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    ctx.rows(Departments(books(ctx, kDepts)).listTable(), {"k_dh", "k_mc", "k_jc", "k_mjf"});
    return 0;
}

int runDeptsAdd(CliContext &ctx, QStringList args)
{
    Department d;
    // --short is taken before the positional count is checked, so it may appear anywhere among the
    // arguments.
    d.shortName = takeOption(args, QStringLiteral("--short"));
    if (args.size() != 2)
        usage("depts add 部门代号 部门名称 [--short 简称]");
    d.code = args.at(0);
    d.name = args.at(1);
    // An empty short name passes the check, because the loop has no characters to test.
    for (const QString &text : {d.code, d.name, d.shortName})
        requireTypeable(text);
    Departments depts(books(ctx, kDepts), ctx.session().operatorName);
    ctx.check(depts.add(d));
    // The stored record is looked up by the trimmed code and printed, so it shows what was saved
    // rather than what was typed.
    const Department stored = *depts.find(d.code.trimmed());
    ctx.setHeader({"k_dh", "k_mc", "k_jc"});
    ctx.row({stored.code, stored.name, stored.shortName});
    return 0;
}

// ---- currencies

Money rateOption(const QString &text)
{
    // Rates allow up to four decimal places. Unlike budget amounts, a bad rate is a refusal, not a
    // usage error.
    const std::optional<Money> rate = Money::parse(text.trimmed(), 4);
    if (!rate)
        throw Refusal(QStringLiteral("汇率“%1”不正确，应为最多四位小数的数字。").arg(text));
    return *rate;
}

int runCurrenciesList(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    ctx.rows(Currencies(books(ctx, kCurrencies)).listTable(), {"k_bb", "k_bf", "k_jzhl", "k_tzhl"});
    return 0;
}

int runCurrenciesAdd(CliContext &ctx, QStringList args)
{
    const QString rate = takeOption(args, QStringLiteral("--rate"));
    // The adjustment rate defaults to the --rate text, so with only --rate both rates are equal.
    const QString adjust = takeOption(args, QStringLiteral("--adjust"), rate);
    // One positional argument means a symbol only; two mean a name and a symbol. The symbol is
    // always the last argument.
    if (rate.isEmpty() || args.isEmpty() || args.size() > 2)
        usage("currencies add [币别] 币符 --rate 记帐汇率 [--adjust 调整汇率]");
    Currency c;
    // The symbol is trimmed and upper-cased, so " usd" becomes "USD" before the name check and the
    // add.
    c.symbol = args.last().trimmed().toUpper();
    // The name follows the symbol; one given on the command line must agree with it.
    if (args.size() == 2 && args.first().trimmed() != Currencies::nameOf(c.symbol))
        throw Refusal(QStringLiteral("币别“%1”与币符“%2”不符。").arg(args.first(), c.symbol));
    // Both rates are parsed before the books are opened, so a bad rate never touches them.
    c.bookRate = rateOption(rate);
    c.adjustRate = rateOption(adjust);
    Currencies currencies(books(ctx, kCurrencies), ctx.session().operatorName);
    ctx.check(currencies.add(c));
    ctx.setHeader({"k_bb", "k_bf", "k_jzhl", "k_tzhl"});
    // The printed name comes from the symbol, and the rates are shown with four decimals, for
    // example 6.5 as 6.5000.
    ctx.row({Currencies::nameOf(c.symbol), c.symbol, c.bookRate.toFixed4(), c.adjustRate.toFixed4()});
    return 0;
}

// ---- settlement methods and common summaries

int runMethodsList(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    ctx.rows(SettlementMethods(books(ctx, kMethods)).listTable(), {"k_dh", "k_mc"});
    return 0;
}

int runMethodsAdd(CliContext &ctx, QStringList args)
{
    if (args.size() != 2)
        usage("methods add 代号 名称");
    requireTypeable(args.at(0));
    requireTypeable(args.at(1));
    // The two positional arguments are passed as given. Their rules, such as the one-character
    // code in the help text, are left to add().
    ctx.check(SettlementMethods(books(ctx, kMethods), ctx.session().operatorName).add({0, args.at(0), args.at(1)}));
    return 0;
}

int runSummariesList(CliContext &ctx, QStringList args)
{
    requireNoMoreArguments(args);
    ctx.rows(Summaries(books(ctx, kSummaries)).listTable(), {"k_dh", "k_mc"});
    return 0;
}

int runSummariesAdd(CliContext &ctx, QStringList args)
{
    if (args.size() != 2)
        usage("summaries add 代号 摘要");
    requireTypeable(args.at(0));
    requireTypeable(args.at(1));
    // Summaries are built here without the operator name, unlike the other add commands.
    ctx.check(Summaries(books(ctx, kSummaries)).add({0, args.at(0), args.at(1)}));
    return 0;
}

// ---- printed lists

#ifdef HAVE_QV_REPORT
int printList(CliContext &ctx, QStringList &args, Function right, const char *name,
              Outcome (*prepare)(report::Report &, SqlConnection &, const SessionState &))
{
    // --pdf is required and is checked before the right, so a missing file name gives usage help
    // even to users without the right.
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    requireNoMoreArguments(args);
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("用法：quorvane-cli print %1 --pdf 输出文件.pdf").arg(QString::fromUtf8(name)));
    SqlConnection &db = books(ctx, right);
    report::Report report;
    // The prepare function fills the report from the books and the session. Only a prepared report
    // is saved, and its page count is reported.
    ctx.check(prepare(report, db, ctx.session()));
    ctx.check(report.savePdf(pdf));
    ctx.setHeader({"pdf", "pages"});
    ctx.row({pdf, QString::number(report.pageCount())});
    return 0;
}

// Each print command pairs the right of its list with that list's prepare function.
int runPrintDept(CliContext &ctx, QStringList args) { return printList(ctx, args, kDepts, "dept", report::prepareDeptPrint); }
int runPrintWbhl(CliContext &ctx, QStringList args)
{
    return printList(ctx, args, kCurrencies, "wbhl", report::prepareCurrencyPrint);
}
int runPrintJsfs(CliContext &ctx, QStringList args)
{
    return printList(ctx, args, kMethods, "jsfs", report::prepareMethodPrint);
}
int runPrintCyzy(CliContext &ctx, QStringList args)
{
    return printList(ctx, args, kSummaries, "cyzy", report::prepareSummaryPrint);
}

// These commands are registered only when report support is built in; otherwise they do not exist
// at all.
const CliRegistration kPrintDept({QStringLiteral("print dept"), QStringLiteral("--pdf 输出文件"),
                                  QStringLiteral("打印部门列表到 PDF"), runPrintDept});
const CliRegistration kPrintWbhl({QStringLiteral("print wbhl"), QStringLiteral("--pdf 输出文件"),
                                  QStringLiteral("打印外币汇率到 PDF"), runPrintWbhl});
const CliRegistration kPrintJsfs({QStringLiteral("print jsfs"), QStringLiteral("--pdf 输出文件"),
                                  QStringLiteral("打印结算方式到 PDF"), runPrintJsfs});
const CliRegistration kPrintCyzy({QStringLiteral("print cyzy"), QStringLiteral("--pdf 输出文件"),
                                  QStringLiteral("打印常用摘要到 PDF"), runPrintCyzy});
#endif

// An empty argument form means these list commands take no arguments, which their runners enforce
// with requireNoMoreArguments.
const CliRegistration kUsersList({QStringLiteral("users list"), QString(), QStringLiteral("列出操作员及其权限"),
                                  runUsersList});
// The help text points to the environment variable because the password is never taken from the
// arguments.
const CliRegistration kUsersAdd({QStringLiteral("users add"),
                                 QStringLiteral("用户名称 [--dept 部门代号] [--rights-zwcl 8位] [--rights-tjbb 6位] "
                                                "[--rights-rcgl 6位] [--rights-xtsz 9位] [--all-rights]"),
                                 QStringLiteral("增加操作员；密码取自 $QUORVANE_NEW_PASSWORD"), runUsersAdd});
const CliRegistration kDeptsList({QStringLiteral("depts list"), QString(), QStringLiteral("列出部门"), runDeptsList});
const CliRegistration kDeptsAdd({QStringLiteral("depts add"), QStringLiteral("部门代号 部门名称 [--short 简称]"),
                                 QStringLiteral("增加部门（每两位一级，逐级建立）"), runDeptsAdd});
const CliRegistration kCurrenciesList({QStringLiteral("currencies list"), QString(),
                                       QStringLiteral("列出外币及汇率"), runCurrenciesList});
// The symbols in the help text are only shown to the user; the symbol itself is checked by
// Currencies::nameOf and by add().
const CliRegistration kCurrenciesAdd({QStringLiteral("currencies add"),
                                      QStringLiteral("[币别] RMB|USD|GBP|JPY --rate 记帐汇率 [--adjust 调整汇率]"),
                                      QStringLiteral("增加外币汇率"), runCurrenciesAdd});
const CliRegistration kMethodsList({QStringLiteral("methods list"), QString(), QStringLiteral("列出结算方式"),
                                    runMethodsList});
const CliRegistration kMethodsAdd({QStringLiteral("methods add"), QStringLiteral("代号 名称"),
                                   QStringLiteral("增加结算方式（代号一个字符）"), runMethodsAdd});
const CliRegistration kSummariesList({QStringLiteral("summaries list"), QString(), QStringLiteral("列出常用摘要"),
                                      runSummariesList});
const CliRegistration kSummariesAdd({QStringLiteral("summaries add"), QStringLiteral("代号 摘要"),
                                     QStringLiteral("增加常用摘要"), runSummariesAdd});

} // namespace
} // namespace qv
