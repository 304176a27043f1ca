/*
 * Shows the kept pre-restore copies of account sets in a grid, and lets the user restore a set
 * from one or delete one. Each show resets the restored flag and calls reload. reload maps each
 * set's database name to its display name through accountsets::list and builds one row per
 * backup::keptCopies entry, keeping the database name and full path in hidden columns. The restore
 * and delete buttons, also reached by F5 and Del through KeyFilter, read those hidden values from
 * the current row. They ask for confirmation, call into backup, and reload so the list matches the
 * files on disk.
 */
#include "sets/TF_Ztgl_Kept.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "sets/AccountSets.h"
#include "sets/Backup.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Hidden grid fields: the copy's full path, which is also the grid's key field, and the database
// name of the set the copy belongs to.
const QString kFile = QStringLiteral("file");
const QString kDbName = QStringLiteral("zt_dbname");

} // namespace

TF_Ztgl_Kept::TF_Ztgl_Kept(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TF_Ztgl_Kept"));
    setWindowTitle(QStringLiteral("恢复前的帐套副本"));
    setModal(true);

    // Only the set-name column has a footer, and it counts the rows shown.
    m_grid->setColumns({GridColumn(QStringLiteral("zt_name"), QStringLiteral("帐套名称"), GridFormat::Text,
                                   FooterKind::Count, QStringLiteral("副本数：")),
                        GridColumn(QStringLiteral("name"), QStringLiteral("文件名")),
                        GridColumn(QStringLiteral("time"), QStringLiteral("保存时间")),
                        GridColumn(QStringLiteral("size"), QStringLiteral("大小")), GridColumn::hiddenField(kDbName),
                        GridColumn::hiddenField(kFile)});
    m_grid->setKeyField(kFile);
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Only the first three columns get fixed widths; the size column is left to the header.
    const int widths[] = {140, 250, 140};
    for (int i = 0; i < 3; ++i)
        m_grid->view()->setColumnWidth(i, widths[i]);

    auto *tools = new QHBoxLayout;
    // Each button gets an object name, which the KeyFilter::install call below uses to reach it.
    // autoDefault is off so Enter in the dialog does not press the first button.
    auto addButton = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        tools->addWidget(b);
        return b;
    };
    connect(addButton("btnRestore", "恢复(F5)"), &QPushButton::clicked, this, &TF_Ztgl_Kept::btnRestoreClick);
    connect(addButton("btn_Dele", "删除(Del)"), &QPushButton::clicked, this, &TF_Ztgl_Kept::btnDeleClick);
    QPushButton *exit = addButton("btnExit", "退出(Esc)");
    // Exit and Esc reject the dialog, so exec() reports Rejected even after a restore; restored()
    // carries that instead.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    tools->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addWidget(m_grid, 1);
    resize(680, 360);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnRestore")},
                              {Qt::Key_Delete, QStringLiteral("btn_Dele")},
                              {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

void TF_Ztgl_Kept::showEvent(QShowEvent *event)
{
    // Resetting the flag on every show makes restored() describe only the current opening of the
    // window.
    QDialog::showEvent(event);
    m_restored = false;
    reload();
}

void TF_Ztgl_Kept::reload()
{
    // Set display names keyed by database name; if listing the sets throws DbError, this stays as
    // filled so far.
    QHash<QString, QString> names;
    try {
        for (const accountsets::AccountSet &s : accountsets::list(m_ctx.dm()))
            names.insert(s.dbName, s.names.setName);
    } catch (const DbError &) {
        // The list still shows the files, named by their set's file.
    }
    QList<QVariantList> rows;
    // Sizes are formatted with Chinese locale conventions whatever the system locale is.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    // One row per kept copy; a copy whose dbName has no entry in names shows the dbName itself as
    // its set name. The hidden dbName and file come last, matching the key list given to setRows.
    for (const backup::KeptCopy &k : backup::keptCopies(m_ctx.dm().home()))
        rows << QVariantList{names.value(k.dbName, k.dbName), QFileInfo(k.file).fileName(),
                             k.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), locale.formattedDataSize(k.size),
                             k.dbName, k.file};
    m_grid->setRows({QStringLiteral("zt_name"), QStringLiteral("name"), QStringLiteral("time"), QStringLiteral("size"),
                     kDbName, kFile},
                    rows);
}

void TF_Ztgl_Kept::btnRestoreClick()
{
    // No current row, as in an empty grid, leaves nothing to act on.
    if (m_grid->currentRow() < 0)
        return;
    const QString file = m_grid->currentValue(kFile).toString();
    const QString dbName = m_grid->currentValue(kDbName).toString();
    // Refuses a set in use, compared by database name, whether it is the session's current set or
    // the data module's account database.
    if (dbName == m_ctx.session().curDbName || dbName == m_ctx.dm().accountDbName()) {
        messages::info(this, QStringLiteral("该帐套为当前正在使用帐套，请在软件“系统维护”窗口，\n\n"
                                            "打开“备份恢复数据”窗口进行恢复操作！"));
        return;
    }
    // The question names the set by the display name shown in the row, not its database name.
    if (!messages::ask(this, QStringLiteral("用所选的副本恢复帐套“%1”吗？\n\n该帐套现在的数据将另存为一个新的恢复前副本。")
                                 .arg(m_grid->currentValue(QStringLiteral("zt_name")).toString())))
        return;
    // The outcome message is shown whether the restore succeeded or failed.
    const backup::RestoreResult r = backup::restoreSet(m_ctx.dm(), dbName, file, m_ctx.session().operatorName);
    messages::info(this, r.outcome.message);
    // Once true it stays true for this showing, even if a later restore fails.
    m_restored = m_restored || r.outcome.ok;
    // The prompt says the replaced data becomes a new kept copy, so reloading picks that copy up
    // and drops nothing still on disk.
    reload();
}

void TF_Ztgl_Kept::btnDeleClick()
{
    if (m_grid->currentRow() < 0)
        return;
    const QString file = m_grid->currentValue(kFile).toString();
    // The question shows only the file name; the full path stays in the hidden key column.
    if (!messages::ask(this, QStringLiteral("删除恢复前的帐套副本 %1 吗？删除后无法找回。").arg(QFileInfo(file).fileName())))
        return;
    const Outcome o = backup::deleteKeptCopy(m_ctx.dm().home(), file);
    // Only a failure gets a message; on success the reload simply drops the row.
    if (!o.ok)
        messages::info(this, o.message);
    reload();
}

} // namespace qv::ui
