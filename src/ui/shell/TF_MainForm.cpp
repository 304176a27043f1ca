/*
 * The main window: a tiled background with a top strip of shortcut buttons, a left strip that
 * switches among four stacked panels numbered 1, 4, 5 and 6, and a status bar. Panel buttons come
 * from the static mainFunctions table. runFunction checks an entry's access against the open
 * account, opens its window and then calls activate. activate reapplies the stored skin, reloads
 * the account-set information, upgrades the schema and refreshes the status bar and buttons. The
 * first show schedules the login, and cancelling that login emits endRequested and closes the
 * window. Dialogs are created on first use and reused, and guarded() turns exceptions into
 * messages.
 */
#include "shell/TF_MainForm.h"

#include "changelog/ChangeLog.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/ServerLocation.h"
#include "session/Logon.h"
#include "session/Preferences.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "shell/ShellArt.h"
#include "shell/TF_Bqjl.h"
#include "shell/TF_Login.h"
#include "shell/TF_PwdModi.h"
#include "shell/TF_Rjbz.h"
#include "shell/TF_Skin.h"
#include "shell/TF_Xtsd.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The voucher query's id; the top strip's query button is enabled by whether this id is
// registered.
const QString kPzcx = QStringLiteral("TF_Pzcx");
// The skin chooser is opened by this window itself, not through the function registry, so its
// button is always enabled.
const QString kSkinId = QStringLiteral("TF_Skin");

// Panel 6, and any number not listed, falls to the default colour.
QColor panelColour(int panel)
{
    switch (panel) {
    case 1:
        return QColor(0x2f, 0x6d, 0xb5);
    case 4:
        return QColor(0x2e, 0x8b, 0x57);
    case 5:
        return QColor(0xd2, 0x69, 0x1e);
    default:
        return QColor(0x6a, 0x4c, 0x9c);
    }
}

// A button name missing from the table gets the Voucher picture.
art::Picture pictureOf(const QString &button)
{
    static const QHash<QString, art::Picture> pictures{
        {QStringLiteral("btn_Menu1_Btn1"), art::Picture::Voucher},
        {QStringLiteral("btn_Menu1_Btn2"), art::Picture::Search},
        {QStringLiteral("btn_Menu1_Btn3"), art::Picture::Review},
        {QStringLiteral("btn_Menu1_Btn4"), art::Picture::CloseMonth},
        {QStringLiteral("btn_Menu1_Btn5"), art::Picture::DailySheet},
        {QStringLiteral("btn_Menu1_Btn6"), art::Picture::Journal},
        {QStringLiteral("btn_Menu1_Btn7"), art::Picture::DetailLedger},
        {QStringLiteral("btn_Menu1_Btn8"), art::Picture::GeneralLedger},
        {QStringLiteral("btn_Menu4_Btn1"), art::Picture::BalanceSheet},
        {QStringLiteral("btn_Menu4_Btn2"), art::Picture::IncomeStatement},
        {QStringLiteral("btn_Menu4_Btn3"), art::Picture::Summary},
        {QStringLiteral("btn_Menu4_Btn4"), art::Picture::Receivables},
        {QStringLiteral("btn_Menu4_Btn5"), art::Picture::Funds},
        {QStringLiteral("btn_Menu4_Btn6"), art::Picture::Budget},
        {QStringLiteral("btn_Menu4_Btn7"), art::Picture::Summary},
        {QStringLiteral("btn_Menu5_Btn1"), art::Picture::Cheque},
        {QStringLiteral("btn_Menu5_Btn2"), art::Picture::Department},
        {QStringLiteral("btn_Menu5_Btn3"), art::Picture::Undo},
        {QStringLiteral("btn_Menu5_Btn4"), art::Picture::Renumber},
        {QStringLiteral("btn_Menu5_Btn5"), art::Picture::Skin},
        {QStringLiteral("btn_Menu5_Btn6"), art::Picture::Backup},
        {QStringLiteral("btn_Menu5_Btn7"), art::Picture::Restore},
        {QStringLiteral("btn_Menu6_Btn1"), art::Picture::AccountSets},
        {QStringLiteral("btn_Menu6_Btn2"), art::Picture::Accounts},
        {QStringLiteral("btn_Menu6_Btn3"), art::Picture::Users},
        {QStringLiteral("btn_Menu6_Btn4"), art::Picture::Department},
        {QStringLiteral("btn_Menu6_Btn5"), art::Picture::Settlement},
        {QStringLiteral("btn_Menu6_Btn6"), art::Picture::Currency},
        {QStringLiteral("btn_Menu6_Btn7"), art::Picture::CommonSummary},
        {QStringLiteral("btn_Menu6_Btn8"), art::Picture::CommonVoucher},
        {QStringLiteral("btn_Menu6_Btn9"), art::Picture::Cleanup},
        {QStringLiteral("btn_Menu6_Btn10"), art::Picture::Journal},
    };
    return pictures.value(button, art::Picture::Voucher);
}

