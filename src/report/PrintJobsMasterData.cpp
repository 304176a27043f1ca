/*
 * Prepares the printed lists of departments, currencies, settlement methods and common summaries.
 * Each public function reads its table through the matching master-data class and chooses a title,
 * a template file and a column layout. It then hands these to one shared helper, which fills the
 * Report with the rows and the unit name and loads the template. The helper also builds a generic
 * list layout of the same columns as the fallback.
 */
#include "PrintJobsMasterData.h"

#include "Report.h"

#include "masterdata/Currencies.h"
#include "masterdata/Departments.h"
#include "masterdata/SettlementMethods.h"
#include "masterdata/Summaries.h"
#include "session/SessionState.h"

namespace qv::report {

namespace {

// The title, data set and comName are set before loadTemplate, so the template sees them, and its
// Outcome is returned unchanged. The fallback XML is built from the same title and columns as the
// template call.
Outcome prepare(Report &report, const RowTable &rows, const SessionState &session, const QString &title,
                const QString &file, const QList<ListColumn> &columns)
{
    report.setTitle(title);
    report.setDataSet(QStringLiteral("frxDBDataset1"), DataSet::fromRows(rows));
    report.setVariable(QStringLiteral("comName"), session.unitName);
    return report.loadTemplate(file, Report::genericListXml(title, columns));
}

} // namespace

Outcome prepareDeptPrint(Report &report, SqlConnection &db, const SessionState &session)
{
    return prepare(report, Departments(db).listTable(), session, QStringLiteral("部门设置"),
                   QStringLiteral("dept.fr3"),
                   {{QStringLiteral("k_dh"), QStringLiteral("代号"), 40},
                    {QStringLiteral("k_mc"), QStringLiteral("名称"), 0},
                    {QStringLiteral("k_jc"), QStringLiteral("简称"), 60}});
}

Outcome prepareCurrencyPrint(Report &report, SqlConnection &db, const SessionState &session)
{
    // Both exchange rates print right-aligned with four decimals and thousands separators; for
    // example 6.8 shows as 6.8000.
    return prepare(report, Currencies(db).listTable(), session, QStringLiteral("外币汇率"),
                   QStringLiteral("wbhl.fr3"),
                   {{QStringLiteral("k_bb"), QStringLiteral("币别"), 0},
                    {QStringLiteral("k_bf"), QStringLiteral("币符"), 30, QString(), Qt::AlignHCenter},
                    {QStringLiteral("k_jzhl"), QStringLiteral("记帐汇率"), 45, QStringLiteral("#,##0.0000"),
                     Qt::AlignRight},
                    {QStringLiteral("k_tzhl"), QStringLiteral("调整汇率"), 45, QStringLiteral("#,##0.0000"),
                     Qt::AlignRight}});
}

Outcome prepareMethodPrint(Report &report, SqlConnection &db, const SessionState &session)
{
    // Only the code column of settlement methods is centred; the summary list below leaves it at
    // the default alignment.
    return prepare(report, SettlementMethods(db).listTable(), session, QStringLiteral("结算方式"),
                   QStringLiteral("jsfs.fr3"),
                   {{QStringLiteral("k_dh"), QStringLiteral("代号"), 40, QString(), Qt::AlignHCenter},
                    {QStringLiteral("k_mc"), QStringLiteral("名称"), 0}});
}

Outcome prepareSummaryPrint(Report &report, SqlConnection &db, const SessionState &session)
{
    return prepare(report, Summaries(db).listTable(), session, QStringLiteral("常用摘要"),
                   QStringLiteral("cyzy.fr3"),
                   {{QStringLiteral("k_dh"), QStringLiteral("代号"), 40},
                    {QStringLiteral("k_mc"), QStringLiteral("名称"), 0}});
}

} // namespace qv::report
