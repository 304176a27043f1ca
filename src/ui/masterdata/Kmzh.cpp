/*
 * Builds the chart-of-accounts window: a toolbar over five tabs, one DataGrid per account class,
 * each listing the id, code and name of the working year's accounts. Each handler that works on
 * the data runs inside guarded, so a DbError becomes an error box. Add and modify open kept
 * TF_Kmzh_Form windows. After a save they reload all five grids and move to the tab that now holds
 * the account. Delete asks ChartOfAccounts whether the code may go before confirming. The child
 * windows are created lazily and owned through their Qt parent.
 */
#include "masterdata/Kmzh.h"

#include "masterdata/KmzhForm.h"
#include "masterdata/KmzhImport.h"

#include "PrintJobs.h"
#include "Report.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "masterdata/ChartOfAccounts.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The order of these names must match the value order of the rows built in reload: id, code, name.
const QStringList kFields = {QStringLiteral("k_id"), QStringLiteral("k_kmdh"), QStringLiteral("k_km")};

// Every call builds a new chart from the database, code levels, working year and operator name, so
// each action reads the current data.
ChartOfAccounts chartOf(const AppContext &ctx)
{
    const SessionState &s = ctx.session();
    return ChartOfAccounts(ctx.db(), s.codeLevels(), s.workYear, s.operatorName);
}

// Runs a window action; an engine error is shown instead of escaping into the event loop.
template <typename F>
void guarded(QWidget *parent, F &&action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(parent, e.message());
    }
}

} // namespace

TF_Kmzh::TF_Kmzh(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm()), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("TF_Kmzh"));
    setWindowTitle(QStringLiteral("设置科目帐户"));
    setModal(true);
    resize(640, 560);

    // Each entry ties a button's object name and caption to its handler. The F3, F4, Del and Esc
    // keys below find the buttons by these names.
    struct Tool {
        const char *name;
        const char *caption;
        void (TF_Kmzh::*handler)();
    };
    const Tool tools[] = {
        {"btn_Add", "增加(F3)", &TF_Kmzh::btn_AddClick},  {"btn_Modi", "修改(F4)", &TF_Kmzh::btn_ModiClick},
        {"btn_Dele", "删除(Del)", &TF_Kmzh::btn_DeleClick}, {"btn_Import", "导入", &TF_Kmzh::btn_ImportClick},
        {"btn_Export", "导出", &TF_Kmzh::btn_ExportClick},   {"btn_Prin", "打印", &TF_Kmzh::btn_PrinClick},
        {"btnTb", "名称同步", &TF_Kmzh::btnTbClick},
    };
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(4);
    for (const Tool &tool : tools) {
        auto *button = new QPushButton(QString::fromUtf8(tool.caption), this);
        button->setObjectName(QString::fromLatin1(tool.name));
        button->setAutoDefault(false);
        // With TabFocus, a mouse click on a tool does not take the focus away from the grid.
        button->setFocusPolicy(Qt::TabFocus);
        const auto handler = tool.handler;
        // The handler is copied into the lambda, so the loop variable can go out of scope safely.
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        toolbar->addWidget(button);
    }
    toolbar->addStretch();
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btn_Exit"));
    exit->setAutoDefault(false);
    exit->setFocusPolicy(Qt::TabFocus);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    toolbar->addWidget(exit);

    m_tabs->setObjectName(QStringLiteral("cxPage"));
    // Tab index n-1 holds class n. grid(), activeGrid() and activeClass() all rely on this order
    // of captions and grids.
    const QStringList captions = {QStringLiteral("资    产"), QStringLiteral("负   债"), QStringLiteral("权    益"),
                                  QStringLiteral("成    本"), QStringLiteral("损    益")};
    for (int n = 1; n <= 5; ++n) {
        auto *page = new QWidget(m_tabs);
        page->setObjectName(QStringLiteral("cxTab%1").arg(n));
        auto *grid = new DataGrid(page);
        grid->setObjectName(QStringLiteral("cxGrid%1View").arg(n));
        GridColumn code(QStringLiteral("k_kmdh"), QStringLiteral("科目代号"), GridFormat::Text, FooterKind::Count);
        code.width = 200;
        grid->setColumns({GridColumn::hiddenField(QStringLiteral("k_id")), code,
                          GridColumn(QStringLiteral("k_km"), QStringLiteral("科目名称"))});
        // Rows are keyed by the hidden k_id, because a modify can change the code.
        grid->setKeyField(QStringLiteral("k_id"));
        grid->view()->horizontalHeader()->setStretchLastSection(true);
        // Activating a row, for example by a double click, opens it for modifying.
        connect(grid, &DataGrid::rowActivated, this, [this] { btn_ModiClick(); });
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        pageLayout->addWidget(grid);
        m_tabs->addTab(page, captions.at(n - 1));
        m_grids << grid;
    }
    // A tab change moves the keyboard focus into the new tab's grid, so the shortcuts act on it at
    // once.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { activeGrid()->view()->setFocus(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(toolbar);
    layout->addWidget(m_tabs);

    KeyFilter::install(this, {{Qt::Key_F3, QStringLiteral("btn_Add")},
                              {Qt::Key_F4, QStringLiteral("btn_Modi")},
                              {Qt::Key_Delete, QStringLiteral("btn_Dele")},
                              {Qt::Key_Escape, QStringLiteral("btn_Exit")}});
}

// QList::value returns nullptr for a class outside 1..5, for example grid(0) or grid(6).
DataGrid *TF_Kmzh::grid(int accountClass) const { return m_grids.value(accountClass - 1); }
DataGrid *TF_Kmzh::activeGrid() const { return m_grids.at(m_tabs->currentIndex()); }
int TF_Kmzh::activeClass() const { return m_tabs->currentIndex() + 1; }

