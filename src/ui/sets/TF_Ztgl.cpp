/*
 * Lists the account sets in a grid and runs add, modify, delete, backup and restore on them. Each
 * action reads the selected set's file from the hidden zt_dbname column, calls accountsets or a
 * linked entry, and reloads the grid after a change, with guarded turning any DbError into an
 * error message. A single TF_Ztgl_Add editor is made with the window and reused for both add and
 * modify, through startNew or startModify. The window of kept copies is made on first use. Each
 * showing enables the backup and restore entries according to what linked::entries() supplies.
 */
#include "sets/TF_Ztgl.h"

#include "db/DbError.h"
#include "sets/AccountSets.h"
#include "sets/TF_Ztgl_Add.h"
#include "sets/TF_Ztgl_Kept.h"
#include "shell/FunctionRegistry.h"
#include "shell/LinkedWindows.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Hidden key column: a set is identified by this database name, the value every action passes on.
const QString kDbName = QStringLiteral("zt_dbname");

// Ends the action with an error message when it throws DbError; other exceptions are not caught
// here.
void guarded(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(parent, e.message());
    }
}

} // namespace

TF_Ztgl::TF_Ztgl(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_grid(new DataGrid(this)), m_editor(new TF_Ztgl_Add(ctx, this))
{
    setObjectName(QStringLiteral("TF_Ztgl"));
    setWindowTitle(QStringLiteral("帐套管理"));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);

    m_grid->setColumns(
        {GridColumn(QStringLiteral("zt_sn"), QStringLiteral("系统编号"), GridFormat::Text, FooterKind::Label,
                    QStringLiteral("帐套数：")),
         GridColumn(QStringLiteral("zt_name"), QStringLiteral("帐套名称"), GridFormat::Text, FooterKind::CountValue),
         GridColumn(QStringLiteral("dw_name"), QStringLiteral("单位名称")),
         GridColumn(QStringLiteral("dw_jc"), QStringLiteral("单位简称")),
         GridColumn(QStringLiteral("zt_cwfzr"), QStringLiteral("财务负责人")),
         GridColumn(QStringLiteral("zt_qyrq"), QStringLiteral("启用日期"), GridFormat::Date),
         GridColumn::hiddenField(kDbName)});
    // The key field lets the grid find a row by set file, as selectWhere does after an add.
    m_grid->setKeyField(kDbName);
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Widths for the first five columns only; the date column is not sized here.
    const int widths[] = {80, 150, 170, 110, 90};
    for (int i = 0; i < 5; ++i)
        m_grid->view()->setColumnWidth(i, widths[i]);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    // Creates, names and places one toolbar button; the object name is what KeyFilter uses to
    // reach it.
    auto addButton = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(84);
        tools->addWidget(b);
        return b;
    };
    connect(addButton("btn_Add", "增加"), &QPushButton::clicked, this, &TF_Ztgl::btnAddClick);
    connect(addButton("btn_Modi", "修改"), &QPushButton::clicked, this, &TF_Ztgl::btnModiClick);
    // This button opens a drop-down menu and has no click handler of its own.
    QPushButton *backupRestore = addButton("btn_BackRestore", "备份恢复");
    auto *menu = new QMenu(backupRestore);
    m_backup = menu->addAction(QStringLiteral("备份帐套数据到文件(&Y)"), this, &TF_Ztgl::backupClick);
    m_backup->setObjectName(QStringLiteral("mnuBackup"));
    m_restore = menu->addAction(QStringLiteral("从帐套备份文件恢复数据(&Z)"), this, &TF_Ztgl::restoreClick);
    m_restore->setObjectName(QStringLiteral("mnuRestore"));
    QAction *kept = menu->addAction(QStringLiteral("恢复前的帐套副本(&K)"), this, &TF_Ztgl::keptClick);
    kept->setObjectName(QStringLiteral("mnuKept"));
    backupRestore->setMenu(menu);
    connect(addButton("btn_Dele", "删除"), &QPushButton::clicked, this, &TF_Ztgl::btnDeleClick);
    QPushButton *exit = addButton("btn_Exit", "退出");
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    tools->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addWidget(m_grid, 1);
    setFixedSize(720, 420);

    // Activating a row opens it for modification, the same as 修改.
    connect(m_grid, &DataGrid::rowActivated, this, &TF_Ztgl::btnModiClick);
    KeyFilter::install(this, {{Qt::Key_Escape, exit->objectName()}});
}

