/*
 * Prepares the printed chart of accounts: it fills a Report with the working year's chart as data
 * set frxDBDataset1, the title and the unit name, and loads kmzh.fr3 with a generic list layout of
 * the same columns as fallback.
 */
#include "PrintJobs.h"

#include "Report.h"

#include "db/SqlConnection.h"
#include "masterdata/ChartOfAccounts.h"
#include "session/SessionState.h"

namespace qv::report {

Outcome prepareChartPrint(Report &report, SqlConnection &db, const SessionState &session)
{
    // The chart is read with the session's code levels for its working year.
    const ChartOfAccounts chart(db, session.codeLevels(), session.workYear);
    report.setTitle(QStringLiteral("科目账户表"));
    report.setDataSet(QStringLiteral("frxDBDataset1"), DataSet::fromRows(chart.printTable()));
    report.setVariable(QStringLiteral("comName"), session.unitName);
    const QString fallback = Report::genericListXml(
        QStringLiteral("科目账户表"),
        {{QStringLiteral("k_kmdh"), QStringLiteral("科目代号"), 30},
         {QStringLiteral("k_km"), QStringLiteral("科目名称"), 0},
         {QStringLiteral("zhlx"), QStringLiteral("科目类型"), 22, QString(), Qt::AlignHCenter},
         {QStringLiteral("jdfx"), QStringLiteral("借贷方向"), 22, QString(), Qt::AlignHCenter},
         {QStringLiteral("k_ye"), QStringLiteral("年初余额"), 36, QStringLiteral("￥,0.00"), Qt::AlignRight}});
    // The returned Outcome is that of loading the template or the fallback layout.
    return report.loadTemplate(QStringLiteral("kmzh.fr3"), fallback);
}

} // namespace qv::report
