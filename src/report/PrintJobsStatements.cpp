/*
 * Prepares statement prints and template-list prints from a StatementDescription and its rows.
 * Both kinds turn the rows into frxDBDataset1 through rowsAsDataSet. prepareStatementPrint builds
 * a title from the unit, year, month and the statement's suffix and sets the signing variables.
 * prepareStatementTemplatePrint builds its own column list from the stored columns that have a
 * sheet position. It then loads the named list template or, when none is named, the generated
 * layout directly.
 */
#include "PrintJobsStatements.h"

#include "Report.h"
#include "session/SessionState.h"

namespace qv::report {

namespace {

// Fields are id, then every column's stored name, then each money column again under its name
// minus the first three characters. For example, columns zc_bh and zc_bys (money) give id, zc_bh,
// zc_bys, bys, and each row carries the amount twice. A row's text and amount lists must be
// indexed like d.columns.
DataSet rowsAsDataSet(const StatementDescription &d, const QList<StatementRow> &rows)
{
    DataSet data;
    data.fields << QStringLiteral("id");
    for (const StatementDescription::Column &c : d.columns)
        data.fields << c.name;
    // The grid's names of the amounts: the stored name without "zc_".
    for (const StatementDescription::Column &c : d.columns)
        if (c.money)
            data.fields << c.name.mid(3);
    for (const StatementRow &r : rows) {
        QVariantList values{r.id};
        for (int i = 0; i < d.columns.size(); ++i)
            values << (d.columns.at(i).money ? QVariant::fromValue(r.amount.at(i)) : QVariant(r.text.at(i)));
        for (int i = 0; i < d.columns.size(); ++i)
            if (d.columns.at(i).money)
                values << QVariant::fromValue(r.amount.at(i));
        data.rows << values;
    }
    return data;
}

// The fallback follows the grid's columns and captions; money columns get two decimals and right
// alignment.
QString fallbackLayout(const QString &title, const StatementDescription &d)
{
    QList<ListColumn> columns;
    for (const StatementDescription::GridColumn &g : d.grid)
        columns << (d.isMoney(g.column) ? ListColumn(g.column, g.caption, 0, QStringLiteral("#,##0.00"), Qt::AlignRight)
                                        : ListColumn(g.column, g.caption));
    return Report::genericListXml(title, columns);
}

} // namespace

Outcome prepareStatementPrint(Report &report, const StatementDescription &d, const QList<StatementRow> &rows,
                              const StatementPeriod &period, const SessionState &session)
{
    // For year "2014" and month "03" the title is unitName + "2014年03" + titleSuffix. The month is
    // not followed by "月" here, so any 月 must come from titleSuffix.
    const QString title = session.unitName + period.year + QStringLiteral("年") + period.month + d.titleSuffix;
    report.setTitle(title);
    report.setDataSet(QStringLiteral("frxDBDataset1"), rowsAsDataSet(d, rows));
    report.setVariable(QStringLiteral("dwjc"), session.unitShortName + QStringLiteral("（章）"));
    report.setVariable(QStringLiteral("rq"), session.workDate);
    report.setVariable(QStringLiteral("title"), title);
    report.setVariable(QStringLiteral("aname"), session.operatorName);
    return report.loadTemplate(d.reportFile, fallbackLayout(title, d));
}

Outcome prepareStatementTemplatePrint(Report &report, const StatementDescription &d, const QList<StatementRow> &rows,
                                      const SessionState &session)
{
    const QString title = d.title + QStringLiteral("模板");
    report.setTitle(title);
    report.setDataSet(QStringLiteral("frxDBDataset1"), rowsAsDataSet(d, rows));
    report.setVariable(QStringLiteral("comName"), session.unitName);
    QList<ListColumn> columns;
    for (const StatementDescription::Column &c : d.columns) {
        // Columns with a negative sheetColumn are left out of the fallback layout but still sent
        // in the data set.
        if (c.sheetColumn < 0)
            continue;
        // The caption defaults to 编号 for names starting with zc_bh, else the raw name; a matching
        // grid column overrides it, and the last match wins.
        QString caption = c.name.startsWith(QLatin1String("zc_bh")) ? QStringLiteral("编号") : c.name;
        for (const StatementDescription::GridColumn &g : d.grid)
            if (g.column == c.name)
                caption = g.caption;
        columns << (c.money ? ListColumn(c.name, caption, 0, QStringLiteral("#,##0.00"), Qt::AlignRight)
                            : ListColumn(c.name, caption));
    }
    const QString fallback =
        Report::genericListXml(title, columns, QStringLiteral("frxDBDataset1"), columns.size() > 4);
    // With no list file named, the generated XML is loaded directly and no template lookup takes
    // place.
    return d.reportListFile.isEmpty() ? report.loadXml(fallback.toUtf8(), title)
                                      : report.loadTemplate(d.reportListFile, fallback);
}

} // namespace qv::report
