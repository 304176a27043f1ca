/*
 * Shows a modal dialog that renumbers the vouchers of the session's working month through
 * renumbering::renumberMonth and then shows the result. Each showing refreshes the month label and
 * clears the tick, so the tick must be set again before every run. The checkbox's toggled signal
 * enables or disables the OK button. The registered function keeps the window in a static
 * QPointer, hands it to keptWindow and runs it modally.
 */
#include "review/TF_Zlpzh.h"

#include "db/DbError.h"
#include "shell/FunctionRegistry.h"
#include "vouchers/Renumbering.h"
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

TF_Zlpzh::TF_Zlpzh(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_month(new QLabel(this)),
      m_confirm(new QCheckBox(QStringLiteral("将本月凭证进行重新编号"), this)),
      m_ok(new QPushButton(QStringLiteral("确定(F5)"), this))
{
    setObjectName(QStringLiteral("TF_Zlpzh"));
    setWindowTitle(QStringLiteral("整理凭证号"));
    setModal(true);
    m_month->setObjectName(QStringLiteral("kjrq"));
    m_confirm->setObjectName(QStringLiteral("chkHf"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);

    auto *month = new QHBoxLayout;
    month->addWidget(new QLabel(QStringLiteral("当前月份："), this));
    month->addWidget(m_month, 1);
    auto *note = new QLabel(QStringLiteral("整理后本月凭证的流水号按日期顺序从 1 起连续编排，"
                                           "各类凭证的会计号也分别从 1 起连续编排。"),
                            this);
    note->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(month);
    layout->addWidget(note);
    layout->addWidget(m_confirm);
    layout->addLayout(buttons);
    setFixedWidth(380);

    // The tick is the confirmation: unticking disables OK again, so the button works only while
    // the box is ticked.
    connect(m_confirm, &QCheckBox::toggled, m_ok, &QWidget::setEnabled);
    connect(m_ok, &QPushButton::clicked, this, &TF_Zlpzh::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, m_ok->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

void TF_Zlpzh::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_month->setText(m_ctx.session().workMonth());
    // toggled fires only on a change, so an already clear box emits nothing; the button is
    // therefore also disabled explicitly on the next line.
    m_confirm->setChecked(false);
    m_ok->setEnabled(false);
    m_confirm->setFocus(Qt::OtherFocusReason);
}

void TF_Zlpzh::btnOkClick()
{
    // btnOkClick is public and can be called without the button, so the tick is checked again
    // here.
    if (!m_confirm->isChecked())
        return;
    try {
        // The operator name goes with the month, and the outcome's message is shown whether it
        // succeeded or not; a DbError is shown as an error instead, and the dialog stays open
        // either way.
        const RenumberResult r = renumbering::renumberMonth(m_ctx.db(), m_ctx.session().workMonth(), m_ctx.session().operatorName);
        messages::info(this, r.outcome.message);
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
}

namespace {
QV_REGISTER_FUNCTION("TF_Zlpzh", [](const AppContext &ctx, QWidget *parent) {
    // The QPointer becomes null once the window is destroyed.
    static QPointer<TF_Zlpzh> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
