/*
 * Two modal windows for one voucher line: one splits the line's amount over departments, the other
 * changes one department's amount. Each class's static run() keeps a single window in a static
 * QPointer, points it at the caller's entry session, fills it through open() and then runs exec().
 * Every core call goes through a VoucherEntry built from the context and that session, and is
 * wrapped so a DbError appears as a message instead of escaping. After each change the split
 * window reloads its rows from the core, and the modification window reports how far the new
 * amount moved from the old one.
 */
#include "vouchers/TF_Pzlr_Dept.h"

#include "db/DbError.h"
#include "vouchers/EntrySession.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With autoDefault off, Enter is not taken by a button, so Enter in the amount box reaches the
    // returnPressed handlers connected below.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

MoneyEdit *amountBox(QWidget *parent)
{
    auto *edit = new MoneyEdit(parent);
    edit->setObjectName(QStringLiteral("tje"));
    edit->setMaxLength(MoneyEdit::kVoucherAmountWidth);
    edit->setDecimals(2); // a voucher is kept in yuan and fen
    edit->setAllowNegative(true);
    return edit;
}

void fillDepartments(QComboBox *box, const VoucherEntry &entry)
{
    // Clearing first keeps a reopened window from listing departments twice; each item's data is
    // the department code that currentData() later returns.
    box->clear();
    for (const ComboItem &item : entry.departments())
        box->addItem(item.text, item.code);
}

// Runs a core call; an engine error is shown in the "系统提示" box.
template <typename F>
bool guarded(QWidget *parent, F &&action)
{
    // Only DbError is caught; any other exception passes through. False means the action threw,
    // not that the core refused, so callers track refusals separately.
    try {
        action();
        return true;
    } catch (const DbError &e) {
        messages::error(parent, e.message());
        return false;
    }
}

} // namespace

// ---- department window ------------------------------------------------------------------------------