// Finds the table entry by button name. Callers pass only names listed in mainFunctions, so
// running past the end is marked unreachable.
const MainFunction &functionOf(const QString &button)
{
    for (const MainFunction &f : mainFunctions())
        if (f.button == button)
            return f;
    Q_UNREACHABLE();
}

// The main window's centre: the background picture tiled row by row from the top left.
class TiledBackground : public QWidget {
public:
    // The tile is fetched once; paintEvent repeats it from (0,0), and the last row and column are
    // clipped at the widget's edges.
    explicit TiledBackground(QWidget *parent) : QWidget(parent), m_tile(art::backgroundTile()) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int y = 0; y < height(); y += m_tile.height())
            for (int x = 0; x < width(); x += m_tile.width())
                p.drawPixmap(x, y, m_tile);
    }

private:
    QPixmap m_tile;
};

// The caption is shown under the icon and repeated as the tooltip. TabFocus means a click does not
// move keyboard focus onto the button.
QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &caption, const QIcon &icon,
                           int iconSize)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

// Within each panel, buttons are laid out four to a row in table order, so btn_Menu5_Btn5 appears
// after Btn6 and Btn7 on panel 5. Entries marked Right are checked against their right. Anyone
// entries skip the check, so their right value is not read. AdministratorOnly entries are checked
// through changelog::mayRead.
const QList<MainFunction> &mainFunctions()
{
    using A = MainFunction::Access;
    static const QList<MainFunction> list{
        {"btn_Menu1_Btn1", 1, "凭证录入", "TF_Pzlr", A::Right, Function::VoucherEntry},
        {"btn_Menu1_Btn2", 1, "凭证查询", "TF_Pzcx", A::Right, Function::VoucherQuery},
        {"btn_Menu1_Btn3", 1, "凭证审核", "TF_Pzcx", A::Right, Function::VoucherReview},
        {"btn_Menu1_Btn4", 1, "本月结帐", "TF_Byjz", A::Right, Function::MonthClosing},
        {"btn_Menu1_Btn5", 1, "日结单管理", "TF_Rjdgl", A::Right, Function::DailySheets},
        {"btn_Menu1_Btn6", 1, "日记帐查询", "TF_Rjzcx", A::Right, Function::Journal},
        {"btn_Menu1_Btn7", 1, "明细帐查询", "TF_Mxzcx", A::Right, Function::DetailLedger},
        {"btn_Menu1_Btn8", 1, "总帐查询", "TF_Zzcx", A::Right, Function::GeneralLedger},
        {"btn_Menu4_Btn1", 4, "资产负债表", "TF_Zcfzb", A::Right, Function::BalanceSheet},
        {"btn_Menu4_Btn2", 4, "收入支出表", "TF_Srzcb", A::Right, Function::IncomeStatement},
        {"btn_Menu4_Btn3", 4, "科目汇总表", "TF_Kmhzb", A::Right, Function::AccountSummary},
        {"btn_Menu4_Btn4", 4, "往来款项明细表", "TF_Wlkxmxb", A::Right, Function::Receivables},
        {"btn_Menu4_Btn5", 4, "经费收缴情况表", "TF_Jfsjqkb", A::Right, Function::Funds},
        {"btn_Menu4_Btn6", 4, "预决算表", "TF_Yjsb", A::Right, Function::Budget},
        // Each set summed is opened with the operator's password and checked for the statement's right.
        {"btn_Menu4_Btn7", 4, "汇总报表", "TF_Hzbb", A::Anyone, Function::VoucherEntry},
        {"btn_Menu5_Btn1", 5, "支票登记", "TF_Zpdj", A::Right, Function::Cheques},
        {"btn_Menu5_Btn2", 5, "部门核算", "TF_Bmhs", A::Right, Function::DepartmentLedger},
        {"btn_Menu5_Btn3", 5, "恢复登帐前状态", "TF_Hfdzqzt", A::Right, Function::UndoPosting},
        {"btn_Menu5_Btn4", 5, "整理凭证号", "TF_Zlpzh", A::Right, Function::Renumbering},
        {"btn_Menu5_Btn6", 5, "数据备份", "TF_Backup", A::Right, Function::Backup},
        {"btn_Menu5_Btn7", 5, "数据恢复", "TF_Restore", A::Right, Function::Restore},
        {"btn_Menu5_Btn5", 5, "更换皮肤", "TF_Skin", A::Anyone, Function::VoucherEntry},
        {"btn_Menu6_Btn1", 6, "帐套管理", "TF_Ztgl", A::Right, Function::AccountSets},
        {"btn_Menu6_Btn2", 6, "设置科目帐户", "TF_Kmzh", A::Right, Function::Accounts},
        {"btn_Menu6_Btn3", 6, "人员管理", "TF_User", A::Right, Function::Users},
        {"btn_Menu6_Btn4", 6, "部门管理", "TF_Dept", A::Right, Function::Departments},
        {"btn_Menu6_Btn5", 6, "设置结算方式", "TF_Jsfs", A::Right, Function::SettlementMethods},
        {"btn_Menu6_Btn6", 6, "设置外币汇率", "TF_Wbhl", A::Right, Function::Currencies},
        {"btn_Menu6_Btn7", 6, "设置常用摘要", "TF_Cyzy", A::Right, Function::CommonSummaries},
        {"btn_Menu6_Btn8", 6, "设置常用凭证", "TF_Cypz", A::Right, Function::CommonVouchers},
        {"btn_Menu6_Btn9", 6, "数据清理", "TF_Sjql", A::Right, Function::Cleanup},
        {"btn_Menu6_Btn10", 6, "操作日志", "TF_Czrz", A::AdministratorOnly, Function::VoucherEntry},
    };
    return list;
}

