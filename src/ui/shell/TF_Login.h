#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace qv::ui {

// The operator login: account set, working date, operator and password. Serves the first
// login (cancelling it ends the program, the caller's decision) and the change of operator
// (once the caller tag "hb": preselects the current set, date and operator; cancelling
// keeps the previous logon and reopens its account set).
//
// run() and exec() answer Accepted after a successful login; the session is then filled.
class TF_Login : public QDialog {
    Q_OBJECT
public:
    explicit TF_Login(const AppContext &ctx, QWidget *parent = nullptr);

    enum class Purpose { FirstLogin, ChangeOperator };
    // Shows the login for the purpose; true after a successful login.
    bool run(Purpose purpose);
    Purpose purpose() const { return m_purpose; }

    // True after a successful login, until the window is shown again.
    bool loginAccepted() const { return m_loginAccepted; }

    void initValue();
    void btnOKClick();
    void btnCancelClick();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refillOperators();
    void focusPassword();

    AppContext m_ctx;
    DataModule &m_dm;
    QDateEdit *m_date;
    QComboBox *m_sets;
    QComboBox *m_operators;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    bool m_loginAccepted = false;
    bool m_filling = false;
    bool m_cancelling = false;
    Purpose m_purpose = Purpose::FirstLogin;
};

} // namespace qv::ui