TF_Pzlr_Dept::TF_Pzlr_Dept(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_code(new QLabel(this)), m_name(new QLabel(this)), m_side(new QComboBox(this)),
      m_totalBox(new QLineEdit(this)), m_dept(new QComboBox(this)), m_amount(amountBox(this)),
      m_grid(new DataGrid(this)), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TF_Pzlr_Dept"));
    setWindowTitle(QStringLiteral("部门数据录入"));
    setModal(true);
    m_code->setObjectName(QStringLiteral("tkmdh"));
    m_name->setObjectName(QStringLiteral("tkm"));
    m_side->setObjectName(QStringLiteral("comJdfx"));
    m_totalBox->setObjectName(QStringLiteral("thjje"));
    // The total is derived from the rows, so it is read-only and has no focus, which keeps Tab
    // from stopping on it.
    m_totalBox->setReadOnly(true);
    m_totalBox->setFocusPolicy(Qt::NoFocus);
    m_totalBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_dept->setObjectName(QStringLiteral("comDept"));

    GridColumn name(QStringLiteral("k_mc"), QStringLiteral("部门名称"), GridFormat::Text, FooterKind::Count,
                    QStringLiteral("部门数："));
    name.width = 260;
    GridColumn amount(QStringLiteral("k_je"), QStringLiteral("发生额"), GridFormat::MoneyCurrency, FooterKind::Sum);
    amount.width = 200;
    // The hidden id column is the key that btnModiClick and btnDeleClick read back to find the
    // department row behind a grid row.
    m_grid->setColumns({GridColumn::hiddenField(QStringLiteral("id")), name, amount});
    m_grid->setKeyField(QStringLiteral("id"));

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("科目代号："), this), 0, 0);
    form->addWidget(m_code, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("科目名称："), this), 0, 2);
    form->addWidget(m_name, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("借贷方向："), this), 1, 0);
    form->addWidget(m_side, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("合计金额："), this), 1, 2);
    form->addWidget(m_totalBox, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("部门名称："), this), 2, 0);
    form->addWidget(m_dept, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("发生金额："), this), 2, 2);
    form->addWidget(m_amount, 2, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    QPushButton *add = button(this, QStringLiteral("btnAdd"), QStringLiteral("加入"));
    QPushButton *modi = button(this, QStringLiteral("btnModi"), QStringLiteral("修改"));
    QPushButton *dele = button(this, QStringLiteral("btnDele"), QStringLiteral("删除"));
    QPushButton *ok = button(this, QStringLiteral("btnOK"), QStringLiteral("确定(F5)"));
    QPushButton *exit = button(this, QStringLiteral("btnExit"), QStringLiteral("退出(Esc)"));
    auto *buttons = new QHBoxLayout;
    auto *note = new QLabel(QStringLiteral("同一个部门多次输入,金额会自动累加."), this);
    note->setStyleSheet(QStringLiteral("color:#c0392b;"));
    buttons->addWidget(note);
    buttons->addStretch();
    for (QPushButton *b : {add, modi, dele, ok, exit})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(620, 420);

    connect(add, &QPushButton::clicked, this, &TF_Pzlr_Dept::btnAddClick);
    connect(modi, &QPushButton::clicked, this, &TF_Pzlr_Dept::btnModiClick);
    connect(dele, &QPushButton::clicked, this, &TF_Pzlr_Dept::btnDeleClick);
    connect(ok, &QPushButton::clicked, this, &TF_Pzlr_Dept::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_amount, &QLineEdit::returnPressed, this, &TF_Pzlr_Dept::btnAddClick);
    // Activating a grid row opens the same modification window as the 修改 button.
    connect(m_grid, &DataGrid::rowActivated, this, [this] { btnModiClick(); });
    // F5 and Esc are routed to the buttons by objectName, so btnOK and btnExit must keep those
    // names.
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

VoucherEntry TF_Pzlr_Dept::entry() const
{
    // A function-local static gives VoucherEntry a live object to refer to when run() has not set
    // a session yet.
    static const EntrySession none;
    return VoucherEntry(m_ctx.db(), m_ctx.session(), m_entrySession ? *m_entrySession : none);
}

// Combo index 1 (贷) maps to side 2; index 0 and an empty box (-1) both map to side 1 (借), matching
// how open() selects the index from split->side.
int TF_Pzlr_Dept::side() const { return m_side->currentIndex() == 1 ? 2 : 1; }

Outcome TF_Pzlr_Dept::open(qint64 lineId)
{
    // An empty message makes run() return false without showing anything.
    const std::optional<DepartmentSplit> split = entry().openDepartments(lineId);
    if (!split)
        return Outcome::refuse(QString());
    // This check runs before m_lineId is set, so a refusal leaves the window's line unchanged.
    const Outcome available = entry().departmentsAvailable();
    if (!available)
        return available;
    m_lineId = lineId;
    m_side->clear();
    m_side->addItems({QStringLiteral("借"), QStringLiteral("贷")});
    m_side->setCurrentIndex(split->side == 2 ? 1 : 0);
    // When the core fixes the side, the box only shows it and side() keeps returning that value.
    m_side->setEnabled(!split->sideFixed);
    fillDepartments(m_dept, entry());
    // The first department is preselected; an empty list leaves no selection (-1).
    m_dept->setCurrentIndex(m_dept->count() > 0 ? 0 : -1);
    m_code->setText(split->code);
    m_name->setText(split->name);
    m_amount->setValue(Money());
    reloadRows();
    m_amount->setFocus();
    m_amount->selectAll();
    return Outcome::success();
}

void TF_Pzlr_Dept::reloadRows()
{
    // Rows and total are read again from the core rather than edited in place, so the grid and
    // 合计金额 always match what was stored. A line the core no longer returns shows no rows and a
    // zero total.
    const std::optional<DepartmentSplit> split = entry().openDepartments(m_lineId);
    // m_rows is kept so btnModiClick can find the full record behind the id of the selected grid
    // row.
    m_rows = split ? split->rows : QList<DepartmentAmount>();
    m_total = split ? split->total : Money();
    QList<QVariantList> rows;
    for (const DepartmentAmount &r : m_rows)
        rows << QVariantList{r.id, r.departmentName, QVariant::fromValue(r.amount)};
    m_grid->setRows({QStringLiteral("id"), QStringLiteral("k_mc"), QStringLiteral("k_je")}, rows);
    m_totalBox->setText(m_total.toCurrencyText());
}

void TF_Pzlr_Dept::btnAddClick()
{
    guarded(this, [this] {
        // A refusal is shown and the typed amount stays for correction. On success the box is
        // cleared for the next department.
        const Outcome o = entry().addDepartmentAmount(m_lineId, m_dept->currentData().toString(), m_amount->value(), side());
        if (!o) {
            messages::info(this, o.message);
            return;
        }
        reloadRows();
        m_amount->clear();
        m_amount->setFocus();
    });
}

void TF_Pzlr_Dept::btnModiClick()
{
    const int row = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || row < 0)
        return;
    // If no entry in m_rows has this id, nothing happens.
    const qint64 id = m_grid->value(row, QStringLiteral("id")).toLongLong();
    for (const DepartmentAmount &r : std::as_const(m_rows)) {
        if (r.id != id)
            continue;
        // run() returns a value only when the modification was accepted, so the grid is reloaded
        // only after a saved change.
        if (TF_Pzlr_DeptModi::run(m_ctx, this, *m_entrySession, r))
            guarded(this, [this] { reloadRows(); });
        return;
    }
}