// Nothing is read from the database here. The login and activate run later, from the first show
// when loginOnFirstShow is true. Esc presses btn_Tcxt, so it exits through close() with
// confirmation.
TF_MainForm::TF_MainForm(const AppContext &ctx, bool loginOnFirstShow, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_dm(ctx.dm()), m_loginOnFirstShow(loginOnFirstShow)
{
    setObjectName(QStringLiteral("TF_MainForm"));
    setWindowTitle(QStringLiteral("Quorvane财务管理系统"));
    resize(1280, 800);

    auto *centre = new TiledBackground(this);
    centre->setObjectName(QStringLiteral("centre"));
    auto *outer = new QVBoxLayout(centre);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTopStrip());
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(buildLeftStrip());
    m_panels = new QStackedWidget(centre);
    m_panels->setObjectName(QStringLiteral("panels"));
    m_panels->addWidget(buildPanel(1, QStringLiteral("帐务处理")));
    m_panels->addWidget(buildPanel(4, QStringLiteral("统计报表")));
    m_panels->addWidget(buildPanel(5, QStringLiteral("日常管理")));
    m_panels->addWidget(buildPanel(6, QStringLiteral("系统设置")));
    body->addWidget(m_panels, 1);
    outer->addLayout(body, 1);
    setCentralWidget(centre);
    buildStatusBar();
    showPanel(1);
    refreshButtons();

    KeyFilter::install(this, {{Qt::Key_Escape, QStringLiteral("btn_Tcxt")}});
}

TF_MainForm::~TF_MainForm() = default;

