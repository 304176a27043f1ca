#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv::ui {

// 恢复登帐前状态: takes the working month back to its state before closing (the posting marks
// and the month's ledger rows go). "确定(F5)" works only while the check box is ticked.
//
// Controls: kjrq (the working month), chkHf, btnOk, btnExit.
class TF_Hfdzqzt : public QDialog {
    Q_OBJECT
public:
    explicit TF_Hfdzqzt(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    QLabel *m_month;
    QCheckBox *m_check;
    QPushButton *m_ok;
};

} // namespace qv::ui
