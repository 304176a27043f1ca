/*
 * Operator management: a list window of operators plus UserEditor, a modal dialog that adds or
 * modifies one operator with name, password pair, department and a tree of rights ticks. TF_User
 * hands add (id 0) and modify (id) to UserEditor::run, which fills the dialog in start and then
 * executes it; btnOkClick gathers the fields into an OperatorInput and lets Operators check and
 * store it, keeping the dialog open on refusal. The rights tree mirrors Operators::rightsGroups in
 * order, and ticks and setTicks convert it to and from RightTicks, one bool list per group.
 */
#include "masterdata/TF_User.h"

#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QTableView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::ui {

UserEditor::UserEditor(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_pwd(new QLineEdit(this)), m_pwd1(new QLineEdit(this)),
      m_dept(new QComboBox(this)), m_tree(new QTreeWidget(this)), m_all(new QCheckBox(QStringLiteral("全选"), this)),
      m_ctx(ctx)
{
    setModal(true);
    m_name->setObjectName(QStringLiteral("tname"));
    m_name->setMaxLength(Operators::kMaxNameLength);
    m_pwd->setObjectName(QStringLiteral("tpwd"));
    m_pwd1->setObjectName(QStringLiteral("tpwd1"));
    for (QLineEdit *edit : {m_name, m_pwd, m_pwd1}) {
        refuseSymbolCharacters(edit);
        edit->setMinimumWidth(200);
    }
    m_pwd->setEchoMode(QLineEdit::Password);
    m_pwd1->setEchoMode(QLineEdit::Password);
    m_dept->setObjectName(QStringLiteral("comDept"));
    m_tree->setObjectName(QStringLiteral("chkTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(240);
    m_all->setObjectName(QStringLiteral("chkSele"));

    for (const RightsGroup &group : Operators::rightsGroups()) {
        auto *top = new QTreeWidgetItem(m_tree, {group.caption});
        // Auto-tristate lets Qt derive the group's state from its functions and tick or untick
        // every function when the group itself is clicked.
        top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        top->setCheckState(0, Qt::Unchecked);
        for (const QString &function : group.functions) {
            auto *item = new QTreeWidgetItem(top, {function});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    m_tree->expandAll();
    // Tall enough to show all four groups with every function without scrolling.
    int rows = m_tree->topLevelItemCount();
    for (const RightsGroup &group : Operators::rightsGroups())
        rows += int(group.functions.size());
    // Example: 4 groups with 20 functions give 24 rows; at a font height of 15 each row takes
    // max(16, 16) = 16 pixels, so the minimum is 24 × 16 + 12 = 396.
    m_tree->setMinimumHeight(rows * std::max(16, m_tree->fontMetrics().height() + 1) + 12);

    auto *ok = new QPushButton(QStringLiteral("确定(F5)"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    // Without autoDefault, Enter in a line edit presses no button; F5 and Esc reach the buttons
    // through the key filter, which names them by object name.
    ok->setAutoDefault(false);
    exit->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("用户名称："), m_name);
    form->addRow(QStringLiteral("用户密码："), m_pwd);
    form->addRow(QStringLiteral("验证密码："), m_pwd1);
    form->addRow(QStringLiteral("所在部门："), m_dept);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    left->addLayout(buttons);

    auto *rights = new QGroupBox(QStringLiteral("操作权限"), this);
    auto *rightsLayout = new QVBoxLayout(rights);
    rightsLayout->addWidget(m_tree);
    rightsLayout->addWidget(m_all);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(left);
    layout->addWidget(rights);
    // Fixes the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_all, &QCheckBox::toggled, this, &UserEditor::selectAllToggled);
    connect(ok, &QPushButton::clicked, this, &UserEditor::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOk")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

RightTicks UserEditor::ticks() const
{
    RightTicks out;
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        QList<bool> group;
        const QTreeWidgetItem *top = m_tree->topLevelItem(g);
        // Only function items are read; a group's own tristate state is not stored.
        for (int f = 0; f < top->childCount(); ++f)
            group << (top->child(f)->checkState(0) == Qt::Checked);
        out << group;
    }
    return out;
}

void UserEditor::setTicks(const RightTicks &ticks)
{
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *top = m_tree->topLevelItem(g);
        // QList::value yields an empty list or false for positions missing from ticks, so a short
        // or empty RightTicks unticks the rest.
        for (int f = 0; f < top->childCount(); ++f)
            top->child(f)->setCheckState(0, ticks.value(g).value(f) ? Qt::Checked : Qt::Unchecked);
    }
}

void UserEditor::selectAllToggled(bool checked) { setTicks(Operators::allTicks(checked)); }

void UserEditor::start(qint64 id)
{
    m_id = id;
    Operators ops(m_ctx.db());
    // An id of 0 never reads the database; an unknown id also gives no stored operator, and the
    // dialog then opens empty.
    const std::optional<Operator> stored = id ? ops.findById(id) : std::nullopt;
    setObjectName(id ? QStringLiteral("TF_User_Modi") : QStringLiteral("TF_User_Add"));
    setWindowTitle(id ? QStringLiteral("修改操作员") : QStringLiteral("增加操作员"));
    // The department list is refilled on every start. An operator without a department is then
    // looked up under the code "-1", and when no item carries the looked-up code, findData gives
    // -1 and the combo shows no selection; adding starts on the first item.
    m_dept->clear();
    for (const ComboItem &item : ops.departmentItems())
        m_dept->addItem(item.text, item.code);
    // By code, so two departments of the same name cannot be confused.
    m_dept->setCurrentIndex(stored ? m_dept->findData(stored->department.isEmpty() ? QStringLiteral("-1")
                                                                                   : stored->department)
                                   : 0);
    m_name->setText(stored ? stored->name : QString());
    // Passwords are never shown back; both fields start empty in add and modify alike.
    m_pwd->clear();
    m_pwd1->clear();
    {
        // Blocked so unticking 全选 does not fire selectAllToggled; the ticks are set explicitly on
        // the next line.
        const QSignalBlocker block(m_all);
        m_all->setChecked(false);
    }
    setTicks(stored ? Operators::ticksOf(stored->rights) : Operators::allTicks(false));
    m_name->setFocus(Qt::OtherFocusReason);
}

bool UserEditor::run(qint64 id)
{
    bool started = false;
    MasterListWindow::guarded(this, [&] {
        start(id);
        started = true;
    });
    // If start does not complete, started stays false and the dialog is never shown, so run
    // returns false.
    return started && exec() == QDialog::Accepted;
}

void UserEditor::btnOkClick()
{
    OperatorInput input;
    input.name = m_name->text();
    input.password = m_pwd->text();
    input.confirmation = m_pwd1->text();
    input.department = m_dept->currentData().toString();
    input.rights = ticks();
    MasterListWindow::guarded(this, [&] {
        Operators ops(m_ctx.db(), m_ctx.session().operatorName);
        // Read before the write so the old name is still known after a rename.
        const std::optional<Operator> before = m_id ? ops.findById(m_id) : std::nullopt;
        const Outcome outcome = m_id ? ops.modify(m_id, input) : ops.add(input);
        // On refusal the message is shown and the dialog stays open with the input kept.
        if (!outcome) {
            messages::info(this, outcome.message);
            return;
        }
        // The logged-in operator renamed: the session follows, so the rights checks still find the row.
        SessionState &session = m_ctx.session();
        if (before && before->name == session.operatorName)
            session.operatorName = ops.findById(m_id)->name;
        accept();
    });
}

TF_User::TF_User(const AppContext &ctx, QWidget *parent)
    : MasterListWindow(ctx, QStringLiteral("TF_User"), QStringLiteral("人员管理"), Add | Modify | Delete, parent),
      m_editor(new UserEditor(ctx, this))
{
    grid()->setColumns({GridColumn(QStringLiteral("u_name"), QStringLiteral("操作员"), GridFormat::Text,
                                   FooterKind::Count),
                        GridColumn(QStringLiteral("k_mc"), QStringLiteral("部门")),
                        GridColumn::hiddenField(QStringLiteral("id")),
                        GridColumn::hiddenField(QStringLiteral("u_mr"))});
    grid()->view()->setColumnWidth(0, 200);
    grid()->view()->setColumnWidth(1, 260);
    resize(520, 420);
}

RowTable TF_User::listRows() { return Operators(db()).listTable(); }
Outcome TF_User::canDelete(qint64 id) { return Operators(db()).canDelete(id); }
// Only the delete passes the session operator name; listing and the canDelete check do not.
Outcome TF_User::remove(qint64 id) { return Operators(db(), context().session().operatorName).remove(id); }

namespace {
QV_REGISTER_FUNCTION("TF_User", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_User> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