QWidget *TF_MainForm::buildTopStrip()
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("topStrip"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 16, 6);
    auto *logo = new QLabel(QStringLiteral("Quorvane财务管理系统"), strip);
    logo->setObjectName(QStringLiteral("lblLogo"));
    QFont f = logo->font();
    f.setPixelSize(24);
    f.setBold(true);
    logo->setFont(f);
    row->addWidget(logo);
    row->addStretch();
    const QColor ink(0x3a, 0x6e, 0xa5);
    struct Top {
        const char *name;
        const char *caption;
        art::Picture picture;
    };
    // The buttons are found again below by object name, so each name must be unique within the
    // strip.
    const Top tops[] = {
        {"btn_Bqjl", "便签记录", art::Picture::Notes},         {"btn_Djcx", "凭证查询", art::Picture::Search},
        {"btn_Xsfx", "修改密码", art::Picture::Password},      {"btn_Hbgl", "换班管理", art::Picture::ChangeOperator},
        {"btn_Rjbz", "软件帮助", art::Picture::Help},          {"btn_Tcxt", "退出系统", art::Picture::Exit},
    };
    for (const Top &t : tops) {
        auto *b = pictureButton(strip, QString::fromLatin1(t.name), QString::fromUtf8(t.caption),
                                art::functionIcon(t.picture, ink), 32);
        row->addWidget(b);
    }
    auto button = [strip](const char *name) { return strip->findChild<QToolButton *>(QString::fromLatin1(name)); };
    // Notes, password and help run inside guarded, so an error raised while building or running
    // them becomes a message. The query button goes through runFunction, so it gets the same
    // rights check and follow-up page as the panel entry.
    connect(button("btn_Bqjl"), &QToolButton::clicked, this, [this] { guarded([this] { notesWindow()->exec(); }); });
    connect(button("btn_Djcx"), &QToolButton::clicked, this,
            [this] { runFunction(functionOf(QStringLiteral("btn_Menu1_Btn2"))); });
    connect(button("btn_Xsfx"), &QToolButton::clicked, this,
            [this] { guarded([this] { passwordWindow()->exec(); }); });
    connect(button("btn_Hbgl"), &QToolButton::clicked, this, &TF_MainForm::changeOperator);
    connect(button("btn_Rjbz"), &QToolButton::clicked, this, [this] { guarded([this] { helpWindow()->exec(); }); });
    // Exit goes through close(), so closeEvent asks for confirmation first.
    connect(button("btn_Tcxt"), &QToolButton::clicked, this, &QWidget::close);
    return strip;
}

QWidget *TF_MainForm::buildLeftStrip()
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("leftStrip"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    strip->setFixedWidth(132);
    auto *col = new QVBoxLayout(strip);
    col->setContentsMargins(10, 16, 10, 12);
    col->setSpacing(10);
    struct Left {
        const char *name;
        const char *caption;
        int panel;
        art::Picture picture;
    };
    const Left lefts[] = {
        {"menu1_btn", "帐务处理", 1, art::Picture::Voucher},
        {"menu4_btn", "统计报表", 4, art::Picture::IncomeStatement},
        {"menu5_btn", "日常管理", 5, art::Picture::DailySheet},
        {"menu6_btn", "系统设置", 6, art::Picture::Accounts},
    };
    for (const Left &l : lefts) {
        auto *b = pictureButton(strip, QString::fromLatin1(l.name), QString::fromUtf8(l.caption),
                                art::functionIcon(l.picture, panelColour(l.panel)), 48);
        // Auto-exclusive keeps only one panel button checked within the strip. showPanel also sets
        // the checks, so switching panels from code keeps the strip in step.
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setMinimumWidth(110);
        // showPanel compares this property with the requested panel to decide which button to
        // check.
        b->setProperty("panel", l.panel);
        connect(b, &QToolButton::clicked, this, [this, panel = l.panel] { showPanel(panel); });
        col->addWidget(b, 0, Qt::AlignHCenter);
        m_panelButtons << b;
    }
    col->addStretch();
    m_link = new QLabel(strip);
    m_link->setObjectName(QStringLiteral("lblHelpLink"));
    m_link->setWordWrap(true);
    m_link->setAlignment(Qt::AlignCenter);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The link's URL is the help address written into the label by refreshStatus.
    connect(m_link, &QLabel::linkActivated, this, [](const QString &url) { openInBrowser(QUrl(url)); });
    col->addWidget(m_link);
    return strip;
}

