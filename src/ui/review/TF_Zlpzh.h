#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv::ui {

// 整理凭证号: renumbers the vouchers of the working month (serials in date order, kind
// numbers per kind). The tick of "将本月凭证进行重新编号" is the confirmation: it enables
// "确定(F5)". Controls: kjrq (the month), chkHf, btnOk, btnExit.
class TF_Zlpzh : public QDialog {
    Q_OBJECT
public:
    explicit TF_Zlpzh(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    QLabel *m_month;
    QCheckBox *m_confirm;
    QPushButton *m_ok;
};

} // namespace qv::ui
