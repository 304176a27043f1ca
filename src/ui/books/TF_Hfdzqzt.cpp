/*
 * The dialog takes the working month back to its state before posting. Its only action stays
 * disabled until the check box is ticked, and every showing clears the box again. Confirming
 * builds a BooksPeriod from the session, calls closing::undoPosting, and shows the resulting
 * message; a DbError is shown as an error. The dialog stays open afterwards.
 */
#include "books/TF_Hfdzqzt.h"

#include "books/Closing.h"
#include "db/DbError.h"
#include "shell/FunctionRegistry.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

TF_Hfdzqzt::TF_Hfdzqzt(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_month(new QLabel(this)),
      m_check(new QCheckBox(QStringLiteral("将本月凭证恢复登帐前状态"), this)),
      m_ok(new QPushButton(QStringLiteral("确定(F5)"), this))
{
    setObjectName(QStringLiteral("TF_Hfdzqzt"));
    setWindowTitle(QStringLiteral("恢复登帐前状态"));
    setModal(true);
    m_month->setObjectName(QStringLiteral("kjrq"));
    m_month->setStyleSheet(QStringLiteral("color: #0000a0;"));
    m_check->setObjectName(QStringLiteral("chkHf"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    // Neither button is auto-default, so Enter does not trigger an action; F5 and Esc are bound
    // below.
    exit->setAutoDefault(false);

    auto *monthRow = new QHBoxLayout;
    monthRow->addWidget(new QLabel(QStringLiteral("当前月份："), this));
    monthRow->addWidget(m_month);
    monthRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(monthRow);
    layout->addWidget(m_check);
    layout->addLayout(buttons);
    setFixedWidth(340);

    // Ticking the box enables confirmation, and unticking disables it again.
    connect(m_check, &QCheckBox::toggled, m_ok, &QWidget::setEnabled);
    connect(m_ok, &QPushButton::clicked, this, &TF_Hfdzqzt::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, m_ok->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

void TF_Hfdzqzt::showEvent(QShowEvent *event)
{
    // Each showing reloads the month and locks confirmation, since the same dialog object can be
    // shown again.
    QDialog::showEvent(event);
    m_month->setText(m_ctx.session().workMonth());
    m_check->setChecked(false);
    m_ok->setEnabled(false);
}

void TF_Hfdzqzt::btnOkClick()
{
    // The handler is public, so it checks the box itself instead of relying on the button being
    // disabled.
    if (!m_check->isChecked())
        return;
    const SessionState &s = m_ctx.session();
    try {
        // The period is taken from the session at the moment of the click.
        const Outcome o =
            closing::undoPosting(m_ctx.db(), BooksPeriod{s.workDate, s.workYear, s.codeLevels(), s.operatorName});
        messages::info(this, o.message);
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
}

namespace {
// The static pointer ties one dialog object to this function, which runs it modally on each call.
QV_REGISTER_FUNCTION("TF_Hfdzqzt", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Hfdzqzt> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
