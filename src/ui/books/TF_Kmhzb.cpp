/*
 * Builds a month query window of the account summary. The constructor adds a checkbox criterion
 * and the grid's columns. query() passes the chosen year, the zero-padded month and the checkbox
 * state to accountsummary::query and turns the result into a table. prepareReport adds a "date1"
 * text for the print template. Toggling the checkbox reruns the query, and the registered function
 * keeps one window across calls in a static QPointer.
 */
#include "books/TF_Kmhzb.h"

#include "books/AccountSummary.h"
#include "books/QueryStrip.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"

#include "Report.h"

#include <QCheckBox>
#include <QPointer>

namespace qv::ui {

namespace {

// Pads the month to two digits, so 3 gives "03" and 12 stays "12"; both the query and the report's
// date text use it, so they always agree.
QString twoDigits(int month) { return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')); }

} // namespace

TF_Kmhzb::TF_Kmhzb(const AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("TF_Kmhzb"), QStringLiteral("科目汇总表"), YearMonth, Print | Export, parent),
      m_all(new QCheckBox(QStringLiteral("显示余额为零的科目"), this))
{
    m_all->setObjectName(QStringLiteral("chkAll"));
    // Starts ticked; its state is the last argument given to accountsummary::query on every run.
    m_all->setChecked(true);
    connect(m_all, &QCheckBox::toggled, this, &QueryWindow::runQuery);
    addCriteria(this, {m_all});
    // A Sum footer only when summed is true, so the balance columns bqye and ljye show no total
    // while qcye and the movements do.
    const auto money = [](const char *field, const char *caption, bool summed) {
        return GridColumn(QString::fromLatin1(field), QString::fromUtf8(caption), GridFormat::Money,
                          summed ? FooterKind::Sum : FooterKind::None);
    };
    // The first column's footer counts the rows.
    grid()->setColumns({GridColumn(QStringLiteral("k_kmdh"), QStringLiteral("科目代号"), GridFormat::Text,
                                   FooterKind::Count),
                        GridColumn(QStringLiteral("k_km"), QStringLiteral("科目名称")),
                        money("qcye", "期初余额", true), money("bqjf", "本期借方", true),
                        money("bqdf", "本期贷方", true), money("bqye", "本期余额", false),
                        money("ljjf", "累计借方", true), money("ljdf", "累计贷方", true),
                        money("ljye", "累计余额", false)});
}

RowTable TF_Kmhzb::query(const QueryCriteria &c)
{
    const SessionState &s = context().session();
    return accountsummary::table(accountsummary::query(context().db(), s.codeLevels(), QString::number(c.year),
                                                       twoDigits(c.month), m_all->isChecked()));
}

void TF_Kmhzb::prepareReport(report::Report &report)
{
    QueryWindow::prepareReport(report);
    const QueryCriteria c = criteria();
    // For year Y and month 3 the template receives "Y年03月".
    report.setVariable(QStringLiteral("date1"),
                       QString::number(c.year) + QStringLiteral("年") + twoDigits(c.month) + QStringLiteral("月"));
}

namespace {

QV_REGISTER_FUNCTION("TF_Kmhzb", [](const AppContext &ctx, QWidget *parent) {
    // The QPointer becomes null if the window is deleted, so keptWindow can tell whether there is
    // one to reuse.
    static QPointer<TF_Kmhzb> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});

} // namespace

} // namespace qv::ui
