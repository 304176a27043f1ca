/*
 * The month-end dialog shows the account set, working month and operator. It wires four action
 * buttons, two of which are enabled only while their check boxes are ticked. Each showing reloads
 * the labels from the session and locks the two gated actions again. Each action builds a
 * BooksPeriod from the current session and hands the work and the checks to the closing or
 * year-end core. The core's Outcome message goes to an information box, and a DbError goes to an
 * error box. Generating a new year can divert into the income-transfer dialog first.
 */
#include "books/TF_Byjz.h"

#include "books/Openings.h"
#include "books/TF_Jzsy.h"
#include "books/YearEnd.h"
#include "db/DbError.h"
#include "shell/FunctionRegistry.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Buttons are not auto-default, so Enter does not press whichever button has focus; the function
// keys bound below work instead.
QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(140);
    return b;
}

// Value labels are blue to set the session data apart from their captions.
QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: #0000a0;"));
    return l;
}

} // namespace

TF_Byjz::TF_Byjz(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_setName(valueLabel(this, QStringLiteral("lZt"))),
      m_month(valueLabel(this, QStringLiteral("lMonth"))), m_user(valueLabel(this, QStringLiteral("lUser"))),
      m_msg(new QLabel(this)), m_close(button(this, QStringLiteral("btnJz"), QStringLiteral("结帐(F5)"))),
      m_reopen(button(this, QStringLiteral("btnFjz"), QStringLiteral("反结帐(F6)"))),
      m_newYear(button(this, QStringLiteral("btnNewYear"), QStringLiteral("生成新年度帐套(F4)"))),
      m_transfer(button(this, QStringLiteral("btnJzsy"), QStringLiteral("结转本年收支(F7)"))),
      m_chkReopen(new QCheckBox(QStringLiteral("反结帐"), this)),
      m_chkNewYear(new QCheckBox(QStringLiteral("生成新年度帐套"), this))
{
    setObjectName(QStringLiteral("TF_Byjz"));
    setWindowTitle(QStringLiteral("本月结帐"));
    setModal(true);
    m_msg->setObjectName(QStringLiteral("lMsg"));
    m_msg->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_msg->setMinimumHeight(24);
    m_chkReopen->setObjectName(QStringLiteral("chkFjz"));
    m_chkNewYear->setObjectName(QStringLiteral("chkNewZt"));
    // The exit button is kept only locally; the key filter reaches it through its object name.
    QPushButton *exit = button(this, QStringLiteral("btnExit"), QStringLiteral("退出(Esc)"));

    auto *info = new QGroupBox(this);
    auto *grid = new QGridLayout(info);
    grid->addWidget(new QLabel(QStringLiteral("当前帐套："), info), 0, 0, Qt::AlignRight);
    grid->addWidget(m_setName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前月份："), info), 1, 0, Qt::AlignRight);
    grid->addWidget(m_month, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前操作员："), info), 2, 0, Qt::AlignRight);
    grid->addWidget(m_user, 2, 1);
    grid->setColumnStretch(1, 1);

    auto *notice = new QLabel(QStringLiteral("注意：在结帐之前，您需要审核本月已发生的凭证。"), this);
    notice->setWordWrap(true);

    auto *checks = new QHBoxLayout;
    checks->addWidget(m_chkReopen);
    checks->addWidget(m_chkNewYear);
    checks->addStretch();

    auto *buttons = new QGridLayout;
    buttons->addWidget(m_close, 0, 0);
    buttons->addWidget(m_reopen, 0, 1);
    buttons->addWidget(m_transfer, 1, 0);
    buttons->addWidget(m_newYear, 1, 1);
    buttons->addWidget(exit, 2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(info);
    layout->addWidget(notice);
    layout->addWidget(m_msg);
    layout->addLayout(checks);
    layout->addLayout(buttons);
    setFixedWidth(420);

    connect(m_close, &QPushButton::clicked, this, &TF_Byjz::btnJzClick);
    connect(m_reopen, &QPushButton::clicked, this, &TF_Byjz::btnFjzClick);
    connect(m_newYear, &QPushButton::clicked, this, &TF_Byjz::btnNewYearClick);
    connect(m_transfer, &QPushButton::clicked, this, &TF_Byjz::btnJzsyClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The enabled state follows the check boxes. The click handlers still test the box, because
    // they are public and can be called directly.
    connect(m_chkReopen, &QCheckBox::toggled, m_reopen, &QWidget::setEnabled);
    connect(m_chkNewYear, &QCheckBox::toggled, m_newYear, &QWidget::setEnabled);
    // Keys are bound to buttons by object name, so renaming a button needs the same name here.
    KeyFilter::install(this, {{Qt::Key_F5, m_close->objectName()},
                              {Qt::Key_F6, m_reopen->objectName()},
                              {Qt::Key_F4, m_newYear->objectName()},
                              {Qt::Key_F7, m_transfer->objectName()},
                              {Qt::Key_Escape, exit->objectName()}});
}

QString TF_Byjz::progressText() const { return m_msg->text(); }

void TF_Byjz::showEvent(QShowEvent *event)
{
    // The dialog object can be shown again. Resetting here makes each opening start with a clear
    // message and with reopen and new-year locked.
    QDialog::showEvent(event);
    const SessionState &s = m_ctx.session();
    m_setName->setText(s.setName);
    m_month->setText(s.workMonth());
    m_user->setText(s.operatorName);
    m_msg->clear();
    m_chkReopen->setChecked(false);
    m_chkNewYear->setChecked(false);
    m_reopen->setEnabled(false);
    m_newYear->setEnabled(false);
}

BooksPeriod TF_Byjz::period() const
{
    const SessionState &s = m_ctx.session();
    // Built fresh on every call, so a changed working date or year in the session is picked up by
    // the next action.
    return BooksPeriod{s.workDate, s.workYear, s.codeLevels(), s.operatorName};
}

void TF_Byjz::showProgress(const QString &text)
{
    m_msg->setText(text);
    // The core runs inside the button handler. repaint() paints the text at once instead of
    // waiting for the event loop, which only runs again after the core returns.
    m_msg->repaint();
}

void TF_Byjz::btnJzClick()
{
    try {
        const Outcome o = closing::closeMonth(m_ctx.db(), period(), [this](const QString &t) { showProgress(t); });
        // On failure the last progress text is cleared so it is not read as success; on success it
        // stays beside the message box.
        if (!o)
            m_msg->clear();
        messages::info(this, o.message);
    } catch (const DbError &e) {
        m_msg->clear();
        messages::error(this, e.message());
    }
}

void TF_Byjz::btnFjzClick()
{
    // Nothing happens unless the reopen box is ticked.
    if (!m_chkReopen->isChecked())
        return;
    try {
        const Outcome o = closing::reopenMonth(m_ctx.db(), period());
        messages::info(this, o.message);
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
}

void TF_Byjz::btnJzsyClick()
{
    // The transfer dialog lives on the stack and is gone when this returns; its result is not read
    // here.
    TF_Jzsy dialog(m_ctx, this);
    dialog.exec();
}

void TF_Byjz::btnNewYearClick()
{
    if (!m_chkNewYear->isChecked())
        return;
    try {
        // The core's own precondition check runs first; when it fails, its message ends the action
        // before any question is asked.
        const Outcome check = closing::checkNewYear(m_ctx.db(), period());
        if (!check) {
            messages::info(this, check.message);
            return;
        }
        // Income balances are refused by default. They become Keep only when the user declines the
        // transfer and then confirms carrying them over.
        closing::IncomeBalances incomeBalances = closing::IncomeBalances::Refuse;
        const Outcome cleared = yearend::checkIncomeCleared(m_ctx.db(), period());
        if (!cleared) {
            if (messages::ask(this, cleared.message + QStringLiteral("\n\n是否先生成结转本年收支的凭证？"))) {
                // Accepting opens the transfer dialog and abandons this action; the user has to
                // press the new-year button again afterwards.
                btnJzsyClick();
                return;
            }
            if (!messages::ask(this, QStringLiteral("不结转本年收支，这些余额将原样转入新年度。确认吗？")))
                return;
            incomeBalances = closing::IncomeBalances::Keep;
        }
        // The next year's number is one more than the working year, used only in the question
        // text.
        const QString next = QString::number(m_ctx.session().workYear.toInt() + 1);
        // When next year's set already exists, the question warns that its opening balances will
        // be updated from this year's closing balances.
        const QString question =
            openings::nextYearExists(m_ctx.db(), m_ctx.session().workYear)
                ? QStringLiteral("%1年度帐套已经存在。您的操作将按本年的期末余额更新它的年初余额，"
                                 "%1年新增的科目保留。确认吗？")
                      .arg(next)
                : QStringLiteral("您的操作将生成新年度帐套，确认吗？");
        if (!messages::ask(this, question))
            return;
        // Progress texts stream into lMsg as the core works; the income choice made above decides
        // how leftover balances are handled.
        const Outcome o = closing::generateNewYear(
            m_ctx.db(), period(), [this](const QString &t) { showProgress(t); }, incomeBalances);
        if (!o)
            m_msg->clear();
        messages::info(this, o.message);
    } catch (const DbError &e) {
        m_msg->clear();
        messages::error(this, e.message());
    }
}

namespace {
// The static pointer ties one dialog object to this function, which runs it modally on each call.
QV_REGISTER_FUNCTION("TF_Byjz", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Byjz> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
