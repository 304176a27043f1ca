/*
 * A frameless, always-on-top splash dialog, centred on the primary screen, that steps through
 * three messages on a timer and then accepts itself. showEvent sets step 1 and starts the timer.
 * Each tick moves step 1 to 2 to 3, changing the label each time. The tick that finds step 3 stops
 * the timer and accepts, so with the default 1000 ms the dialog closes about three seconds after
 * it appears. paintEvent draws the picture with a translucent band under the label.
 */
#include "shell/TF_Loading.h"

#include "shell/ShellArt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace qv::ui {

TF_Loading::TF_Loading(int stepMs, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen),
      m_label(new QLabel(this)), m_timer(new QTimer(this)), m_picture(art::splashPicture())
{
    setObjectName(QStringLiteral("TF_Loading"));
    setWindowTitle(QStringLiteral("Quorvane财务管理系统"));
    setFixedSize(700, 320);
    m_label->setObjectName(QStringLiteral("lblMessage"));
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(19);
    font.setBold(true);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->setGeometry(300, 262, 380, 36);
    // A negative interval is clamped to 0, which makes the timer fire on each pass of the event
    // loop.
    m_timer->setInterval(std::max(0, stepMs));
    connect(m_timer, &QTimer::timeout, this, &TF_Loading::tick);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TF_Loading::message() const { return m_label->text(); }

void TF_Loading::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The program keeps its own date and amount formats ("yyyy-MM-dd", two decimals), so
    // nothing of the desktop's regional settings needs changing here.
    m_label->setText(QStringLiteral("正在装载系统......"));
    m_step = 1;
    m_timer->start();
}

void TF_Loading::tick()
{
    // At step 0, before the first show, no branch matches, so a tick does nothing.
    if (m_step == 3) {
        m_timer->stop();
        accept();
    } else if (m_step == 2) {
        m_label->setText(QStringLiteral("系统即将启动......"));
        m_step = 3;
    } else if (m_step == 1) {
        m_label->setText(QStringLiteral("正在设置环境参数......"));
        m_step = 2;
    }
}

void TF_Loading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The picture is scaled to fill the whole fixed 700x320 window.
    p.drawPixmap(rect(), m_picture);
    // A light band behind the message so it reads on the picture.
    p.fillRect(QRect(280, 258, 410, 44), QColor(255, 255, 255, 170));
}

} // namespace qv::ui
