/*
 * Prepares the printed account summary, department ledger and cheque register. Each public
 * function first sets its period or range variables. It then calls a shared helper that sets the
 * title, turns the table built by the matching books module into frxDBDataset1, sets comName and
 * loads the template. A generic list layout of the same columns serves as the fallback.
 */
#include "PrintJobsSummary.h"

#include "DataSet.h"
#include "Report.h"

namespace qv::report {

namespace {

// This is the amount format for every amount column here: thousands separators and two decimals,
// for example 1234.5 shows as 1,234.50.
const QString kAmount = QStringLiteral("#,##0.00");

// The variables the callers set beforehand stay on the report; this helper only adds the title,
// the data set and comName before loading.
Outcome prepare(Report &report, const RowTable &rows, const QString &title, const QString &file,
                const QList<ListColumn> &columns, const QString &unitName)
{
    report.setTitle(title);
    report.setDataSet(QStringLiteral("frxDBDataset1"), DataSet::fromRows(rows));
    report.setVariable(QStringLiteral("comName"), unitName);
    return report.loadTemplate(file, Report::genericListXml(title, columns));
}

// Builds a right-aligned amount column with a default width of 24. The field is read as Latin-1
// and the caption as UTF-8, so callers pass ASCII field literals and UTF-8 caption literals.
ListColumn amount(const char *field, const char *caption, double width = 24)
{
    return ListColumn(QString::fromLatin1(field), QString::fromUtf8(caption), width, kAmount, Qt::AlignRight);
}

// Example: ("2014", "03") gives "2014年03月" and ("2014", "") gives "2014年". The month is used as
// given, with no zero padding.
QString period(const QString &year, const QString &month)
{
    return year + QStringLiteral("年") + (month.isEmpty() ? QString() : month + QStringLiteral("月"));
}

} // namespace

Outcome prepareAccountSummaryPrint(Report &report, const QList<AccountSummaryRow> &rows, const QString &year,
                                   const QString &month, const QString &unitName)
{
    // The account summary passes whatever month it is given; an empty month prints the year alone.
    report.setVariable(QStringLiteral("date1"), period(year, month));
    return prepare(report, accountsummary::table(rows), QStringLiteral("科目汇总表"), QStringLiteral("kmhzb.fr3"),
                   {{QStringLiteral("k_kmdh"), QStringLiteral("代号"), 16},
                    {QStringLiteral("k_km"), QStringLiteral("科目名称"), 0},
                    amount("qcye", "期初余额"), amount("bqjf", "本期借方"), amount("bqdf", "本期贷方"),
                    amount("bqye", "本期余额"), amount("ljjf", "累计借方"), amount("ljdf", "累计贷方"),
                    amount("ljye", "累计余额")},
                   unitName);
}

Outcome prepareDepartmentLedgerPrint(Report &report, const QList<DepartmentLedgerRow> &rows, const QString &year,
                                     const QString &month, const QString &departmentName,
                                     const QString &unitName)
{
    report.setVariable(QStringLiteral("date1"), period(year, month));
    // An empty departmentName still yields a bTitle of two spaces followed by 部门结算：.
    report.setVariable(QStringLiteral("bTitle"), departmentName + QStringLiteral("  部门结算："));
    return prepare(report, departmentledger::table(rows), QStringLiteral("部门核算"), QStringLiteral("bmhs.fr3"),
                   {{QStringLiteral("k_mc"), QStringLiteral("部门名称"), 28},
                    {QStringLiteral("k_kmdh"), QStringLiteral("科目代号"), 20},
                    {QStringLiteral("k_km"), QStringLiteral("科目名称"), 26},
                    {QStringLiteral("k_rq"), QStringLiteral("发生日期"), 20},
                    {QStringLiteral("pzzh"), QStringLiteral("凭证号"), 14},
                    {QStringLiteral("k_zy"), QStringLiteral("摘要"), 0},
                    amount("jfje", "借方金额"), amount("dfje", "贷方金额")},
                   unitName);
}

Outcome prepareChequePrint(Report &report, const QList<Cheque> &cheques, const QString &from, const QString &to,
                           const QString &operatorName, const QString &unitName)
{
    // The range ends are printed as given, with no date check or reformatting.
    report.setVariable(QStringLiteral("date1"), from);
    report.setVariable(QStringLiteral("date2"), to);
    report.setVariable(QStringLiteral("aname"), operatorName);
    return prepare(report, ChequeRegister::table(cheques), QStringLiteral("支票登记"), QStringLiteral("zpdj.fr3"),
                   {{QStringLiteral("k_lyrq"), QStringLiteral("领用日期"), 20},
                    {QStringLiteral("k_lydwhr"), QStringLiteral("领用单位及领用人"), 0},
                    {QStringLiteral("k_zph"), QStringLiteral("支票号"), 22},
                    amount("k_yj", "预计金额"),
                    {QStringLiteral("k_yt"), QStringLiteral("用途"), 28},
                    {QStringLiteral("k_bxrq"), QStringLiteral("报销日期"), 20},
                    {QStringLiteral("k_bz"), QStringLiteral("备注"), 24}},
                   unitName);
}

} // namespace qv::report
