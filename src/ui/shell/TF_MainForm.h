#pragma once

#include "session/AppContext.h"
#include "session/Rights.h"

#include <QMainWindow>
#include <QPixmap>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace qv::ui {

class TF_Bqjl;
class TF_Login;
class TF_PwdModi;
class TF_Rjbz;
class TF_Skin;
class TF_Xtsd;

// One function button of the main window: the work window it opens (its id in the
// function registry) and the right it needs.
struct MainFunction {
    QString button;      // objectName of the button
    int panel;           // 1, 4, 5 or 6
    QString caption;     // shown under the picture
    QString id;          // registry id (window class); "TF_Skin" is the built-in skin chooser
    // Who may open it: an operator holding `right`, anyone, or the built-in administrator alone.
    enum class Access { Right, Anyone, AdministratorOnly };
    Access access;
    Function right; // read when access is Right
};
const QList<MainFunction> &mainFunctions();

// The home screen: top strip, the four function panels behind the left strip's panel
// buttons, and the status bar. Its first showing applies the stored skin and shows the
// login; cancelling that login ends the program (endRequested). Its activation runs after
// the login and after every work window closes.
class TF_MainForm : public QMainWindow {
    Q_OBJECT
public:
    // With loginOnFirstShow false the caller has logged in already (tests) and calls activate().
    explicit TF_MainForm(const AppContext &ctx, bool loginOnFirstShow = true, QWidget *parent = nullptr);
    ~TF_MainForm() override;

    // The activation sequence: stored skin, account-set information, schema upgrade,
    // help link, title, status bar and the function buttons' state.
    void activate();
    // Shows function panel 1, 4, 5 or 6.
    void showPanel(int panel);
    int currentPanel() const;
    // Clicks of the function buttons, the change of operator and the keys' actions.
    void runFunction(const MainFunction &function);
    void changeOperator();
    void lockScreen();
    void openReadme();
    // Shows the first login; false when it was cancelled (the program is then ending).
    bool firstLogin();

    TF_Login *loginWindow();
    TF_Skin *skinWindow();
    TF_Xtsd *lockWindow();
    TF_Bqjl *notesWindow();
    TF_PwdModi *passwordWindow();
    TF_Rjbz *helpWindow();

Q_SIGNALS:
    // The program should end now (exit code), without the exit question.
    void endRequested(int code);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopStrip();
    QWidget *buildLeftStrip();
    QWidget *buildPanel(int panel, const QString &title);
    void buildStatusBar();
    void refreshButtons();
    void refreshStatus();
    void applyStoredSkin();
    // Runs an action of the window, showing engine errors in the "系统提示" box.
    template <typename F>
    void guarded(F &&action);

    AppContext m_ctx;
    DataModule &m_dm;
    bool m_loginOnFirstShow;
    bool m_shown = false;
    bool m_ending = false;
    QStackedWidget *m_panels = nullptr;
    QList<QToolButton *> m_panelButtons;
    QLabel *m_link = nullptr;
    QLabel *m_paneSet = nullptr;
    QLabel *m_paneOperator = nullptr;
    QLabel *m_paneDate = nullptr;
    QLabel *m_paneClock = nullptr;
    QLabel *m_paneHelp = nullptr;
    TF_Login *m_login = nullptr;
    TF_Skin *m_skin = nullptr;
    TF_Xtsd *m_lock = nullptr;
    TF_Bqjl *m_notes = nullptr;
    TF_PwdModi *m_password = nullptr;
    TF_Rjbz *m_help = nullptr;
};

} // namespace qv::ui