void TF_Ztgl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The backup developer's windows may be left out of a build: their entries stay disabled then.
    m_backup->setEnabled(bool(linked::entries().backupSet));
    m_restore->setEnabled(bool(linked::entries().restoreSet));
    // Centres the dialog on its screen on every showing.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    reload();
    m_grid->view()->setFocus(Qt::OtherFocusReason);
}

void TF_Ztgl::reload()
{
    // The row values follow the same order as the column names given to setRows; a DbError leaves
    // the grid as it was.
    guarded(this, [this] {
        QList<QVariantList> rows;
        for (const accountsets::AccountSet &s : accountsets::list(m_ctx.dm()))
            rows << QVariantList{s.sn,        s.names.setName, s.names.unitName, s.names.unitShort, s.names.manager,
                                 s.startDate, s.dbName};
        m_grid->setRows({QStringLiteral("zt_sn"), QStringLiteral("zt_name"), QStringLiteral("dw_name"),
                         QStringLiteral("dw_jc"), QStringLiteral("zt_cwfzr"), QStringLiteral("zt_qyrq"), kDbName},
                        rows);
    });
}

QString TF_Ztgl::currentDbName() const
{
    // With no current row this is empty, and each action treats that as nothing to do.
    return m_grid->currentRow() < 0 ? QString() : m_grid->currentValue(kDbName).toString();
}

void TF_Ztgl::btnAddClick()
{
    m_editor->startNew();
    if (m_editor->exec() == QDialog::Accepted) {
        reload();
        // Selects the new set by the file name the editor records only on a successful create.
        m_grid->selectWhere(kDbName, m_editor->createdDbName());
    }
}

void TF_Ztgl::btnModiClick()
{
    const QString dbName = currentDbName();
    if (dbName.isEmpty())
        return;
    guarded(this, [&] {
        accountsets::AccountSet set;
        // When the set is no longer found, nothing opens and no message is shown.
        if (!accountsets::find(m_ctx.dm(), dbName, &set))
            return;
        m_editor->startModify(set);
        if (m_editor->exec() != QDialog::Accepted)
            return;
        reload();
        // The open set is known by its name at the next change of operator.
        if (dbName == m_ctx.session().curDbName && accountsets::find(m_ctx.dm(), dbName, &set))
            m_ctx.session().curZtName = set.names.setName;
    });
}

void TF_Ztgl::btnDeleClick()
{
    const QString dbName = currentDbName();
    if (dbName.isEmpty())
        return;
    guarded(this, [&] {
        // Removability is checked first, with the session passed in, and a refusal is shown
        // without asking anything.
        const Outcome allowed = accountsets::checkRemovable(m_ctx.dm(), m_ctx.session(), dbName);
        if (!allowed.ok) {
            messages::info(this, allowed.message);
            return;
        }
        if (!messages::ask(this, QStringLiteral("删除帐套后，该帐套所包含的数据也将一起被删除，\n\n"
                                                "并且无法恢复。确定要删除所选的帐套信息吗？")))
            return;
        // The grid reloads whether or not removal succeeded, so it shows what is stored.
        const Outcome removed = accountsets::remove(m_ctx.dm(), m_ctx.session(), dbName);
        if (!removed.ok)
            messages::info(this, removed.message);
        reload();
    });
}

void TF_Ztgl::backupClick()
{
    const QString dbName = currentDbName();
    // An empty function means the backup window is absent, and the click then does nothing.
    const auto &open = linked::entries().backupSet;
    if (dbName.isEmpty() || !open)
        return;
    guarded(this, [&] { open(m_ctx, dbName, this); });
}

void TF_Ztgl::restoreClick()
{
    const QString dbName = currentDbName();
    const auto &open = linked::entries().restoreSet;
    if (dbName.isEmpty() || !open)
        return;
    // The set in use is refused here, and the message points to the system maintenance window
    // instead.
    if (dbName == m_ctx.session().curDbName) {
        messages::info(this, QStringLiteral("该帐套为当前正在使用帐套，请在软件“系统维护”窗口，\n\n"
                                            "打开“备份恢复数据”窗口进行恢复操作！"));
        return;
    }
    guarded(this, [&] {
        // The grid reloads only when the restore entry returns true.
        if (open(m_ctx, dbName, this))
            reload();
    });
}

void TF_Ztgl::keptClick()
{
    // Made on first use as a child of this window and kept; restored() decides whether the grid
    // reloads afterwards.
    if (!m_kept)
        m_kept = new TF_Ztgl_Kept(m_ctx, this);
    m_kept->exec();
    if (m_kept->restored())
        reload();
}

namespace {
QV_REGISTER_FUNCTION("TF_Ztgl", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Ztgl> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
