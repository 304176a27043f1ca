#pragma once

#include "session/AppContext.h"

#include <QDialog>
#include <functional>

class QLabel;
class QTabWidget;
class QTextBrowser;

namespace qv::ui {

// readme.htm beside the program.
QString readmePath();
// Opens a web address or file with the desktop's browser; false when there is none to
// open it.
bool openInBrowser(const QUrl &url);
// Tests put their own opener in place of the desktop's (nothing to put the desktop's back).
void setBrowserOpener(std::function<bool(const QUrl &)> opener);

// The about box: a picture (a click closes it) and the link to the project's address.
class TF_About : public QDialog {
    Q_OBJECT
public:
    explicit TF_About(const AppContext &ctx, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    AppContext m_ctx;
    QLabel *m_link;
};

// The help window: the user guide (readme.htm) on the page "在线帮助", the project's
// address on the page "软件帮助", technical support and the about box.
class TF_Rjbz : public QDialog {
    Q_OBJECT
public:
    explicit TF_Rjbz(const AppContext &ctx, QWidget *parent = nullptr);

    void btnHelpClick();
    void btnSupportClick();
    void btnAboutClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    QTabWidget *m_pages;
    QTextBrowser *m_web1;
    QTextBrowser *m_web2;
    TF_About *m_about = nullptr;
};

} // namespace qv::ui
