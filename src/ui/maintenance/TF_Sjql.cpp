/*
 * Runs the system cleanup window. The operator picks between keeping the basic records and
 * deleting everything. btnOK2Click then steps through an optional backup, a confirmation, the
 * cleanup call and, when the logged-in operator was removed, a fresh login. Engine errors from the
 * cleanup become a refused outcome, so a single error path shows them. The window is registered
 * under its name and reused between calls through a static guarded pointer.
 */
#include "maintenance/TF_Sjql.h"

#include "db/DbError.h"
#include "sets/Cleanup.h"
#include "shell/FunctionRegistry.h"
#include "shell/TF_Login.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv::ui {

TF_Sjql::TF_Sjql(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx),
      m_keep(new QRadioButton(QStringLiteral("保留基本信息(保留科目帐户、人员、部门信息)"))),
      m_everything(new QRadioButton(QStringLiteral("删除所有数据(admin密码为空)")))
{
    setObjectName(QStringLiteral("TF_Sjql"));
    setWindowTitle(QStringLiteral("软件数据清理(系统初始化)"));
    setModal(true);
    auto *group = new QGroupBox(QStringLiteral("操作方式选择"), this);
    group->setObjectName(QStringLiteral("RzGroupBox_Sjql2"));
    m_keep->setObjectName(QStringLiteral("rSele21"));
    m_everything->setObjectName(QStringLiteral("rSele23"));
    auto *inner = new QVBoxLayout(group);
    auto *notes = new QLabel(QStringLiteral("提示：\n1：系统初始化将删除所有数据；\n2：数据删除后将不可恢复；"), group);
    notes->setStyleSheet(QStringLiteral("color: #a00000;"));
    inner->addWidget(notes);
    inner->addSpacing(8);
    inner->addWidget(m_keep);
    inner->addWidget(m_everything);

    auto *ok = new QPushButton(QStringLiteral("确定(F5)"), this);
    ok->setObjectName(QStringLiteral("btnOK2"));
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit2"));
    // With autoDefault off, Enter does not press either button; OK is reached by click or F5.
    for (QPushButton *b : {ok, exit})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TF_Sjql::btnOK2Click);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The key map finds the buttons by the object names set above, so a name and its key entry
    // must change together.
    KeyFilter::install(this, {{Qt::Key_F5, ok->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

void TF_Sjql::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is kept between uses, so each showing resets the choice to keeping the basics
    // rather than reopening on the last selection.
    m_keep->setChecked(true);
}

void TF_Sjql::btnOK2Click()
{
    // Answering no here skips the backup and goes straight to the delete question.
    if (messages::ask(this, QStringLiteral("系统初始化之前建议先备份数据库，现在是否备份数据库？"))) {
        const cleanup::BackupFirst made = cleanup::backupFirst(m_ctx);
        // A failed backup is told; the next question still lets the operator stop.
        messages::info(this, made.outcome.ok ? made.outcome.message + QStringLiteral("\n\n备份文件：")
                                                   + QDir::toNativeSeparators(made.file)
                                             : made.outcome.message);
    }
    // Declining the delete closes the window as accepted without touching any data.
    if (!messages::ask(this, QStringLiteral("是否要删除所有营业数据？"))) {
        accept();
        return;
    }
    const cleanup::Choice choice = m_everything->isChecked() ? cleanup::Choice::Everything : cleanup::Choice::KeepBasics;
    cleanup::CleanupResult result;
    // A DbError is folded into a refused outcome, so the check below handles engine errors and
    // refusals alike.
    try {
        result = cleanup::run(m_ctx, choice);
    } catch (const DbError &e) {
        result.outcome = Outcome::refuse(e.message());
    }
    if (!result.outcome.ok) {
        messages::error(this, result.outcome.message);
        // On failure the window stays open, so the operator can try again or leave with Esc.
        return;
    }
    messages::info(this, result.outcome.message);
    // Accepting hides this window before the follow-up message and the login run.
    accept();
    if (result.operatorGone) {
        messages::info(this, QStringLiteral("操作员“%1”已随所有数据一起删除，系统中只保留了 admin（密码为空）。\n\n"
                                            "请重新登录。")
                                 .arg(m_ctx.session().operatorName));
        // The login is parented to this window's parent because this window is already hidden.
        TF_Login login(m_ctx, parentWidget());
        login.run(TF_Login::Purpose::ChangeOperator);
    }
}

namespace {
QV_REGISTER_FUNCTION("TF_Sjql", [](const AppContext &ctx, QWidget *parent) {
    // The static QPointer outlives each call, so one window is reused while it exists, and the
    // pointer becomes null if that window is destroyed.
    static QPointer<TF_Sjql> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
