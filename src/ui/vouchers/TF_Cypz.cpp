/*
 * Lists common vouchers filtered by a search key, shows the lines of the current one below, and
 * opens one reused CommonVoucherForm to add or modify them; it also deletes, prints, previews and
 * exports. The window runs either plainly through the registered "TF_Cypz" entry or through
 * pick(), where a double-click records the current code and accepts. Database calls go through
 * guarded(), which shows a DbError and lets the handler continue. Each opening clears the key and
 * the chosen code, reloads the list, selects its first row when none is current, and gives the
 * list focus. Each change of current row reloads the lower grid.
 */
#include "vouchers/TF_Cypz.h"

#include "Report.h"
#include "db/DbError.h"
#include "masterdata/AccountTree.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "vouchers/CommonVoucherForm.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Buttons are added to the row in call order. autoDefault is off, so Enter in the search field
// only fires returnPressed and does not press a button.
QPushButton *button(QWidget *parent, QHBoxLayout *row, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    row->addWidget(b);
    return b;
}

// These field names must match the columns of CommonVouchers::listTable, because the key field,
// the currentValue lookups and the printed list all use k_dh, k_mc, pzzl and k_dfkm.
QList<GridColumn> listColumns()
{
    return {GridColumn(QStringLiteral("k_dh"), QStringLiteral("凭证代号"), GridFormat::Text, FooterKind::Count),
            GridColumn(QStringLiteral("k_mc"), QStringLiteral("常用凭证名称")),
            GridColumn(QStringLiteral("pzzl"), QStringLiteral("凭证种类")),
            GridColumn(QStringLiteral("k_dfkm"), QStringLiteral("对方科目"))};
}

// Field names for the columns of CommonVouchers::linesTable, which the detail preview prints too;
// the code column carries a count footer.
QList<GridColumn> lineColumns()
{
    return {GridColumn(QStringLiteral("k_dh"), QStringLiteral("凭证代号"), GridFormat::Text, FooterKind::Count),
            GridColumn(QStringLiteral("k_kmdh"), QStringLiteral("科目代号")),
            GridColumn(QStringLiteral("k_km"), QStringLiteral("科目名称")),
            GridColumn(QStringLiteral("k_zy"), QStringLiteral("摘要"))};
}

} // namespace

