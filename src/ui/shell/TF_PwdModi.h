#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qv::ui {

// The logged-in operator changes the password: current password, new password twice.
class TF_PwdModi : public QDialog {
    Q_OBJECT
public:
    explicit TF_PwdModi(const AppContext &ctx, QWidget *parent = nullptr);

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    DataModule &m_dm;
    QLabel *m_name;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_new2;
};

} // namespace qv::ui