// Buttons fill a four-column grid, e.g. the eighth function of panel 1 (index 7) goes to row 1,
// column 3. The functionId property is what refreshButtons uses to enable or disable each button.
QWidget *TF_MainForm::buildPanel(int panel, const QString &title)
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("RzPanel_Menu%1").arg(panel));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(36, 24, 36, 24);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("lblPanelTitle%1").arg(panel));
    QFont f = heading->font();
    f.setPixelSize(22);
    f.setBold(true);
    heading->setFont(f);
    outer->addWidget(heading);
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);
    auto *row = new QHBoxLayout;
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(18);
    int index = 0;
    for (const MainFunction &fn : mainFunctions()) {
        if (fn.panel != panel)
            continue;
        auto *b = pictureButton(page, fn.button, fn.caption, art::functionIcon(pictureOf(fn.button), panelColour(panel)),
                                64);
        b->setFixedSize(132, 112);
        b->setProperty("functionId", fn.id);
        connect(b, &QToolButton::clicked, this, [this, fn] { runFunction(fn); });
        grid->addWidget(b, index / 4, index % 4);
        ++index;
    }
    // rowCount is one past the last used row, so spare height gathers below the buttons instead of
    // spreading them apart.
    grid->setRowStretch(grid->rowCount(), 1);
    row->addLayout(grid);
    row->addStretch(1);
    // Panels 1, 4 and 5 carry a large picture that opens the chart of accounts.
    static const QHash<int, QString> centreNames{{1, QStringLiteral("img_Menu1_Cangku")},
                                                 {4, QStringLiteral("img_Menu2_Cangku")},
                                                 {5, QStringLiteral("img_Menu5_Cangku")}};
    if (centreNames.contains(panel)) {
        auto *big = new QToolButton(page);
        big->setObjectName(centreNames.value(panel));
        big->setIcon(QIcon(art::centrePicture(panelColour(panel))));
        big->setIconSize(QSize(220, 220));
        big->setAutoRaise(true);
        big->setToolTip(QStringLiteral("设置科目帐户"));
        // The same id as the account setup entry, so refreshButtons enables this picture exactly
        // when that window is registered.
        big->setProperty("functionId", QStringLiteral("TF_Kmzh"));
        connect(big, &QToolButton::clicked, this,
                [this] { runFunction(functionOf(QStringLiteral("btn_Menu6_Btn2"))); });
        row->addWidget(big, 0, Qt::AlignTop);
    }
    outer->addLayout(row, 1);
    return page;
}

void TF_MainForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    // Permanent widgets are not hidden by temporary status messages. Only the help pane stretches,
    // taking the spare width.
    auto pane = [this, bar](const char *name, int stretch) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setContentsMargins(8, 0, 8, 0);
        bar->addPermanentWidget(label, stretch);
        return label;
    };
    m_paneSet = pane("RzStatusPane_Rj", 0);
    m_paneOperator = pane("RzStatusPane_Admin", 0);
    m_paneDate = pane("RzStatusPane_Gzrq", 0);
    m_paneClock = pane("RzStatusPane_Clock", 0);
    m_paneHelp = pane("RzStatusPane_Help", 1);
    m_paneHelp->setCursor(Qt::PointingHandCursor);
    // Clicks on the help pane are caught in eventFilter.
    m_paneHelp->installEventFilter(this);
    QLabel *keys = pane("RzStatusPane_Btns", 0);
    keys->setText(QStringLiteral("按F2键锁定屏幕"));
    auto *clock = new QTimer(this);
    clock->setInterval(1000);
    connect(clock, &QTimer::timeout, this, [this] {
        m_paneClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")));
    });
    clock->start();
    // The clock is set once straight away so it is not blank for the first second.
    m_paneClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")));
}

// DbError is caught first so its own message is shown; other std::exception types show what(). Any
// other exception passes on to the caller.
template <typename F>
void TF_MainForm::guarded(F &&action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(this, e.message());
    } catch (const std::exception &e) {
        messages::error(this, QString::fromUtf8(e.what()));
    }
}

void TF_MainForm::showPanel(int panel)
{
    // Maps a panel number to its stack index: 1→0, 4→1, 5→2, and any other number →3, which is
    // panel 6.
    const int index = panel == 1 ? 0 : panel == 4 ? 1 : panel == 5 ? 2 : 3;
    m_panels->setCurrentIndex(index);
    for (QToolButton *b : m_panelButtons)
        b->setChecked(b->property("panel").toInt() == panel);
}