TF_Cypz::TF_Cypz(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_key(new QLineEdit(this)), m_list(new DataGrid(this)),
      m_caption(new QLabel(QStringLiteral("常用凭证明细信息："), this)), m_lines(new DataGrid(this)),
      m_form(new CommonVoucherForm(ctx, this))
{
    setObjectName(QStringLiteral("TF_Cypz"));
    setWindowTitle(QStringLiteral("设置常用凭证"));
    setModal(true);

    auto *tools = new QHBoxLayout;
    QPushButton *add = button(this, tools, QStringLiteral("btn_Add"), QStringLiteral("增加(F3)"));
    QPushButton *modi = button(this, tools, QStringLiteral("btn_Modi"), QStringLiteral("修改(F4)"));
    QPushButton *prin = button(this, tools, QStringLiteral("btn_Prin"), QStringLiteral("打印"));
    QPushButton *dele = button(this, tools, QStringLiteral("btn_Dele"), QStringLiteral("删除(Del)"));
    QPushButton *exit = button(this, tools, QStringLiteral("btn_Exit"), QStringLiteral("退出(Esc)"));
    QPushButton *exp = button(this, tools, QStringLiteral("btn_Export"), QStringLiteral("导出"));
    QPushButton *view = button(this, tools, QStringLiteral("btn_View"), QStringLiteral("查看"));
    tools->addStretch();

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("请输入凭证代号或名称进行查询名称："), this));
    m_key->setObjectName(QStringLiteral("tKey"));
    m_key->setMaxLength(32);
    searchRow->addWidget(m_key, 1);
    QPushButton *find = button(this, searchRow, QStringLiteral("btnSearch"), QStringLiteral("查询(F2)"));

    m_list->setObjectName(QStringLiteral("cxGrid1View"));
    m_list->setColumns(listColumns());
    m_list->setKeyField(QStringLiteral("k_dh"));
    m_list->view()->horizontalHeader()->setStretchLastSection(true);
    m_lines->setObjectName(QStringLiteral("cxGrid2View"));
    m_lines->setColumns(lineColumns());
    m_lines->view()->horizontalHeader()->setStretchLastSection(true);
    m_caption->setObjectName(QStringLiteral("lblMx"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 3);
    layout->addWidget(m_caption);
    layout->addWidget(m_lines, 2);
    resize(720, 560);

    connect(add, &QPushButton::clicked, this, &TF_Cypz::btnAddClick);
    connect(modi, &QPushButton::clicked, this, &TF_Cypz::btnModiClick);
    connect(prin, &QPushButton::clicked, this, &TF_Cypz::btnPrinClick);
    connect(dele, &QPushButton::clicked, this, &TF_Cypz::btnDeleClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(exp, &QPushButton::clicked, this, &TF_Cypz::btnExportClick);
    connect(view, &QPushButton::clicked, this, &TF_Cypz::btnViewClick);
    connect(find, &QPushButton::clicked, this, &TF_Cypz::search);
    connect(m_key, &QLineEdit::returnPressed, this, &TF_Cypz::search);
    // Every change of current row, including one made by search, reloads the detail grid.
    connect(m_list, &DataGrid::currentRowChanged, this, [this] { showLines(); });
    connect(m_list, &DataGrid::rowActivated, this, [this] {
        // Only a voucher window's picker takes a common voucher by double click.
        if (!m_picking || m_list->currentRow() < 0)
            return;
        m_chosen = currentCode();
        accept();
    });
    KeyFilter::install(this, {{Qt::Key_F2, QStringLiteral("btnSearch")},
                              {Qt::Key_F3, QStringLiteral("btn_Add")},
                              {Qt::Key_F4, QStringLiteral("btn_Modi")},
                              {Qt::Key_Delete, QStringLiteral("btn_Dele")},
                              {Qt::Key_Escape, QStringLiteral("btn_Exit")}});
}

// The window is taken through keptWindow with its own static QPointer, separate from the one in
// the registered entry, so the picker and the settings window are different windows. Picking is on
// only for this exec. showEvent clears m_chosen, so closing without a double-click returns empty.
QString TF_Cypz::pick(const AppContext &ctx, QWidget *parent)
{
    static QPointer<TF_Cypz> window;
    TF_Cypz *w = keptWindow(window, ctx, parent);
    w->setPicking(true);
    w->exec();
    w->setPicking(false);
    return w->chosenCode();
}

CommonVouchers TF_Cypz::store() const
{
    const SessionState &s = m_ctx.session();
    SqlConnection &db = m_ctx.db();
    return CommonVouchers(db, s.workYear, accounttree::firstCashCode(db, s.codeLevels(), s.workYear),
                          accounttree::firstBankCode(db, s.codeLevels(), s.workYear));
}

// Only DbError is caught; any other exception leaves the handler. The return value tells whether
// the action ran to its end.
bool TF_Cypz::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return false;
    }
}

QString TF_Cypz::currentCode() const { return m_list->currentValue(QStringLiteral("k_dh")).toString(); }

// Only openings from show() or exec() reset the window. Clearing m_chosen stops a reopened picker
// from returning an earlier choice.
void TF_Cypz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_chosen.clear();
    m_key->clear();
    search();
    m_list->view()->setFocus(Qt::OtherFocusReason);
}

