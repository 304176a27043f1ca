/*
 * One dialog class serves four copy jobs picked by Kind: backing up or restoring the open set, and
 * backing up or restoring the set named by dbName. textsOf gives each kind its object name and
 * captions. showEvent resets the path, the progress bar and the restored flag, and fills the set
 * and unit names. btnOKClick checks the path, disables the buttons, runs the matching backup
 * function with a progress callback and reports the outcome. keptCopyWindow keeps one window per
 * registration, replacing it when the context changes. The restoreSet link returns whether that
 * showing restored the set.
 */
#include "maintenance/SetCopyWindow.h"

#include "db/DbError.h"
#include "sets/Backup.h"
#include "shell/FunctionRegistry.h"
#include "shell/LinkedWindows.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

struct KindTexts {
    const char *objectName;
    const char *title;
    const char *pathCaption;
    const char *progressCaption;
};

// SetRestore breaks out of the switch; the return after it serves that kind and any value outside
// the enum.
KindTexts textsOf(SetCopyWindow::Kind kind)
{
    switch (kind) {
    case SetCopyWindow::Kind::Backup:
        return {"TF_Backup", "数据备份", "备份位置：", "备份进度："};
    case SetCopyWindow::Kind::Restore:
        return {"TF_Restore", "数据恢复", "文件位置：", "恢复进度："};
    case SetCopyWindow::Kind::SetBackup:
        return {"TF_Ztgl_BackUp", "帐套数据备份到文件", "备份位置：", "备份进度："};
    case SetCopyWindow::Kind::SetRestore:
        break;
    }
    return {"TF_Ztgl_Restore", "从备份文件恢复帐套数据", "文件位置：", "恢复进度："};
}

} // namespace

SetCopyWindow::SetCopyWindow(const AppContext &ctx, Kind kind, const QString &dbName, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind), m_dbName(dbName), m_name(new QLabel(this)),
      m_unit(new QLabel(this)), m_path(new QLineEdit(this)), m_progress(new QProgressBar(this)),
      m_ok(new QPushButton(QStringLiteral("确定(F5)"), this)), m_exit(new QPushButton(QStringLiteral("退出(Esc)"), this)),
      m_browse(new QPushButton(QStringLiteral("…"), this))
{
    const KindTexts texts = textsOf(kind);
    setObjectName(QString::fromUtf8(texts.objectName));
    setWindowTitle(QString::fromUtf8(texts.title));
    setModal(true);
    m_name->setObjectName(QStringLiteral("ztname"));
    m_unit->setObjectName(QStringLiteral("dwname"));
    m_path->setObjectName(QStringLiteral("tPath"));
    // The path is read-only, so it can only be filled through the browse button.
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(300);
    m_browse->setObjectName(QStringLiteral("btnBack"));
    // Restore kinds pick a file and backup kinds a folder; isRestore() decides the same way in
    // btnBackClick and btnOKClick.
    m_browse->setToolTip(isRestore() ? QStringLiteral("选择备份文件") : QStringLiteral("选择备份目录"));
    m_browse->setFixedWidth(32);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // The range 0 to 100 matches the scaling done in showProgress.
    m_progress->setRange(0, 100);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_exit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {m_ok, m_exit, m_browse})
        b->setAutoDefault(false);

    auto *info = new QGroupBox(QStringLiteral("帐套信息"), this);
    auto *infoGrid = new QGridLayout(info);
    infoGrid->addWidget(new QLabel(QStringLiteral("帐套名称："), info), 0, 0);
    infoGrid->addWidget(m_name, 0, 1);
    infoGrid->addWidget(new QLabel(QStringLiteral("单位名称："), info), 1, 0);
    infoGrid->addWidget(m_unit, 1, 1);
    infoGrid->setColumnStretch(1, 1);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8(texts.pathCaption), this), 0, 0);
    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(2);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    grid->addLayout(pathRow, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(texts.progressCaption), this), 1, 0);
    grid->addWidget(m_progress, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(info);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, &SetCopyWindow::btnBackClick);
    connect(m_ok, &QPushButton::clicked, this, &SetCopyWindow::btnOKClick);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, m_ok->objectName()}, {Qt::Key_Escape, m_exit->objectName()}});
}

void SetCopyWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing starts with an empty path and a zero bar, and m_restored is reset so the
    // result reflects only this showing.
    m_path->clear();
    m_progress->setValue(0);
    m_restored = false;
    // The open-set kinds take both names from the session; the named-set kinds read them for
    // dbName.
    if (m_kind == Kind::Backup || m_kind == Kind::Restore) {
        m_name->setText(m_ctx.session().setName);
        m_unit->setText(m_ctx.session().unitName);
        return;
    }
    try {
        const backup::SetNames names = backup::setNames(m_ctx.dm(), m_dbName);
        m_name->setText(names.name);
        m_unit->setText(names.unit);
    } catch (const DbError &e) {
        // After a database error the labels keep whatever they showed before.
        messages::error(this, e.message());
    }
}