void TF_Kmzh::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts on the first class tab.
    m_tabs->setCurrentIndex(0);
    guarded(this, [this] { reloadAll(); });
    activeGrid()->view()->setFocus();
}

void TF_Kmzh::reload(int accountClass)
{
    QList<QVariantList> rows;
    // The class is passed as its digit text, for example 3 becomes "3".
    for (const Account &a : chartOf(m_ctx).listByClass(QString::number(accountClass)))
        rows << QVariantList{a.id, a.code, a.name};
    grid(accountClass)->setRows(kFields, rows);
}

void TF_Kmzh::reloadAll()
{
    for (int n = 1; n <= 5; ++n)
        reload(n);
}

TF_Kmzh_Form *TF_Kmzh::addWindow()
{
    // One add form is created on first use and reused for every add. As a child of this window it
    // is deleted with it.
    if (!m_add)
        m_add = new TF_Kmzh_Form(m_ctx, TF_Kmzh_Form::Mode::Add, this);
    return m_add;
}

TF_Kmzh_Form *TF_Kmzh::modifyWindow()
{
    if (!m_modify)
        m_modify = new TF_Kmzh_Form(m_ctx, TF_Kmzh_Form::Mode::Modify, this);
    return m_modify;
}

TF_Kmzh_Import *TF_Kmzh::importWindow()
{
    if (!m_import)
        m_import = new TF_Kmzh_Import(m_ctx, this);
    return m_import;
}

void TF_Kmzh::btn_AddClick()
{
    guarded(this, [this] {
        const int accountClass = activeClass();
        DataGrid *list = activeGrid();
        // The focused account's code is passed as the one to copy from. The code is empty when the
        // class list has no rows.
        const QString current = list->rowCount() > 0 ? list->currentValue(QStringLiteral("k_kmdh")).toString() : QString();
        TF_Kmzh_Form *form = addWindow();
        form->prepareAdd(QString::number(accountClass), current);
        // A cancelled form leaves the lists as they were.
        if (form->exec() != QDialog::Accepted)
            return;
        // The new account may belong to another class: reload every list, show it where it is.
        reloadAll();
        for (int n = 1; n <= 5; ++n) {
            // The saved code is searched in every class. The first grid that selects it becomes
            // the current tab; if none does, the tab stays.
            if (grid(n)->selectWhere(QStringLiteral("k_kmdh"), form->savedCode())) {
                m_tabs->setCurrentIndex(n - 1);
                break;
            }
        }
    });
}

void TF_Kmzh::btn_ModiClick()
{
    guarded(this, [this] {
        DataGrid *list = activeGrid();
        // With no rows there is nothing to modify.
        if (list->rowCount() == 0)
            return;
        TF_Kmzh_Form *form = modifyWindow();
        // The id is read before the form runs, because reloadAll replaces the rows.
        const qint64 id = list->currentValue(QStringLiteral("k_id")).toLongLong();
        // prepareModify fails when the id is no longer found. That case and a cancel both reload
        // only the active class, which also drops a vanished row.
        if (form->prepareModify(id) && form->exec() == QDialog::Accepted) {
            reloadAll();
            for (int n = 1; n <= 5; ++n) {
                // The row is found again by id, because the modify may have changed the account's
                // code and class.
                if (grid(n)->selectWhere(QStringLiteral("k_id"), id)) {
                    m_tabs->setCurrentIndex(n - 1);
                    break;
                }
            }
        } else {
            reload(activeClass());
        }
    });
}

void TF_Kmzh::btn_DeleClick()
{
    guarded(this, [this] {
        DataGrid *list = activeGrid();
        if (list->rowCount() == 0)
            return;
        const QString code = list->currentValue(QStringLiteral("k_kmdh")).toString();
        ChartOfAccounts chart = chartOf(m_ctx);
        const Outcome allowed = chart.canDelete(code);
        // A refusal from canDelete is shown before any confirmation is asked.
        if (!allowed) {
            messages::info(this, allowed.message);
            return;
        }
        if (!messages::ask(this, QStringLiteral("您确定要删除该科目吗？")))
            return;
        const Outcome removed = chart.remove(code);
        // A failed removal is reported, and the list is reloaded either way.
        if (!removed)
            messages::info(this, removed.message);
        reload(activeClass());
    });
}

void TF_Kmzh::btn_ImportClick()
{
    // Two separate guarded calls make the lists reload even when the import window raises a
    // DbError.
    guarded(this, [this] { importWindow()->exec(); });
    guarded(this, [this] { reloadAll(); });
}

void TF_Kmzh::btn_ExportClick()
{
    DataGrid *list = activeGrid();
    // Only the active class is exported, and an empty list is skipped.
    if (list->rowCount() > 0)
        exportGridWithDialog(this, *list, QStringLiteral("科目帐户"));
}

void TF_Kmzh::btn_PrinClick()
{
    guarded(this, [this] {
        report::Report report;
        // The print covers the whole chart from the account data, not just the active tab.
        report::prepareChartPrint(report, m_dm.account(), m_ctx.session());
        showReport(this, report);
    });
}

void TF_Kmzh::btnTbClick()
{
    if (!messages::ask(this, QStringLiteral("凭证打印时，当科目名称为空时，\n\n使用此功能同步名称，确认吗？")))
        return;
    guarded(this, [this] {
        const Outcome outcome = chartOf(m_ctx).syncNames();
        // An empty outcome message stands for success and shows the completion text.
        messages::info(this, outcome.message.isEmpty() ? QStringLiteral("名称同步完成！") : outcome.message);
    });
}

QV_REGISTER_FUNCTION("TF_Kmzh", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Kmzh> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});

} // namespace qv::ui
