/*
 * Implements the frame shared by the master-data list windows. The constructor builds the tool
 * buttons from a table filtered by the buttons bitmask, binds their keys, and routes row
 * activation to pick or modify. Each show reloads the rows through the subclass's listRows().
 * Button handlers check for a current row before calling a virtual hook (runAdd, runModify,
 * canDelete and remove, preparePrint, pick), and reload after a successful write. Database errors
 * raised inside guarded blocks are shown in an error box instead of propagating.
 */
#include "masterdata/MasterListWindow.h"

#include "db/DbError.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QTableView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

MasterListWindow::MasterListWindow(const AppContext &ctx, const QString &objectName, const QString &title, int buttons,
                                   QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_grid(new DataGrid(this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    // Rows are keyed on the "id" column, which is also the column currentId() reads.
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);

    // Each entry ties a flag bit to its object name, caption, shortcut and handler. Buttons appear
    // in table order, and a key of 0 means no shortcut.
    struct ButtonDef {
        int flag;
        const char *name;
        const char *caption;
        int key;
        void (MasterListWindow::*slot)();
    };
    const ButtonDef defs[] = {
        {Add, "btn_Add", "增加(F3)", Qt::Key_F3, &MasterListWindow::btnAddClick},
        {Modify, "btn_Modi", "修改(F4)", Qt::Key_F4, &MasterListWindow::btnModiClick},
        {Delete, "btn_Dele", "删除(Del)", Qt::Key_Delete, &MasterListWindow::btnDeleClick},
        {Export, "btn_Export", "导出", 0, &MasterListWindow::btnExportClick},
        {Print, "btn_Prin", "打印", 0, &MasterListWindow::btnPrinClick},
        {Pick, "btn_Ok", "确定(F5)", Qt::Key_F5, &MasterListWindow::btnOkClick},
    };
    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    QList<KeyBinding> keys;
    auto addButton = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // An auto-default button in a QDialog can become the default and be clicked by Enter, so
        // this is turned off to stop Enter from firing a tool button.
        b->setAutoDefault(false);
        b->setMinimumWidth(84);
        tools->addWidget(b);
        return b;
    };
    // Only entries whose bit is set are built. For example, buttons = Add|Modify|Delete (0x7)
    // yields btn_Add, btn_Modi and btn_Dele, followed by the exit button.
    for (const ButtonDef &s : defs) {
        if (!(buttons & s.flag))
            continue;
        QPushButton *b = addButton(QString::fromLatin1(s.name), QString::fromUtf8(s.caption));
        connect(b, &QPushButton::clicked, this, s.slot);
        if (s.key)
            keys << KeyBinding{s.key, b->objectName()};
    }
    // The exit button is added whatever the flags, and Esc is bound to it.
    QPushButton *exit = addButton(QStringLiteral("btn_Exit"), QStringLiteral("退出(Esc)"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    keys << KeyBinding{Qt::Key_Escape, exit->objectName()};
    tools->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addWidget(m_grid, 1);
    resize(640, 460);

    // In a picker, activating a row chooses it; otherwise it opens the modify dialog.
    connect(m_grid, &DataGrid::rowActivated, this,
            (buttons & Pick) ? &MasterListWindow::btnOkClick : &MasterListWindow::btnModiClick);
    KeyFilter::install(this, keys);
}

// Only DbError is caught; any other exception still leaves the action.
void MasterListWindow::guarded(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(parent, e.message());
    }
}

// Reloading on every show means a reopened window shows fresh data. Focusing the grid makes the
// arrow keys act on it at once.
void MasterListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reload();
    m_grid->view()->setFocus(Qt::OtherFocusReason);
}

void MasterListWindow::reload()
{
    guarded(this, [this] {
        m_grid->setRows(listRows());
    });
}

// toLongLong() gives 0 when the current row has no id value.
qint64 MasterListWindow::currentId() const { return m_grid->currentValue(QStringLiteral("id")).toLongLong(); }

void MasterListWindow::btnAddClick()
{
    if (runAdd())
        reload();
}

void MasterListWindow::btnModiClick()
{
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    if (runModify(currentId()))
        reload();
}

void MasterListWindow::btnDeleClick()
{
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    const qint64 id = currentId();
    // canDelete runs before the question, so a refused row never prompts. The list is reloaded
    // even when remove() fails, so the grid matches the stored rows.
    guarded(this, [&] {
        const Outcome allowed = canDelete(id);
        if (!allowed) {
            messages::info(this, allowed.message);
            return;
        }
        if (!messages::ask(this, deleteQuestion()))
            return;
        const Outcome removed = remove(id);
        if (!removed)
            messages::info(this, removed.message);
        reload();
    });
}

void MasterListWindow::btnExportClick()
{
    // With no rows there is nothing to export, so no dialog opens.
    if (m_grid->rowCount() == 0)
        return;
    exportGridWithDialog(this, *m_grid, m_exportName);
}

void MasterListWindow::btnPrinClick()
{
    if (m_printNeedsRows && m_grid->rowCount() == 0)
        return;
    guarded(this, [this] {
        report::Report report;
        const Outcome prepared = preparePrint(report);
        if (!prepared) {
            // A template that cannot be read is a failure; any other refusal is a rule's answer.
            if (report.hasTemplate())
                messages::info(this, prepared.message);
            else
                messages::error(this, prepared.message);
            return;
        }
        showReport(this, report);
    });
}

void MasterListWindow::btnOkClick()
{
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    // pick() runs only when a current row exists.
    pick();
}

} // namespace qv::ui