void TF_Pzlr_Dept::btnDeleClick()
{
    const int row = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || row < 0)
        return;
    // Nothing is deleted unless the user answers yes.
    if (!messages::ask(this, QStringLiteral("您确定要删除该部门的发生额吗？")))
        return;
    const qint64 id = m_grid->value(row, QStringLiteral("id")).toLongLong();
    // Delete and reload share one guarded call, so a DbError from the delete skips the reload.
    guarded(this, [this, id] {
        entry().deleteDepartmentAmount(id);
        reloadRows();
    });
}

void TF_Pzlr_Dept::btnOkClick()
{
    // guarded() cannot report a refusal from confirmDepartments, so this flag makes the window
    // close only on a confirmed split. A refusal or an error leaves it open.
    bool done = false;
    guarded(this, [this, &done] {
        const Outcome o = entry().confirmDepartments(m_lineId, side());
        if (!o) {
            messages::info(this, o.message);
            return;
        }
        done = true;
    });
    if (done)
        accept();
}

bool TF_Pzlr_Dept::run(const AppContext &ctx, QWidget *parent, const EntrySession &entrySession, qint64 lineId)
{
    // The static pointer keeps one window between calls and becomes null if that window is
    // destroyed.
    static QPointer<TF_Pzlr_Dept> window;
    keptWindow(window, ctx, parent);
    // The window is reused, so the session pointer is set again on every call before open() or any
    // button uses entry().
    window->m_entrySession = &entrySession;
    Outcome opened;
    // A DbError thrown by open() is shown over the caller's window and the dialog is not opened.
    if (!guarded(parent, [&] { opened = window->open(lineId); }))
        return false;
    if (!opened) {
        if (!opened.message.isEmpty())
            messages::info(parent, opened.message);
        return false;
    }
    // True only when btnOkClick accepted, that is, after the core confirmed the split.
    return window->exec() == QDialog::Accepted;
}

// ---- department amount modification -----------------------------------------------------------------

TF_Pzlr_DeptModi::TF_Pzlr_DeptModi(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_dept(new QComboBox(this)), m_amount(amountBox(this)), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TF_Pzlr_DeptModi"));
    setWindowTitle(QStringLiteral("修改部门数据"));
    setModal(true);
    m_dept->setObjectName(QStringLiteral("comDept"));
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("部门名称："), this), 0, 0);
    form->addWidget(m_dept, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("发生金额："), this), 1, 0);
    form->addWidget(m_amount, 1, 1);
    QPushButton *ok = button(this, QStringLiteral("btnOK"), QStringLiteral("确定(F5)"));
    QPushButton *exit = button(this, QStringLiteral("btnExit"), QStringLiteral("退出(Esc)"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(320, 140);
    connect(ok, &QPushButton::clicked, this, &TF_Pzlr_DeptModi::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_amount, &QLineEdit::returnPressed, this, &TF_Pzlr_DeptModi::btnOkClick);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

void TF_Pzlr_DeptModi::open(const DepartmentAmount &row)
{
    m_row = row;
    // Clearing the difference keeps a value from an earlier modification from being returned by
    // this one.
    m_difference.reset();
    fillDepartments(m_dept, VoucherEntry(m_ctx.db(), m_ctx.session(), *m_entrySession));
    // The department is matched by its name; a name missing from the list leaves no selection.
    m_dept->setCurrentIndex(m_dept->findText(row.departmentName));
    m_amount->setText(row.amount.toPlainText());
    m_amount->setFocus();
    m_amount->selectAll();
}

void TF_Pzlr_DeptModi::btnOkClick()
{
    // The amount is read once so the stored value and the difference computed below use the same
    // number.
    const Money amount = m_amount->value();
    bool done = false;
    guarded(this, [&] {
        const Outcome o = VoucherEntry(m_ctx.db(), m_ctx.session(), *m_entrySession)
                              .modifyDepartmentAmount(m_row.id, m_dept->currentData().toString(), amount);
        if (!o) {
            messages::info(this, o.message);
            return;
        }
        done = true;
    });
    if (!done)
        return;
    // For example, 100.00 changed to 80.00 gives -20.00; it is set only after the core accepted
    // the change.
    m_difference = amount - m_row.amount;
    accept();
}

std::optional<Money> TF_Pzlr_DeptModi::run(const AppContext &ctx, QWidget *parent, const EntrySession &entrySession,
                                           const DepartmentAmount &row)
{
    static QPointer<TF_Pzlr_DeptModi> window;
    keptWindow(window, ctx, parent);
    window->m_entrySession = &entrySession;
    if (!guarded(parent, [&] { window->open(row); }))
        return std::nullopt;
    // Esc, 退出 or a refusal that never reaches accept() all give no value.
    if (window->exec() != QDialog::Accepted)
        return std::nullopt;
    return window->difference();
}

} // namespace qv::ui
