/*
 * Provides the help window, its about box and the helpers that locate the guide and open addresses
 * in a browser. Both dialogs read the help address through currentHelpUrl, which prefers the
 * session's address and falls back to settings::helpUrl(), and they read it on each showing or
 * click, so a changed session address shows at once. Each showing of TF_Rjbz reloads readme.htm
 * into the first page and hides the second page until btnHelpClick fills it. Outside links go
 * through openInBrowser, whose opener a test may replace with setBrowserOpener.
 */
#include "shell/TF_Rjbz.h"

#include "common/ProgramFiles.h"
#include "session/SessionState.h"
#include "session/Settings.h"
#include "shell/ShellArt.h"
#include "widgets/KeyFilter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QString currentHelpUrl(const SessionState &session)
{
    const QString url = session.helpUrl;
    // Only an empty session address falls back to the setting; a non-empty one wins even when the
    // setting differs.
    return url.isEmpty() ? settings::helpUrl() : url;
}

} // namespace

QString readmePath() { return programfiles::path(QStringLiteral("readme.htm")); }

namespace {

std::function<bool(const QUrl &)> &browserOpener()
{
    // A function-local static, created on first use and shared by every caller; it stays empty
    // until setBrowserOpener fills it.
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

bool openInBrowser(const QUrl &url)
{
    // A set opener replaces the desktop entirely, and its return value becomes the result.
    if (browserOpener())
        return browserOpener()(url);
    return QDesktopServices::openUrl(url);
}

// Passing an empty function brings back QDesktopServices, since openInBrowser tests the opener for
// emptiness.
void setBrowserOpener(std::function<bool(const QUrl &)> opener) { browserOpener() = std::move(opener); }

TF_About::TF_About(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_link(new QLabel(this))
{
    setObjectName(QStringLiteral("TF_About"));
    setWindowTitle(QStringLiteral("关于软件"));
    setModal(true);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgAbout"));
    picture->setPixmap(art::splashPicture().scaled(560, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setToolTip(QStringLiteral("单击关闭"));
    m_link->setObjectName(QStringLiteral("lblUrl"));
    // Automatic opening is off so that clicks reach linkActivated below and go through
    // openInBrowser, where a test's opener can catch them.
    m_link->setOpenExternalLinks(false);
    m_link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(m_link, &QLabel::linkActivated, this, [](const QString &link) { openInBrowser(QUrl(link)); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(new QLabel(QStringLiteral("Quorvane财务管理系统 2014V1　·　工会及非营利组织帐务处理"), this));
    auto *version = new QLabel(QStringLiteral("版本 %1").arg(programfiles::version()), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(version);
    layout->addWidget(m_link);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TF_About::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QString url = currentHelpUrl(m_ctx.session());
    // The address is escaped before going into both the href and the visible text, and is set on
    // each showing so it follows the session.
    m_link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
}

void TF_About::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    // The base handler runs first, then any press that reaches the dialog, such as one on the
    // picture label, closes it with accept.
    accept();
}

TF_Rjbz::TF_Rjbz(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_pages(new QTabWidget(this)), m_web1(new QTextBrowser(this)),
      m_web2(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("TF_Rjbz"));
    setWindowTitle(QStringLiteral("软件帮助"));
    setModal(true);
    resize(900, 640);
    m_web1->setObjectName(QStringLiteral("Web1"));
    m_web2->setObjectName(QStringLiteral("Web2"));
    m_web1->setOpenExternalLinks(true);
    // The guide is written for white paper; it stays readable whatever the skin.
    m_web1->setStyleSheet(QStringLiteral("QTextBrowser{background:#ffffff;color:#222222;}"));
    m_web1->document()->setDefaultStyleSheet(QStringLiteral("a{color:#1d4e89;}"));
    m_web2->setOpenExternalLinks(true);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->addTab(m_web1, QStringLiteral("在线帮助"));
    m_pages->addTab(m_web2, QStringLiteral("软件帮助"));

    auto *support = new QPushButton(QStringLiteral("技术支持"), this);
    support->setObjectName(QStringLiteral("btnSupport"));
    auto *help = new QPushButton(QStringLiteral("软件帮助"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    auto *about = new QPushButton(QStringLiteral("关于软件"), this);
    about->setObjectName(QStringLiteral("btnAbout"));
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    // Auto-default is off on every button so Enter presses none of them; Esc alone is mapped,
    // through KeyFilter.
    for (QPushButton *b : {support, help, about, exit})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(support);
    buttons->addWidget(help);
    buttons->addWidget(about);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_pages, 1);

    connect(support, &QPushButton::clicked, this, &TF_Rjbz::btnSupportClick);
    connect(help, &QPushButton::clicked, this, &TF_Rjbz::btnHelpClick);
    connect(about, &QPushButton::clicked, this, &TF_Rjbz::btnAboutClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_Escape, QStringLiteral("btnExit")}});
}

void TF_Rjbz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QString path = readmePath();
    if (QFileInfo::exists(path)) {
        // The search path is readme.htm's folder, so relative pictures and links inside the guide
        // resolve.
        m_web1->setSearchPaths({QFileInfo(path).absolutePath()});
        m_web1->setSource(QUrl::fromLocalFile(path));
    } else {
        // A missing file shows a message naming the path instead of an empty page.
        m_web1->setHtml(QStringLiteral("<p>找不到帮助文件 %1。请重新安装程序。</p>").arg(path.toHtmlEscaped()));
    }
    // Hidden on every showing, so a page filled by an earlier btnHelpClick does not carry over to
    // the next opening.
    m_pages->setTabVisible(1, false);
    m_pages->setCurrentIndex(0);
}

void TF_Rjbz::btnHelpClick()
{
    // The page cannot show a web site itself; it offers the address to open in the browser.
    const QString url = currentHelpUrl(m_ctx.session()).toHtmlEscaped();
    m_web2->setHtml(QStringLiteral("<h2>软件帮助</h2><p>最新的使用说明、常见问题和更新下载在项目网站：</p>"
                                   "<p><a href=\"%1\">%1</a></p><p>单击上面的地址，在浏览器中打开。</p>")
                        .arg(url));
    // The page is revealed only once it has content, and setCurrentIndex then switches to it.
    m_pages->setTabVisible(1, true);
    m_pages->setCurrentIndex(1);
}

// Opens the same address the help page offers; a failed open is ignored.
void TF_Rjbz::btnSupportClick() { openInBrowser(QUrl(currentHelpUrl(m_ctx.session()))); }

void TF_Rjbz::btnAboutClick()
{
    // The about box is created once, parented to this dialog, and reused by later clicks.
    if (!m_about)
        m_about = new TF_About(m_ctx, this);
    m_about->exec();
}

} // namespace qv::ui