int TF_MainForm::currentPanel() const
{
    static const int panels[] = {1, 4, 5, 6};
    // The reverse mapping; the clamp keeps an index of -1 from an empty stack inside the table.
    return panels[std::clamp(m_panels->currentIndex(), 0, 3)];
}

// Only buttons that carry a functionId are changed: each is enabled when its window is registered,
// and the skin chooser is always enabled. The strip buttons have no functionId and are untouched,
// except btn_Djcx, which follows the voucher query's registration.
void TF_MainForm::refreshButtons()
{
    for (QToolButton *b : findChildren<QToolButton *>()) {
        const QString id = b->property("functionId").toString();
        if (!id.isEmpty())
            b->setEnabled(id == kSkinId || functions::isRegistered(id));
    }
    if (auto *query = findChild<QToolButton *>(QStringLiteral("btn_Djcx")))
        query->setEnabled(functions::isRegistered(kPzcx));
}

// When a server address in curDbName cannot be parsed, the pane shows just the word for server,
// with no address or schema. The help URL is HTML-escaped before it goes into the link's href.
void TF_MainForm::refreshStatus()
{
    const SessionState &s = m_ctx.session();
    // Where the open books are: this computer's file, or a set's schema on a server.
    QString where = QStringLiteral("本机文件");
    if (serverlocation::isServerUrl(s.curDbName)) {
        try {
            const ServerLocation location = serverlocation::parse(s.curDbName);
            where = QStringLiteral("服务器 %1 %2").arg(location.displayName(), location.schema);
        } catch (const DbError &) {
            where = QStringLiteral("服务器");
        }
    }
    m_paneSet->setText(QStringLiteral("当前帐套：%1（%2）").arg(s.curZtName, where));
    m_paneOperator->setText(QStringLiteral("操作员：") + s.operatorName);
    m_paneDate->setText(QStringLiteral("工作日期：") + s.workDate);
    m_paneHelp->setText(QStringLiteral("按F1键查看帮助文档  ") + s.helpUrl);
    // The link takes the skin's link colour so it reads in every skin.
    const QString ink = QApplication::palette().color(QPalette::Link).name();
    m_link->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">访问项目网站</a>")
                        .arg(s.helpUrl.toHtmlEscaped(), ink));
    m_link->setToolTip(s.helpUrl);
    setWindowTitle(QStringLiteral("Quorvane财务管理系统 [") + s.unitShortName + QStringLiteral("] 2014V1"));
}

// The skin name comes from the open account's preferences. If that skin cannot be applied,
// iMaginary is tried once, but not when the stored name already was iMaginary.
void TF_MainForm::applyStoredSkin()
{
    const QString name = preferences::skinName(m_dm.account());
    if (!TF_Skin::ChangeSkin(name) && name != QStringLiteral("iMaginary"))
        TF_Skin::ChangeSkin(QStringLiteral("iMaginary"));
}

// The order matters: the account-set information is loaded into the session before the schema
// upgrade reads its code levels. All three steps share one guarded call, so a failure skips the
// later steps, while status and buttons are still refreshed.
void TF_MainForm::activate()
{
    SessionState &s = m_ctx.session();
    guarded([&] {
        applyStoredSkin();
        logon::loadAccountSetInfo(m_dm, s);
        schemaupgrade::updateCwgl(m_dm.account(), s.codeLevels());
    });
    refreshStatus();
    refreshButtons();
}

// The skin chooser is opened directly; every other entry uses its registered opener, and an entry
// with no opener does nothing. activate runs after each call, even a refused one, so the session
// and status pick up whatever the opened window changed.
void TF_MainForm::runFunction(const MainFunction &fn)
{
    SessionState &s = m_ctx.session();
    guarded([&] {
        functions::Opener open;
        if (fn.id == kSkinId)
            open = [this](const AppContext &, QWidget *) {
                skinWindow()->exec();
                return functions::FunctionResult();
            };
        else
            open = functions::opener(fn.id);
        if (!open)
            return;
        // Both access checks read the open account database for the session's operator.
        if (fn.access == MainFunction::Access::AdministratorOnly) {
            if (!changelog::mayRead(m_dm.account(), s.operatorName)) {
                messages::info(this, changelog::msgAdministratorOnly());
                return;
            }
        } else if (fn.access == MainFunction::Access::Right) {
            const Outcome allowed = rights::require(m_dm.account(), s.operatorName, fn.right);
            if (!allowed.ok) {
                messages::info(this, allowed.message);
                return;
            }
        }
        // The follow-up single voucher page opens only when the first window asks for it and the
        // page is registered.
        const functions::FunctionResult answer = open(m_ctx, this);
        // The voucher query and its review may ask for the single voucher page next.
        if (answer.openVoucherPage)
            if (const functions::Opener page = functions::opener(QStringLiteral("TF_Pzcx_One")))
                page(m_ctx, this);
    });
    activate();
}

