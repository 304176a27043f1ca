#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QRadioButton;

namespace qv::ui {

// 软件数据清理(系统初始化): empties the open account set, keeping its accounts, operators and
// departments or returning it to a new set, after offering a backup into the data home's
// backup folder. When the logged-in operator is gone afterwards (only admin is left) the window
// says so and opens the change of operator.
//
// Controls: RzGroupBox_Sjql2, rSele21 (保留基本信息), rSele23 (删除所有数据), btnOK2, btnExit2.
class TF_Sjql : public QDialog {
    Q_OBJECT
public:
    explicit TF_Sjql(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    void btnOK2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    QRadioButton *m_keep;
    QRadioButton *m_everything;
};

} // namespace qv::ui
