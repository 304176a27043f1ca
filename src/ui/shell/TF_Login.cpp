/*
 * The operator login dialog. It lists account sets and operators through the logon helpers and
 * passes the chosen values to logon::login, which fills the session. Each show rebuilds the lists
 * in initValue, with m_filling holding back the set combo's change handler while the list is
 * rebuilt. refillOperators opens the chosen set's database so its operators can be listed, which
 * means choosing a set changes the open books at once. run() stores the purpose for one exec, and
 * reject() reopens the session's set when a change of operator is cancelled.
 */
#include "shell/TF_Login.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/ServerLocation.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
// A single format is used both to display the working date and to pass it to the login, so the
// session's workDate parses back with it.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
}

TF_Login::TF_Login(const AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_dm(ctx.dm()), m_date(new QDateEdit(this)), m_sets(new QComboBox(this)),
      m_operators(new QComboBox(this)), m_password(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("确定(F5)"), this)), m_cancel(new QPushButton(QStringLiteral("取消(Esc)"), this))
{
    setObjectName(QStringLiteral("TF_Login"));
    setWindowTitle(QStringLiteral("Quorvane财务管理系统 ---- 操作员登录"));
    setModal(true);

    m_date->setObjectName(QStringLiteral("tdate1"));
    m_date->setDisplayFormat(kDateFormat);
    m_date->setCalendarPopup(true);
    m_sets->setObjectName(QStringLiteral("comZt"));
    m_operators->setObjectName(QStringLiteral("comAdmin2"));
    m_password->setObjectName(QStringLiteral("tpwd2"));
    m_password->setEchoMode(QLineEdit::Password);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    for (QWidget *w : {static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_sets),
                       static_cast<QWidget *>(m_operators), static_cast<QWidget *>(m_password)})
        w->setMinimumWidth(240);

    auto *banner = new QLabel(QStringLiteral("操作员登录"), this);
    banner->setObjectName(QStringLiteral("lblBanner"));
    QFont bannerFont = banner->font();
    bannerFont.setPixelSize(20);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    banner->setAlignment(Qt::AlignCenter);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("工作日期："), m_date);
    form->addRow(QStringLiteral("帐套名称："), m_sets);
    form->addRow(QStringLiteral("用户名称："), m_operators);
    form->addRow(QStringLiteral("用户密码："), m_password);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->setSpacing(14);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &TF_Login::btnOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &TF_Login::btnCancelClick);
    // This signal also fires while initValue adds and preselects sets. m_filling makes those
    // changes ignored, and initValue calls refillOperators once itself.
    connect(m_sets, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            refillOperators();
    });
    // F5 and Return both press OK; Esc presses Cancel.
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")},
                              {Qt::Key_Return, QStringLiteral("btnOK")},
                              {Qt::Key_Escape, QStringLiteral("btnCancel")}});
}

void TF_Login::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    initValue();
}

// m_loginAccepted is cleared so it stays false until this showing succeeds. For a change of
// operator, the session's set and operator are matched by exact display text; if either is not
// found, the first entry stays selected and the operator list belongs to that set.
void TF_Login::initValue()
{
    SessionState &session = m_ctx.session();
    m_filling = true;
    m_loginAccepted = false;
    m_sets->clear();
    m_operators->clear();
    m_password->clear();
    try {
        for (const ComboItem &item : logon::accountSets(m_dm)) {
            m_sets->addItem(item.text, item.code);
            // Sets on a database server carry a mark and say where they are.
            if (serverlocation::isServerUrl(item.code)) {
                // The icon and tooltip go on the row just added, the last one.
                const int row = m_sets->count() - 1;
                m_sets->setItemIcon(row, style()->standardIcon(QStyle::SP_DriveNetIcon));
                const QString where = serverlocation::parse(item.code).displayName();
                m_sets->setItemData(row, QStringLiteral("服务器帐套：%1").arg(where), Qt::ToolTipRole);
            }
        }
        // With no sets, nothing is selected, currentData is empty, and refillOperators leaves the
        // operator list empty.
        if (m_sets->count() > 0)
            m_sets->setCurrentIndex(0);
        if (m_purpose != Purpose::ChangeOperator) {
            m_date->setDate(QDate::currentDate());
            m_filling = false;
            refillOperators();
        } else {
            m_date->setDate(QDate::fromString(session.workDate, kDateFormat));
            const int set = m_sets->findText(session.curZtName, Qt::MatchExactly);
            if (set >= 0)
                m_sets->setCurrentIndex(set);
            m_filling = false;
            refillOperators();
            const int op = m_operators->findText(session.operatorName, Qt::MatchExactly);
            if (op >= 0)
                m_operators->setCurrentIndex(op);
        }
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
    // Cleared again here because a DbError thrown partway through skips the resets inside the try,
    // which would otherwise leave set changes suppressed.
    m_filling = false;
    focusPassword();
}

// After this, m_dm.account() belongs to the set shown, which logon::operatorNames and the later
// login rely on. The password is cleared because it was typed for the previous list. An empty set
// code skips the open entirely.
void TF_Login::refillOperators()
{
    m_operators->clear();
    m_password->clear();
    const QString dbName = m_sets->currentData().toString();
    if (!dbName.isEmpty()) {
        try {
            // The chosen account set becomes the open one at once.
            m_dm.openAccountDb(dbName);
            m_operators->addItems(logon::operatorNames(m_dm.account()));
            if (m_operators->count() > 0)
                m_operators->setCurrentIndex(0);
        } catch (const DbError &e) {
            messages::error(this, e.message());
        }
    }
    focusPassword();
}

void TF_Login::focusPassword()
{
    m_password->setFocus(Qt::OtherFocusReason);
}

// A refused login and a DbError are handled alike: a message, a cleared password and focus back in
// the password field, with the dialog left open. m_loginAccepted is set only on the success path,
// just before accept.
void TF_Login::btnOKClick()
{
    SessionState &session = m_ctx.session();
    try {
        const Outcome outcome =
            logon::login(m_dm, session, m_sets->currentData().toString(), m_sets->currentText(),
                         m_operators->currentText(), m_password->text(), m_date->date().toString(kDateFormat));
        if (!outcome) {
            messages::info(this, outcome.message);
            m_password->clear();
            focusPassword();
            return;
        }
    } catch (const DbError &e) {
        messages::error(this, e.message());
        m_password->clear();
        focusPassword();
        return;
    }
    m_loginAccepted = true;
    accept();
}

// The purpose must be stored before exec, because showing the dialog runs initValue, which reads
// it. It is reset afterwards so a plain exec() behaves as a first login.
bool TF_Login::run(Purpose purpose)
{
    m_purpose = purpose;
    const bool accepted = exec() == QDialog::Accepted;
    m_purpose = Purpose::FirstLogin;
    return accepted;
}

void TF_Login::btnCancelClick() { reject(); }

void TF_Login::reject()
{
    // Cancelling a change of operator keeps the previous logon; its account set, which the
    // lists may have switched away from, is opened again so the books and the session agree.
    SessionState &session = m_ctx.session();
    // The set is reopened only when the open database differs from the session's. A DbError here
    // is reported, but the dialog still closes.
    if (m_purpose == Purpose::ChangeOperator && !session.curDbName.isEmpty() &&
        m_dm.accountDbName() != session.curDbName) {
        try {
            m_dm.openAccountDb(session.curDbName);
        } catch (const DbError &e) {
            messages::error(this, e.message());
        }
    }
    m_loginAccepted = false;
    QDialog::reject();
}

} // namespace qv::ui
