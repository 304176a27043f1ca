#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qv::ui {

// The screen lock: nothing else of the program can be used until the logged-in operator's
// password is typed. It cannot be closed any other way.
class TF_Xtsd : public QDialog {
    Q_OBJECT
public:
    explicit TF_Xtsd(const AppContext &ctx, QWidget *parent = nullptr);

    void btnOKClick();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppContext m_ctx;
    DataModule &m_dm;
    QLabel *m_name;
    QLineEdit *m_password;
    bool m_unlocked = false;
};

} // namespace qv::ui