void SetCopyWindow::btnBackClick()
{
    // The file dialog starts in the default backup folder; the folder dialog falls back to the
    // user's home when that folder does not exist.
    const QString start = backup::defaultBackupFolder(m_ctx.dm().home());
    QString chosen;
    if (isRestore())
        chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择备份文件"), start,
                                              QStringLiteral("备份文件 (*.DAT *.dat);;所有文件 (*)"));
    else
        chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("选择备份目录"),
                                                   QDir(start).exists() ? start : QDir::homePath());
    // Cancelling returns an empty string, which leaves the previous path in place.
    if (!chosen.isEmpty())
        m_path->setText(QDir::toNativeSeparators(chosen));
}

void SetCopyWindow::showProgress(double fraction)
{
    // The fraction is scaled and clamped: 0.456 gives 45, and values below 0 or above 1 become 0
    // or 100. Processing events lets the bar repaint while user input stays excluded.
    m_progress->setValue(qBound(0, int(fraction * 100.0), 100));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SetCopyWindow::btnOKClick()
{
    const QString path = m_path->text().trimmed();
    if (path.isEmpty()) {
        messages::info(this, isRestore() ? QStringLiteral("恢复路径必须填写！") : QStringLiteral("备份路径必须填写！"));
        return;
    }
    const auto progress = [this](double f) { showProgress(f); };
    m_progress->setValue(0);
    // The buttons are disabled while the job runs so it cannot be started twice or the dialog
    // closed partway.
    for (QPushButton *b : {m_ok, m_exit, m_browse})
        b->setEnabled(false);
    Outcome outcome;
    QString detail;
    try {
        switch (m_kind) {
        case Kind::Backup:
        case Kind::SetBackup: {
            const backup::BackupResult r =
                m_kind == Kind::Backup
                    ? backup::backupOpenSet(m_ctx, path, progress)
                    : backup::backupSet(m_ctx.dm(), m_dbName, path, m_ctx.session().operatorName, progress);
            outcome = r.outcome;
            // The file name is added to the message only after a successful backup.
            if (r.outcome.ok)
                detail = QStringLiteral("备份文件：") + QDir::toNativeSeparators(r.file);
            break;
        }
        case Kind::Restore:
        case Kind::SetRestore: {
            const backup::RestoreResult r = m_kind == Kind::Restore
                                                ? backup::restoreOpenSet(m_ctx, path, progress)
                                                : backup::restoreSet(m_ctx.dm(), m_dbName, path, m_ctx.session().operatorName, progress);
            outcome = r.outcome;
            // When the restore kept the set it replaced, the user is told where it was saved.
            if (r.outcome.ok && !r.keptFile.isEmpty())
                detail = QStringLiteral("恢复前的帐套已另存为：") + QDir::toNativeSeparators(r.keptFile);
            // m_restored changes only for the restore kinds and is true only on success.
            m_restored = r.outcome.ok;
            break;
        }
        }
    } catch (const DbError &e) {
        // A database error becomes a refusal, so it shares the failure path below that zeroes the
        // bar and shows the message; the buttons are enabled again on both paths.
        outcome = Outcome::refuse(e.message());
    }
    for (QPushButton *b : {m_ok, m_exit, m_browse})
        b->setEnabled(true);
    if (!outcome.ok) {
        m_progress->setValue(0);
        messages::error(this, outcome.message);
        return;
    }
    m_progress->setValue(100);
    // The outcome message, a blank line, then the detail when there is one.
    messages::info(this, detail.isEmpty() ? outcome.message : outcome.message + QStringLiteral("\n\n") + detail);
    accept();
}

namespace {

SetCopyWindow *keptCopyWindow(QPointer<SetCopyWindow> &slot, const AppContext &ctx, SetCopyWindow::Kind kind,
                              const QString &dbName, QWidget *parent)
{
    // A window built for another context is deleted; the QPointer then reads null, so a new one is
    // created below.
    if (slot && !(slot->context() == ctx))
        delete slot.data();
    if (!slot)
        slot = new SetCopyWindow(ctx, kind, dbName, parent);
    else if (slot->parentWidget() != parent)
        slot->setParent(parent, slot->windowFlags());
    // The kept window is reused across calls, so the set name is updated every time.
    slot->setDbName(dbName);
    return slot.data();
}

QV_REGISTER_FUNCTION("TF_Backup", [](const AppContext &ctx, QWidget *parent) {
    // Each registration has its own kept window, so the four kinds never share an instance.
    static QPointer<SetCopyWindow> window;
    keptCopyWindow(window, ctx, SetCopyWindow::Kind::Backup, QString(), parent)->exec();
    return functions::FunctionResult();
});

QV_REGISTER_FUNCTION("TF_Restore", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<SetCopyWindow> window;
    keptCopyWindow(window, ctx, SetCopyWindow::Kind::Restore, QString(), parent)->exec();
    return functions::FunctionResult();
});

QV_LINK_WINDOW(backupSet, [](const AppContext &ctx, const QString &dbName, QWidget *parent) {
    static QPointer<SetCopyWindow> window;
    keptCopyWindow(window, ctx, SetCopyWindow::Kind::SetBackup, dbName, parent)->exec();
});

QV_LINK_WINDOW(restoreSet, [](const AppContext &ctx, const QString &dbName, QWidget *parent) {
    static QPointer<SetCopyWindow> window;
    SetCopyWindow *w = keptCopyWindow(window, ctx, SetCopyWindow::Kind::SetRestore, dbName, parent);
    w->exec();
    // Returns w->restored() once the modal dialog has closed.
    return w->restored();
});

} // namespace

} // namespace qv::ui
