/*
 * Consolidation dialog: the user picks a statement, a year and month, and account sets, and the
 * dialog shows the result of consolidation::consolidate in the shared statement grid. The
 * constructor lists the account sets and fills m_sources in the same order, so a list row's index
 * picks its source. btnHzClick clears the grid and any result, then runs the consolidation with
 * the session's operator name and the typed password. On success it records the result with its
 * kind and month, which export and print then use instead of the current choices. Changing the
 * statement clears the result.
 */
#include "statements/TF_Hzbb.h"

#include "db/DbError.h"
#include "sets/AccountSets.h"
#include "shell/FunctionRegistry.h"
#include "statements/StatementWindow.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "PrintJobsStatements.h"
#include "Report.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Same button helper as the statement windows; autoDefault is off so Return does not press it.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
    return b;
}

} // namespace

TF_Hzbb::TF_Hzbb(const AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TF_Hzbb"));
    setWindowTitle(QStringLiteral("汇总报表"));
    const SessionState &s = ctx.session();

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("comBb"));
    for (StatementKind k : allStatementKinds())
        m_kind->addItem(statementDescription(k).title, static_cast<int>(k));
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("tNian"));
    // Years run from 1990 to 2099; QSpinBox clamps a workYear outside that range, and an
    // unparsable one (toInt gives 0) becomes 1990.
    m_year->setRange(1990, 2099);
    m_year->setValue(s.workYear.toInt());
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("comYue"));
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QStringLiteral("%1月").arg(m), m);
    // Takes characters 5–6 of workDate as the month, which assumes a "yyyy-MM..." layout; "MM" =
    // 03 selects index 2.
    m_month->setCurrentIndex(s.workDate.mid(5, 2).toInt() - 1);

    m_sets = new QListWidget(this);
    m_sets->setObjectName(QStringLiteral("lstZt"));
    {
        CatalogScope scope(ctx.dm());
        for (const accountsets::AccountSet &set : accountsets::list(ctx.dm())) {
            auto *item = new QListWidgetItem(QStringLiteral("%1 %2").arg(set.sn, set.names.setName), m_sets);
            // m_sources grows in step with the list items, so list row i matches m_sources.at(i).
            m_sources << consolidation::sourceOf(set);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    auto *all = button(this, "btn_All", QStringLiteral("全选"));
    connect(all, &QPushButton::clicked, this, [this] {
        // The first loop checks whether any set is unticked. If one is, every set is ticked;
        // otherwise every set is unticked.
        bool anyUnticked = false;
        for (int i = 0; i < m_sets->count(); ++i)
            anyUnticked = anyUnticked || m_sets->item(i)->checkState() != Qt::Checked;
        for (int i = 0; i < m_sets->count(); ++i)
            m_sets->item(i)->setCheckState(anyUnticked ? Qt::Checked : Qt::Unchecked);
    });

    m_unit = new QLineEdit(s.unitName, this);
    m_unit->setObjectName(QStringLiteral("tDw"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("tPwd"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    auto *period = new QHBoxLayout;
    period->addWidget(m_year);
    period->addWidget(new QLabel(QStringLiteral("年"), this));
    period->addWidget(m_month);
    period->addStretch();
    form->addRow(QStringLiteral("报表(&B)："), m_kind);
    form->addRow(QStringLiteral("期间："), period);
    form->addRow(QStringLiteral("汇总单位(&D)："), m_unit);
    form->addRow(QStringLiteral("操作员："), new QLabel(s.operatorName, this));
    form->addRow(QStringLiteral("密码(&P)："), m_password);
    auto *hint = new QLabel(QStringLiteral("各帐套用同名操作员和这个密码登录，并需有该报表的权限。"), this);
    hint->setWordWrap(true);

    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(hint);
    auto *setsTitle = new QHBoxLayout;
    setsTitle->addWidget(new QLabel(QStringLiteral("参加汇总的帐套："), this));
    setsTitle->addStretch();
    setsTitle->addWidget(all);
    left->addLayout(setsTitle);
    left->addWidget(m_sets, 1);

    m_grid = new DataGrid(this);
    m_grid->setEmptyText(QStringLiteral("勾选帐套，输入密码，按“汇总(F5)”。"));

    auto *tools = new QHBoxLayout;
    auto *sum = button(this, "btn_Hz", QStringLiteral("汇总(F5)"));
    auto *exportButton = button(this, "btn_Export", QStringLiteral("导出"));
    auto *print = button(this, "btn_Prin", QStringLiteral("打印"));
    auto *exit = button(this, "btn_Exit", QStringLiteral("退出"));
    tools->addWidget(sum);
    tools->addWidget(exportButton);
    tools->addWidget(print);
    tools->addStretch();
    tools->addWidget(exit);
    connect(sum, &QPushButton::clicked, this, &TF_Hzbb::btnHzClick);
    connect(exportButton, &QPushButton::clicked, this, &TF_Hzbb::btnExportClick);
    connect(print, &QPushButton::clicked, this, &TF_Hzbb::btnPrintClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the statement rebuilds the grid and discards any result through showKind.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TF_Hzbb::showKind);

    auto *leftPanel = new QWidget(this);
    leftPanel->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftPanel->setFixedWidth(250);
    auto *body = new QHBoxLayout;
    body->addWidget(leftPanel, 0);
    body->addWidget(m_grid, 1);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(tools);
    outer->addLayout(body, 1);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btn_Hz")}});
    // Sets the grid up for the first statement in the list before the dialog is shown.
    showKind();
    resize(1420, 660);
}

StatementKind TF_Hzbb::kind() const { return static_cast<StatementKind>(m_kind->currentData().toInt()); }

void TF_Hzbb::showKind()
{
    // Resets the grid to the chosen statement's columns with no rows. It also discards the last
    // result, so export and print do nothing until the next consolidation.
    const StatementDescription &d = statementDescription(kind());
    m_grid->setColumns(statementGridColumns(d));
    m_grid->setFooterVisible(false);
    m_grid->setRows(statementTable(d, {}));
    m_result = consolidation::Result();
}

void TF_Hzbb::btnHzClick()
{
    // Collects the sources of the ticked rows by index; with nothing ticked, an empty list goes to
    // consolidate.
    QList<consolidation::Source> sources;
    for (int i = 0; i < m_sets->count(); ++i) {
        const QListWidgetItem *item = m_sets->item(i);
        if (item->checkState() == Qt::Checked)
            sources << m_sources.at(i);
    }
    // Cleared before the run, so a failed consolidation leaves an empty grid and no result.
    showKind();
    // Builds "year-MM"; for example, month 3 gives "<year>-03".
    const QString yearMonth = QStringLiteral("%1-%2").arg(m_year->value()).arg(m_month->currentData().toInt(), 2, 10,
                                                                                 QLatin1Char('0'));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    consolidation::Result r = consolidation::consolidate(m_ctx.dm().home(), sources, kind(), yearMonth,
                                                         m_ctx.session().operatorName, m_password->text());
    QApplication::restoreOverrideCursor();
    if (!r.outcome.ok) {
        messages::error(this, r.outcome.message);
        return;
    }
    // The kind and the month are stored with the result, so a later change of the choices does not
    // mislabel export or print.
    m_result = std::move(r);
    m_resultKind = kind();
    m_resultMonth = yearMonth;
    // Rows are laid out with the description of the kind the result belongs to.
    m_grid->setRows(statementTable(statementDescription(m_resultKind), m_result.rows));
}

void TF_Hzbb::btnExportClick()
{
    // With no consolidated rows, export does nothing.
    if (m_result.rows.isEmpty())
        return;
    exportGridWithDialog(this, *m_grid,
                         QStringLiteral("汇总") + statementDescription(m_resultKind).title + m_resultMonth);
}

void TF_Hzbb::btnPrintClick()
{
    if (m_result.rows.isEmpty())
        return;
    const StatementDescription &d = statementDescription(m_resultKind);
    StatementPeriod p;
    // Year and month are read back by position from the recorded "yyyy-MM" string.
    p.year = m_resultMonth.left(4);
    p.month = m_resultMonth.mid(5, 2);
    // Works on a copy of the session, so the unit name typed in tDw, trimmed, is printed as both
    // the full and short unit name without changing the session itself.
    SessionState printed = m_ctx.session();
    printed.unitName = m_unit->text().trimmed();
    printed.unitShortName = printed.unitName;
    try {
        report::Report report;
        report::prepareStatementPrint(report, d, m_result.rows, p, printed);
        showReport(this, report);
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
}

namespace {

functions::FunctionResult openConsolidation(const AppContext &ctx, QWidget *parent)
{
    // A new dialog on each opening, so choices and results do not carry over between openings.
    TF_Hzbb window(ctx, parent);
    window.exec();
    return functions::FunctionResult();
}

} // namespace

// Registered under its window id "TF_Hzbb".
QV_REGISTER_FUNCTION("TF_Hzbb", openConsolidation);

} // namespace qv::ui
