/*
 * Builds the five standard statement templates in code, each as a caption header plus rows whose
 * code cells hold "K" and an account code, or a subtotal or total marker (HJ, ZJ, SN01). Every
 * amount cell is left empty. Small helpers turn UTF-8 literals into cells and indent item texts
 * with full-width spaces. The income statement and the budget statement share one list of income
 * lines and one of expenditure lines. standardStatementTemplate picks the builder by kind.
 */
#include "statements/StandardTemplates.h"

namespace qv {

namespace {

// Lines are indented with full-width spaces, as the statements' texts want them.
const QString kIndent = QStringLiteral("　　");
// The double indent that lineText gives to sub-account lines.
const QString kIndent2 = QStringLiteral("　　　　");

// An empty literal gives a null QVariant, so a blank code or heading cell stays empty instead of
// holding an empty string.
QVariant cell(const char *text)
{
    const QString s = QString::fromUtf8(text);
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Never null: even an empty text yields the indent.
QVariant item(const char *text)
{
    return QVariant(kIndent + QString::fromUtf8(text));
}

// Captions keep their given order, which is the order of the sheet's columns.
QStringList header(std::initializer_list<const char *> captions)
{
    QStringList out;
    for (const char *c : captions)
        out << QString::fromUtf8(c);
    return out;
}

// A row's code and text as UTF-8 literals. An empty code marks a heading.
struct Line {
    const char *code;
    const char *text;
};

// Left and right sides are paired by index into one eight-cell row. The right side has 17 lines
// and the left 13, so the last four rows have an empty left half. Two total rows follow, giving 19
// rows.
ImportTable balanceSheet()
{
    // Assets on the left; liabilities, then net assets with the balancing account 331 last, on the right.
    const Line left[] = {
        {"", "资产"},
        {"K101", "库存现金"},
        {"K102", "银行存款"},
        {"K111", "零余额账户用款额度"},
        {"K112", "财政应返还额度"},
        {"K121", "借出款"},
        {"K131", "应收上级经费"},
        {"K132", "应收下级经费"},
        {"K135", "其他应收款"},
        {"K141", "库存物品"},
        {"K151", "投资"},
        {"K161", "在建工程"},
        {"K162", "固定资产"},
    };
    // HJ02 closes the liabilities. The net assets have no subtotal in this list; their HJ03 sits
    // on the HJ01 row appended below.
    const Line right[] = {
        {"", "负债"},
        {"K201", "应付工资(离退休费)"},
        {"K202", "应付地方(部门)津贴补贴"},
        {"K203", "应付其他个人收入"},
        {"K211", "借入款"},
        {"K221", "应付上级经费"},
        {"K222", "应付下级经费"},
        {"K225", "其他应付款"},
        {"K231", "代管经费"},
        {"HJ02", "负债合计"},
        {"", "净资产"},
        {"K301", "固定基金"},
        {"K302", "在建工程占用资金"},
        {"K311", "投资基金"},
        {"K321", "专用基金"},
        {"K322", "后备金"},
        {"K331", "结余"},
    };
    ImportTable t;
    // Four captions per side: code, item, opening amount, closing amount.
    t.header = header({"编号", "资产部类", "年初数", "期末数", "编号", "负债与净资产", "年初数", "期末数"});
    // Only codes beginning with 'K' get the indented item text. Headings keep plain text, and both
    // amount cells stay empty.
    auto side = [](const Line &l) {
        const bool account = QByteArray(l.code).startsWith('K');
        return QVariantList{cell(l.code), account ? item(l.text) : cell(l.text), QVariant(), QVariant()};
    };
    // The longer right side sets the number of rows.
    const int n = int(std::size(right));
    for (int i = 0; i < n; ++i) {
        // Past the left list's end, four nulls keep the row at eight cells.
        QVariantList row =
            i < int(std::size(left)) ? side(left[i]) : QVariantList{QVariant(), QVariant(), QVariant(), QVariant()};
        row << side(right[i]);
        t.rows << row;
    }
    // Asset total and net-asset subtotal share a row; the grand totals of both sides follow on
    // their own row.
    t.rows << QVariantList{cell("HJ01"), cell("资产合计"),   QVariant(), QVariant(),
                           cell("HJ03"), cell("净资产合计"), QVariant(), QVariant()};
    t.rows << QVariantList{cell("ZJ01"), cell("资产总计"),         QVariant(), QVariant(),
                           cell("ZJ02"), cell("负债和净资产总计"), QVariant(), QVariant()};
    return t;
}

// Incomes 401-408 (403 with its sub-accounts as detail lines), expenditures 501-508.
QList<Line> incomeLines()
{
    // K403's sub-accounts follow it as six-character codes, so lineText indents them twice.
    return {{"K401", "会费收入"},   {"K402", "拨缴经费收入"}, {"K403", "上级补助收入"}, {"K40301", "回拨补助"},
            {"K40302", "专项补助"}, {"K40303", "超收补助"},   {"K40304", "帮扶补助"},   {"K40305", "送温暖补助"},
            {"K40306", "救灾补助"}, {"K40307", "其他补助"},   {"K404", "政府补助收入"}, {"K405", "行政补助收入"},
            {"K406", "事业收入"},   {"K407", "投资收益"},     {"K408", "其他收入"}};
}

QList<Line> expenditureLines()
{
    return {{"K501", "职工活动支出"}, {"K502", "维权支出"},     {"K503", "业务支出"}, {"K504", "行政支出"},
            {"K505", "资本性支出"},   {"K506", "补助下级支出"}, {"K507", "事业支出"}, {"K508", "其他支出"}};
}

QVariant lineText(const Line &l)
{
    // Codes longer than four characters are sub-accounts: "K40301" (6) gets the double indent,
    // "K401" (4) the single one.
    return QVariant((qstrlen(l.code) > 4 ? kIndent2 : kIndent) + QString::fromUtf8(l.text));
}

ImportTable incomeStatement()
{
    ImportTable t;
    t.header = header({"编号", "项目", "本月数", "本期累计数"});
    auto add = [&t](const char *code, const QVariant &text) {
        t.rows << QVariantList{cell(code), text, QVariant(), QVariant()};
    };
    // Heading rows have an empty code. The SN01 text carries its own indent and the word for
    // "add".
    add("", cell("一、收入"));
    for (const Line &l : incomeLines())
        add(l.code, lineText(l));
    add("HJ01", cell("收入合计"));
    add("", cell("二、支出"));
    for (const Line &l : expenditureLines())
        add(l.code, lineText(l));
    add("HJ02", cell("支出合计"));
    add("ZJ01", cell("三、本年收支结余"));
    add("SN01", cell("　　加：上年结余"));
    add("ZJ02", cell("四、累计结余"));
    return t;
}

// Seven captions: code, item, approved budget, final amount, completion percentage, budget amount,
// remark.
ImportTable budgetStatement()
{
    ImportTable t;
    t.header = header({"编号", "科目名称", "核定预算数", "决算数", "完成预算%", "预算数", "说明"});
    auto add = [&t](const char *code, const QVariant &text) {
        t.rows << QVariantList{cell(code), text, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    };
    add("", cell("一、收入"));
    // Only four-character codes are kept, so K403's sub-accounts are left out and the budget lists
    // eight income lines.
    for (const Line &l : incomeLines())
        if (qstrlen(l.code) == 4)
            add(l.code, lineText(l));
    add("HJ01", cell("收入合计"));
    add("", cell("二、支出"));
    for (const Line &l : expenditureLines())
        add(l.code, lineText(l));
    add("HJ02", cell("支出合计"));
    add("ZJ01", cell("三、收支结余"));
    return t;
}

// Three asset and liability pairs, one per row. The texts use cell, so they are not indented.
ImportTable receivablesDetail()
{
    ImportTable t;
    t.header = header({"编号", "资产类科目", "具体内容", "金额", "编号", "负债类科目", "具体内容", "金额"});
    const Line pairs[][2] = {
        {{"K131", "应收上级经费"}, {"K221", "应付上级经费"}},
        {{"K132", "应收下级经费"}, {"K222", "应付下级经费"}},
        {{"K135", "其他应收款"}, {"K225", "其他应付款"}},
    };
    for (const auto &p : pairs)
        t.rows << QVariantList{cell(p[0].code), cell(p[0].text), QVariant(), QVariant(),
                               cell(p[1].code), cell(p[1].text), QVariant(), QVariant()};
    return t;
}

// A single row: "本单位", then five groups of code, ratio and amount (15 cells), then four empty
// cells, giving the 20 cells the header names.
ImportTable fundsCollection()
{
    ImportTable t;
    t.header = header({"单位",
                       "应收上级经费",
                       "比例",
                       "金额",
                       "应收下级经费",
                       "比例",
                       "金额",
                       "拨缴经费收入",
                       "比例",
                       "金额",
                       "应付上级经费",
                       "比例",
                       "金额",
                       "应付下级经费",
                       "比例",
                       "金额",
                       "已付上级经费",
                       "金额",
                       "应付未付上级经费",
                       "金额"});
    QVariantList row{cell("本单位")};
    // Each group's first cell holds its code with the "K" prefix.
    for (const char *code : {"K131", "K132", "K402", "K221", "K222"})
        row << cell(code) << QVariant() << QVariant();
    row << QVariant() << QVariant() << QVariant() << QVariant();
    t.rows << row;
    return t;
}

} // namespace

ImportTable standardStatementTemplate(StatementKind kind)
{
    switch (kind) {
    case StatementKind::Balance:
        return balanceSheet();
    case StatementKind::Income:
        return incomeStatement();
    case StatementKind::Budget:
        return budgetStatement();
    case StatementKind::Receivables:
        return receivablesDetail();
    case StatementKind::Funds:
        return fundsCollection();
    }
    // Reached only for a value outside the five kinds, and gives an empty table.
    return {};
}

} // namespace qv
