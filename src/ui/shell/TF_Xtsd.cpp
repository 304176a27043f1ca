/*
 * Builds the frameless, always-on-top lock dialog and holds it open until the logged-in operator's
 * password checks out. showEvent resets the unlocked flag and the password field every time the
 * dialog appears. btnOKClick checks the typed password against the session's operator and, only on
 * a match, sets the flag and accepts. Until then closeEvent ignores every close and reject does
 * nothing.
 */
#include "shell/TF_Xtsd.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "shell/ShellArt.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qv::ui {

TF_Xtsd::TF_Xtsd(const AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_ctx(ctx), m_dm(ctx.dm()),
      m_name(new QLabel(this)), m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TF_Xtsd"));
    setWindowTitle(QStringLiteral("系统锁定"));
    // ApplicationModal blocks input to every other window of the program while the lock is shown.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(420, 260);

    auto *picture = new QLabel(this);
    picture->setPixmap(art::pictogram(art::Picture::Lock, QColor(0x1d, 0x4e, 0x89), 96));
    picture->setFixedSize(96, 96);
    auto *title = new QLabel(QStringLiteral("系统已锁定"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_name->setObjectName(QStringLiteral("lAdmin"));
    m_password->setObjectName(QStringLiteral("tpwd"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("请输入操作员密码"));
    auto *ok = new QPushButton(QStringLiteral("解    锁(F5)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAutoDefault(false);

    auto *info = new QVBoxLayout;
    info->addWidget(title);
    auto *who = new QHBoxLayout;
    who->addWidget(new QLabel(QStringLiteral("操作员："), this));
    who->addWidget(m_name, 1);
    info->addLayout(who);
    info->addWidget(m_password);
    info->addWidget(ok);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(28, 28, 28, 28);
    row->setSpacing(20);
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addLayout(info, 1);

    connect(ok, &QPushButton::clicked, this, &TF_Xtsd::btnOKClick);
    // F5 and Return both press the unlock button through its object name, so the key map must
    // match the name set on the button above.
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")}, {Qt::Key_Return, QStringLiteral("btnOK")}});
}

void TF_Xtsd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reset on every show, so a dialog reused after an earlier unlock again refuses to close.
    m_unlocked = false;
    // The name is read from the session each time the lock appears, so it always shows the
    // operator logged in now.
    m_name->setText(m_ctx.session().operatorName);
    m_password->clear();
    m_password->setFocus(Qt::OtherFocusReason);
    // Centres the dialog on the primary screen's available area; when there is no primary screen
    // it stays where it is.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TF_Xtsd::btnOKClick()
{
    bool ok = false;
    try {
        // A DbError leaves ok false, so the database error message is followed by the
        // wrong-password message and the field is cleared.
        ok = logon::checkPassword(m_dm.account(), m_ctx.session().operatorName, m_password->text());
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
    if (!ok) {
        messages::info(this, QStringLiteral("用户密码错误，请重新输入！"));
        m_password->clear();
        m_password->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The flag is set before accept so that closeEvent no longer ignores the close.
    m_unlocked = true;
    accept();
}

void TF_Xtsd::closeEvent(QCloseEvent *event)
{
    if (!m_unlocked)
        event->ignore();
}

void TF_Xtsd::reject()
{
    // Esc and the window manager's close do not unlock.
}

void TF_Xtsd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The frameless window draws its own 3-pixel border in the highlight colour; adjusted(1, 1,
    // -2, -2) keeps the thick pen inside the widget.
    p.setPen(QPen(palette().color(QPalette::Highlight), 3));
    p.setBrush(palette().color(QPalette::Window));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace qv::ui