// The stored skin is applied before the login so the login dialog already has that look. On
// cancel, m_ending is set before close() so closeEvent skips the confirmation, and endRequested is
// emitted once, here.
bool TF_MainForm::firstLogin()
{
    guarded([this] { applyStoredSkin(); });
    if (!loginWindow()->run(TF_Login::Purpose::FirstLogin)) {
        m_ending = true;
        Q_EMIT endRequested(0);
        close();
        return false;
    }
    activate();
    return true;
}

// A true result means the login has filled the session, so the set information is reloaded. On
// cancel, TF_Login::reject has already reopened the previous set. activate runs in both cases.
void TF_MainForm::changeOperator()
{
    // The change of operator (the old caller tag "hb"); a login answers whether it took place.
    if (loginWindow()->run(TF_Login::Purpose::ChangeOperator))
        guarded([&] { logon::loadAccountSetInfo(m_dm, m_ctx.session()); });
    activate();
}

void TF_MainForm::lockScreen() { lockWindow()->exec(); }

void TF_MainForm::openReadme()
{
    // When openInBrowser reports failure, the program's own help window is shown instead.
    if (openInBrowser(QUrl::fromLocalFile(readmePath())))
        return;
    // No desktop browser: the guide in the program's own help window.
    helpWindow()->exec();
}

// Each window getter below creates its dialog on first use, parented to this window, and returns
// the same instance afterwards.
TF_Login *TF_MainForm::loginWindow()
{
    if (!m_login)
        m_login = new TF_Login(m_ctx, this);
    return m_login;
}

TF_Skin *TF_MainForm::skinWindow()
{
    if (!m_skin)
        m_skin = new TF_Skin(m_ctx, this);
    return m_skin;
}

TF_Xtsd *TF_MainForm::lockWindow()
{
    if (!m_lock)
        m_lock = new TF_Xtsd(m_ctx, this);
    return m_lock;
}

TF_Bqjl *TF_MainForm::notesWindow()
{
    if (!m_notes)
        m_notes = new TF_Bqjl(m_dm.home(), this);
    return m_notes;
}

TF_PwdModi *TF_MainForm::passwordWindow()
{
    if (!m_password)
        m_password = new TF_PwdModi(m_ctx, this);
    return m_password;
}

TF_Rjbz *TF_MainForm::helpWindow()
{
    if (!m_help)
        m_help = new TF_Rjbz(m_ctx, this);
    return m_help;
}

// Only the first show acts. The zero-delay timer runs the modal login from the event loop once the
// window is on screen, not inside the show event.
void TF_MainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_loginOnFirstShow)
        QTimer::singleShot(0, this, [this] { firstLogin(); });
}

// m_ending is set either by a cancelled first login or by a confirmed exit. In both cases
// endRequested is emitted exactly once, and a declined confirmation keeps the window open.
void TF_MainForm::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    if (!messages::ask(this, QStringLiteral("是否要退出系统？"))) {
        event->ignore();
        return;
    }
    m_ending = true;
    event->accept();
    Q_EMIT endRequested(0);
}

void TF_MainForm::keyPressEvent(QKeyEvent *event)
{
    // F1 and F2 act only without modifiers; every other key goes to the base class.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F1) {
        openReadme();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F2) {
        lockScreen();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TF_MainForm::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse release on the help pane opens the session's help URL, and the event is consumed.
    if (watched == m_paneHelp && event->type() == QEvent::MouseButtonRelease) {
        openInBrowser(QUrl(m_ctx.session().helpUrl));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qv::ui
