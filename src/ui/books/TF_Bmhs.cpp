/*
 * The department-accounting window builds its own criteria strip (a year spin box, a month combo
 * whose first entry is blank, and a department combo) and passes no base criteria flags. On its
 * first showing it fills these from the working date and the department table. Each query reads
 * the three controls directly, ignoring the QueryCriteria argument; it refills the subtotal grid
 * as a side effect and returns the ledger rows for the main grid. Printing keeps the base report
 * data and adds the period and the department caption.
 */
#include "books/TF_Bmhs.h"

#include "books/DepartmentLedger.h"
#include "books/QueryStrip.h"
#include "common/Dates.h"
#include "masterdata/Departments.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"

#include "Report.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <algorithm>

namespace qv::ui {

TF_Bmhs::TF_Bmhs(const AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("TF_Bmhs"), QStringLiteral("部门核算"), 0, ViewVoucher | Print | Export, parent),
      m_year(new QSpinBox(this)), m_month(new QComboBox(this)), m_dept(new QComboBox(this))
{
    m_year->setObjectName(QStringLiteral("comYear"));
    // A working year outside 2010..2099 is clamped by QSpinBox to the nearest bound when showEvent
    // sets it.
    m_year->setRange(2010, 2099);
    m_month->setObjectName(QStringLiteral("comMonth"));
    // The blank entry at index 0 makes each month's index equal its number (index 3 holds "03"),
    // which is what lets showEvent select the month by its number.
    m_month->addItem(QString()); // the whole year
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    m_dept->setObjectName(QStringLiteral("comDept"));
    m_dept->setMinimumWidth(140);
    auto *hint = new QLabel(QStringLiteral("（选上级部门时含其下级部门）"), this);
    hint->setObjectName(QStringLiteral("labDeptHint"));
    addCriteria(this, {new QLabel(QStringLiteral("查询时间："), this), m_year, new QLabel(QStringLiteral("年"), this),
                       m_month, new QLabel(QStringLiteral("月"), this), new QLabel(QStringLiteral("部门："), this),
                       m_dept, hint});

    // Under the rows, one subtotal per department.
    m_subtotals = new DataGrid(this);
    m_subtotals->setObjectName(QStringLiteral("gridSubtotals"));
    m_subtotals->setColumns({GridColumn(QStringLiteral("k_mc"), QStringLiteral("部门小计"), GridFormat::Text, FooterKind::Count),
                             GridColumn(QStringLiteral("rows"), QStringLiteral("记录数"), GridFormat::Integer),
                             GridColumn(QStringLiteral("jfje"), QStringLiteral("借方小计"), GridFormat::Money),
                             GridColumn(QStringLiteral("dfje"), QStringLiteral("贷方小计"), GridFormat::Money)});
    m_subtotals->setFooterVisible(false);
    m_subtotals->setSelectsFirstRow(false);
    m_subtotals->setMaximumHeight(160);
    // The subtotal grid is placed under the main grid only when the dialog's layout is a
    // QBoxLayout.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->addWidget(m_subtotals);
}

void TF_Bmhs::showEvent(QShowEvent *event)
{
    // The guard runs once per window object, so later showings keep the year, month and department
    // the user last chose.
    if (!m_started) {
        // The first showing starts on the working month and every department.
        m_started = true;
        const QString work = context().session().workDate;
        m_year->setValue(dates::year(work).toInt());
        // A working month of "05" gives 5, which selects "05". Text that does not convert gives 0,
        // which selects the blank whole-year entry.
        m_month->setCurrentIndex(dates::month(work).toInt());
        QList<Department> depts = Departments(context().db()).list();
        // Orders the departments by id, whatever order list() returns them in.
        std::sort(depts.begin(), depts.end(), [](const Department &a, const Department &b) { return a.id < b.id; });
        m_dept->clear();
        // The blank entry with an empty code stands for all departments; it becomes current
        // because it is the first item added.
        m_dept->addItem(QString(), QString());
        for (const Department &d : depts)
            m_dept->addItem(d.name, d.code);
    }
    QueryWindow::showEvent(event);
}

RowTable TF_Bmhs::query(const QueryCriteria &)
{
    // An empty month text asks for the whole year, and an empty department code asks for every
    // department.
    const QList<DepartmentLedgerRow> rows = departmentledger::query(
        context().db(), QString::number(m_year->value()), m_month->currentText(), m_dept->currentData().toString());
    const std::optional<QList<DepartmentSubtotal>> sums = departmentledger::subtotals(rows);
    // A missing subtotal list becomes an empty one, so the subtotal grid is cleared instead of
    // keeping the previous query's figures.
    m_subtotals->setRows(departmentledger::subtotalTable(sums.value_or(QList<DepartmentSubtotal>())));
    return departmentledger::table(rows);
}

QString TF_Bmhs::period() const
{
    // With month "03" this gives the year followed by "年03月"; with the blank month it gives only
    // the year and "年".
    return QString::number(m_year->value()) + QStringLiteral("年") +
           (m_month->currentText().isEmpty() ? QString() : m_month->currentText() + QStringLiteral("月"));
}

void TF_Bmhs::prepareReport(report::Report &report)
{
    // The base call sets the rows and the unit name first; the two variables below are added on
    // top.
    QueryWindow::prepareReport(report);
    report.setVariable(QStringLiteral("date1"), period());
    // With the all-departments entry the department name is empty, so the caption starts with the
    // spaces.
    report.setVariable(QStringLiteral("bTitle"), m_dept->currentText() + QStringLiteral("  部门结算："));
}

namespace {

// The static pointer ties one window to this function, so each call runs the same dialog modally.
QV_REGISTER_FUNCTION("TF_Bmhs", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Bmhs> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});

} // namespace

} // namespace qv::ui