// On a DbError the list keeps its previous rows. Row 0 is selected only when no row is current.
// showLines runs directly because the current row may not change, and then no signal would reload
// the details.
void TF_Cypz::search()
{
    guarded([this] { m_list->setRows(CommonVouchers::listTable(store().list(m_key->text()))); });
    if (m_list->rowCount() > 0 && m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
    showLines();
}

// With an empty list or no current row, the caption returns to its bare label and the detail grid
// is cleared. Otherwise the caption shows code and name, and the lines are read again from the
// store.
void TF_Cypz::showLines()
{
    if (m_list->rowCount() == 0 || m_list->currentRow() < 0) {
        m_caption->setText(QStringLiteral("常用凭证明细信息："));
        m_lines->clear();
        return;
    }
    const QString code = currentCode();
    m_caption->setText(QStringLiteral("常用凭证明细信息：") + code + QLatin1Char(' ') +
                       m_list->currentValue(QStringLiteral("k_mc")).toString());
    guarded([&] { m_lines->setRows(CommonVouchers::linesTable(code, store().lines(code))); });
}

// The list reloads even after a cancel, but the selection only moves when a new code came back.
void TF_Cypz::btnAddClick()
{
    const QString code = m_form->runAdd();
    search();
    if (!code.isEmpty())
        m_list->selectWhere(QStringLiteral("k_dh"), code);
}

// The code field in the form is read-only, so the same code is reselected whether or not the
// change was saved.
void TF_Cypz::btnModiClick()
{
    if (m_list->rowCount() == 0 || m_list->currentRow() < 0)
        return;
    const QString code = currentCode();
    m_form->runModify(code);
    search();
    m_list->selectWhere(QStringLiteral("k_dh"), code);
}

// Nothing happens without a current row or without a yes. A refusal from the store is shown as
// info, and the list reloads in either case.
void TF_Cypz::btnDeleClick()
{
    if (m_list->rowCount() == 0 || m_list->currentRow() < 0)
        return;
    if (!messages::ask(this, CommonVouchers::deleteQuestion()))
        return;
    guarded([this] {
        const Outcome removed = store().remove(currentCode());
        if (!removed)
            messages::info(this, removed.message);
    });
    search();
}

// Prints the list as filtered by the current key, read again from the store rather than from the
// grid. A template load failure is shown and nothing is previewed.
void TF_Cypz::btnPrinClick()
{
    guarded([this] {
        report::Report report;
        report.setTitle(QStringLiteral("常用凭证"));
        report.setDataSet(QStringLiteral("frxDBDataset1"),
                          report::DataSet::fromRows(CommonVouchers::listTable(store().list(m_key->text()))));
        report.setVariable(QStringLiteral("comName"), m_ctx.session().unitName);
        const Outcome loaded = report.loadTemplate(
            QStringLiteral("cypzlist.fr3"),
            report::Report::genericListXml(QStringLiteral("常用凭证"),
                                           {{QStringLiteral("k_dh"), QStringLiteral("凭证代号"), 30},
                                            {QStringLiteral("k_mc"), QStringLiteral("常用凭证名称"), 0},
                                            {QStringLiteral("pzzl"), QStringLiteral("凭证种类"), 30},
                                            {QStringLiteral("k_dfkm"), QStringLiteral("对方科目"), 35}}));
        if (!loaded) {
            messages::error(this, loaded.message);
            return;
        }
        showReport(this, report);
    });
}

// Previews the current voucher's lines; the report variables for name, kind and counter account
// come from the list row.
void TF_Cypz::btnViewClick()
{
    if (m_list->rowCount() == 0 || m_list->currentRow() < 0)
        return;
    guarded([this] {
        const QString code = currentCode();
        report::Report report;
        report.setTitle(QStringLiteral("常用凭证"));
        report.setDataSet(QStringLiteral("frxDBDataset1"),
                          report::DataSet::fromRows(CommonVouchers::linesTable(code, store().lines(code))));
        report.setVariable(QStringLiteral("comName"), m_ctx.session().unitName);
        report.setVariable(QStringLiteral("kdh"), code);
        report.setVariable(QStringLiteral("kmc"), m_list->currentValue(QStringLiteral("k_mc")).toString());
        report.setVariable(QStringLiteral("pzzl"), m_list->currentValue(QStringLiteral("pzzl")).toString());
        report.setVariable(QStringLiteral("dfkm"), m_list->currentValue(QStringLiteral("k_dfkm")).toString());
        const Outcome loaded = report.loadTemplate(
            QStringLiteral("cypz.fr3"),
            report::Report::genericListXml(QStringLiteral("常用凭证 ") + code + QLatin1Char(' ') +
                                               m_list->currentValue(QStringLiteral("k_mc")).toString(),
                                           {{QStringLiteral("k_kmdh"), QStringLiteral("科目代号"), 35},
                                            {QStringLiteral("k_km"), QStringLiteral("科目名称"), 0},
                                            {QStringLiteral("k_zy"), QStringLiteral("摘要"), 0}}));
        if (!loaded) {
            messages::error(this, loaded.message);
            return;
        }
        showReport(this, report);
    });
}

// An empty list exports nothing.
void TF_Cypz::btnExportClick()
{
    if (m_list->rowCount() == 0)
        return;
    exportGridWithDialog(this, *m_list, QStringLiteral("常用凭证"));
}

namespace {
// Registered entry: opens the kept settings window with picking off, so a double-click in the list
// does nothing there. It returns a default FunctionResult.
QV_REGISTER_FUNCTION("TF_Cypz", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Cypz> window;
    TF_Cypz *w = keptWindow(window, ctx, parent);
    w->setPicking(false);
    w->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
