/*
 * Builds the password-change dialog and hands its four fields to logon::changePassword. Each
 * showing clears the three password boxes, fills the operator label from the session and puts the
 * focus on the current password, so a reopened dialog never keeps earlier input. The OK button, or
 * F5 through KeyFilter, runs btnOKClick, which shows the outcome's message and closes the dialog
 * with accept only on success; Esc or the exit button rejects it.
 */
#include "shell/TF_PwdModi.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "widgets/DialogParts.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

TF_PwdModi::TF_PwdModi(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm()), m_name(new QLabel(this)), m_old(new QLineEdit(this)),
      m_new(new QLineEdit(this)), m_new2(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TF_PwdModi"));
    setWindowTitle(QStringLiteral("修改密码"));
    setModal(true);
    m_name->setObjectName(QStringLiteral("aname"));
    m_old->setObjectName(QStringLiteral("tOldPwd"));
    m_new->setObjectName(QStringLiteral("tnewpwd"));
    m_new2->setObjectName(QStringLiteral("tnewpwd2"));
    for (QLineEdit *edit : {m_old, m_new, m_new2}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(220);
    }
    // Only the two new-password boxes get the symbol filter; the current-password box accepts any
    // characters.
    refuseSymbolCharacters(m_new);
    refuseSymbolCharacters(m_new2);

    auto *ok = dialogButton(this, QStringLiteral("修改(F5)"), QStringLiteral("btnOK"));
    auto *exit = dialogButton(this, QStringLiteral("退出(Esc)"), QStringLiteral("btnExit"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操  作  员："), m_name);
    form->addRow(QStringLiteral("当前密码："), m_old);
    form->addRow(QStringLiteral("新 密  码："), m_new);
    form->addRow(QStringLiteral("验证密码："), m_new2);
    layoutFormDialog(this, form, {ok, exit});

    connect(ok, &QPushButton::clicked, this, &TF_PwdModi::btnOKClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // KeyFilter is given the objectNames set above, so renaming btnOK or btnExit would break F5
    // and Esc.
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

void TF_PwdModi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_old->clear();
    m_new->clear();
    m_new2->clear();
    // The name comes from the session into a read-only label, so the change always targets the
    // logged-in operator.
    m_name->setText(m_ctx.session().operatorName);
    m_old->setFocus(Qt::OtherFocusReason);
}

void TF_PwdModi::btnOKClick()
{
    try {
        // The dialog compares nothing itself; checking the old password and that both new entries
        // match is left to changePassword.
        const Outcome outcome =
            logon::changePassword(m_dm.account(), m_name->text(), m_old->text(), m_new->text(), m_new2->text());
        // The message is shown on success and failure alike; only a successful outcome closes the
        // dialog, so a failed attempt keeps the entries for correction.
        messages::info(this, outcome.message);
        if (outcome)
            accept();
    } catch (const DbError &e) {
        // A database error leaves the dialog open with its entries in place.
        messages::error(this, e.message());
    }
}

} // namespace qv::ui
