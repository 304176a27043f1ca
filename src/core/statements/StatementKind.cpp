/*
 * Builds the descriptions of the five statements once and serves lookups into them. `build()`
 * fills a list whose positions must follow the order of `StatementKind`, because
 * `statementDescription()` indexes the list by the enum's integer value. `descriptions()` keeps
 * that list in a function-local static, so the build runs on the first lookup only.
 * `columnIndex()` and `statementKindFromWord()` search the columns and the list linearly.
 */
#include "statements/StatementKind.h"

namespace qv {

namespace {

using Column = StatementDescription::Column;
using GridColumn = StatementDescription::GridColumn;

// A column read as text from the given 0-based sheet column; `money` is false.
Column text(const char *name, int sheetColumn)
{
    return {QLatin1String(name), false, sheetColumn};
}
// Same as `text()`, but the column holds an amount (`money` is true).
Column money(const char *name, int sheetColumn)
{
    return {QLatin1String(name), true, sheetColumn};
}
// The caption goes through `fromUtf8()` because the captions passed in are UTF-8 Chinese literals;
// the stored column names are plain ASCII.
GridColumn grid(const char *column, const char *caption)
{
    return {QLatin1String(column), QString::fromUtf8(caption)};
}

// The order of the `all <<` appends fixes each kind's index: Balance 0, Income 1, Budget 2,
// Receivables 3, Funds 4. Reordering these blocks would make `statementDescription()` return the
// wrong statement.
QList<StatementDescription> build()
{
    QList<StatementDescription> all;

    StatementDescription balance;
    balance.kind = StatementKind::Balance;
    balance.word = QStringLiteral("balance");
    balance.title = QStringLiteral("资产负债表");
    balance.modelTable = QStringLiteral("zw_zcfzbmodel");
    balance.dataTable = QStringLiteral("zw_zcfzbdata");
    // Two side-by-side halves of four sheet columns each (code, name and two amounts), read from
    // sheet columns 0–3 and 4–7.
    balance.columns = {text("zc_bh01", 0), text("zc_zcbl", 1),   money("zc_ncs01", 2), money("zc_qms01", 3),
                       text("zc_bh02", 4), text("zc_fzyjzc", 5), money("zc_ncs02", 6), money("zc_qms02", 7)};
    balance.grid = {grid("zc_bh01", "编号"),    grid("zc_zcbl", "资产部类"), grid("zc_ncs01", "年初数"),
                    grid("zc_qms01", "期末数"), grid("zc_bh02", "编号"),     grid("zc_fzyjzc", "负债与净资产"),
                    grid("zc_ncs02", "年初数"), grid("zc_qms02", "期末数")};
    // Matches the highest sheet column read, 7, plus one.
    balance.sheetColumns = 8;
    balance.templateFile = QStringLiteral("资产负债表模板.xlsx");
    balance.reportFile = QStringLiteral("zcfzb.fr3");
    balance.reportListFile = QStringLiteral("zcfzb2.fr3");
    balance.titleSuffix = QStringLiteral("月资产负债表");
    balance.right = Function::BalanceSheet;
    all << balance;

    StatementDescription income;
    income.kind = StatementKind::Income;
    income.word = QStringLiteral("income");
    income.title = QStringLiteral("收入支出表");
    income.modelTable = QStringLiteral("zw_srzcbmodel");
    income.dataTable = QStringLiteral("zw_srzcbdata");
    income.columns = {text("zc_bh", 0), text("zc_xm", 1), money("zc_bys", 2), money("zc_bnlj", 3)};
    income.grid = {grid("zc_bh", "编号"), grid("zc_xm", "项目"), grid("zc_bys", "本月数"),
                   grid("zc_bnlj", "本期累计数")};
    income.sheetColumns = 4;
    income.templateFile = QStringLiteral("收入支出表模板.xlsx");
    income.reportFile = QStringLiteral("srzcb.fr3");
    income.reportListFile = QStringLiteral("srzcb2.fr3");
    income.titleSuffix = QStringLiteral("月收入支出表");
    income.right = Function::IncomeStatement;
    all << income;

    StatementDescription budget;
    budget.kind = StatementKind::Budget;
    budget.word = QStringLiteral("budget");
    budget.title = QStringLiteral("预决算表");
    budget.modelTable = QStringLiteral("zw_yjsbmodel");
    budget.dataTable = QStringLiteral("zw_yjsbdata");
    budget.columns = {text("zc_bh", 0),    text("zc_xm", 1),   money("zc_hdys", 2), money("zc_jss", 3),
                      money("zc_wcys", 4), money("zc_yss", 5), text("zc_sm", 6)};
    budget.grid = {grid("zc_bh", "编号"),    grid("zc_xm", "科目名称"),    grid("zc_hdys", "核定预算数"),
                   grid("zc_jss", "决算数"), grid("zc_wcys", "完成预算%"), grid("zc_yss", "预算数"),
                   grid("zc_sm", "说明")};
    budget.sheetColumns = 7;
    budget.templateFile = QStringLiteral("经费收支预决算表.xlsx");
    budget.reportFile = QStringLiteral("yjsb.fr3");
    budget.reportListFile = QStringLiteral("yjsb2.fr3");
    budget.titleSuffix = QStringLiteral("月工会经费收支预算表");
    budget.right = Function::Budget;
    all << budget;

    StatementDescription receivables;
    receivables.kind = StatementKind::Receivables;
    receivables.word = QStringLiteral("receivables");
    receivables.title = QStringLiteral("往来款项明细表");
    receivables.modelTable = QStringLiteral("zw_wlkxmxbmodel");
    receivables.dataTable = QStringLiteral("zw_wlkxmxbdata");
    receivables.columns = {text("zc_bh01", 0), text("zc_xm01", 1), text("zc_zy01", 2), money("zc_je01", 3),
                           text("zc_bh02", 4), text("zc_xm02", 5), text("zc_zy02", 6), money("zc_je02", 7)};
    // The grid shows six of the eight stored columns; the codes `zc_bh01` and `zc_bh02` are stored
    // but not displayed.
    receivables.grid = {grid("zc_xm01", "资产类科目"), grid("zc_zy01", "具体内容"), grid("zc_je01", "金额"),
                        grid("zc_xm02", "负债类科目"), grid("zc_zy02", "具体内容"), grid("zc_je02", "金额")};
    receivables.sheetColumns = 8;
    receivables.templateFile = QStringLiteral("往来款项明细表模板.xlsx");
    receivables.reportFile = QStringLiteral("wlkxmxb.fr3");
    receivables.reportListFile = QStringLiteral("wlkxmxb2.fr3");
    receivables.titleSuffix = QStringLiteral("月往来款项明细表");
    receivables.right = Function::Receivables;
    all << receivables;

    // Seven groups: five of code, ratio and amount, two of code and amount. The sheet gives only
    // the codes (columns 2, 5, 8, 11, 14, 17 and 19); ratios and amounts are always stored as 0.
    StatementDescription funds;
    funds.kind = StatementKind::Funds;
    funds.word = QStringLiteral("funds");
    funds.title = QStringLiteral("经费收缴情况表");
    funds.modelTable = QStringLiteral("zw_jfsjqkbmodel");
    funds.dataTable = QStringLiteral("zw_jfsjqkbdata");
    funds.columns = {text("zc_dw", 0)};
    for (int g = 1; g <= 5; ++g) {
        // Pads the group number to two digits, so g = 3 gives "03".
        const QString n = QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
        // Only the code is read from the sheet. For g = 3 that is `zc_bh03` from sheet column 1 +
        // 2 × 3 = 7, while `zc_bl03` and `zc_je03` get -1.
        funds.columns << Column{QStringLiteral("zc_bh") + n, false, 1 + (g - 1) * 3}
                      << Column{QStringLiteral("zc_bl") + n, true, -1} << Column{QStringLiteral("zc_je") + n, true, -1};
    }
    // Groups 6 and 7 have no ratio column, and their codes sit at 16 and 18 rather than continuing
    // the stride of three.
    funds.columns << text("zc_bh06", 16) << money("zc_je06", -1) << text("zc_bh07", 18) << money("zc_je07", -1);
    const char *groups[] = {"应收上级经费", "应收下级经费", "拨缴经费收入", "应付上级经费", "应付下级经费"};
    funds.grid = {grid("zc_dw", "单位")};
    // The grid heads the unit column, then a ratio and an amount per group, then two amounts:
    // thirteen columns in all. None of the codes is shown.
    for (int g = 1; g <= 5; ++g) {
        const QString n = QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
        const QString group = QString::fromUtf8(groups[g - 1]);
        funds.grid << GridColumn{QStringLiteral("zc_bl") + n, group + QStringLiteral("比例")}
                   << GridColumn{QStringLiteral("zc_je") + n, group + QStringLiteral("金额")};
    }
    funds.grid << grid("zc_je06", "已付上级经费") << grid("zc_je07", "应付未付上级经费");
    // The highest sheet column read is 18, so a sheet needs 19 columns.
    funds.sheetColumns = 19;
    funds.templateFile = QStringLiteral("经费收缴情况表.xlsx");
    funds.reportFile = QStringLiteral("jfsjqkb.fr3");
    // No `reportListFile` is set, so it stays empty for this statement.
    funds.titleSuffix = QStringLiteral("月经费收缴情况表");
    funds.right = Function::Funds;
    all << funds;

    return all;
}

const QList<StatementDescription> &descriptions()
{
    // The static is built on the first call only; C++ guarantees that initialization happens once,
    // even when several threads call concurrently.
    static const QList<StatementDescription> all = build();
    return all;
}

} // namespace

int StatementDescription::columnIndex(const QString &name) const
{
    // The first column with that exact name wins. The result is -1 when the name is absent;
    // `isMoney()` then receives the default `Column` from `value(-1)`, so an unknown name reads as
    // not money.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == name)
            return i;
    return -1;
}

const StatementDescription &statementDescription(StatementKind kind)
{
    // This relies on `build()` appending the descriptions in enum order.
    return descriptions().at(static_cast<int>(kind));
}

QList<StatementKind> allStatementKinds()
{
    // Listed in the same order as `build()` and the enum.
    return {StatementKind::Balance, StatementKind::Income, StatementKind::Budget, StatementKind::Receivables,
            StatementKind::Funds};
}

std::optional<StatementKind> statementKindFromWord(const QString &word)
{
    // The comparison is exact and case-sensitive: "Balance" finds nothing and yields `nullopt`.
    for (const StatementDescription &d : descriptions())
        if (d.word == word)
            return d.kind;
    return std::nullopt;
}

} // namespace qv
