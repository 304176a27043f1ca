#pragma once

#include "books/Closing.h"
#include "session/AppContext.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv::ui {

// 本月结帐: closes the working month ("结帐(F5)"), takes it back ("反结帐(F6)", enabled by
// its check box), brings the year's income and expenditure into 结余 ("结转本年收支(F7)",
// through TF_Jzsy) and generates the next year's account set ("生成新年度帐套(F4)", enabled by
// its check box; while income or expenditure accounts still hold a balance it offers the
// transfer first). The core does the work and the checks; the window shows its progress texts
// in lMsg and its answers in the message box.
//
// Controls: lZt, lMonth, lUser (account set, working month, operator), lMsg; btnJz, btnFjz,
// btnJzsy, btnNewYear, btnExit; chkFjz, chkNewZt.
class TF_Byjz : public QDialog {
    Q_OBJECT
public:
    explicit TF_Byjz(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    QString progressText() const;

    void btnJzClick();
    void btnFjzClick();
    void btnJzsyClick();
    void btnNewYearClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    BooksPeriod period() const;
    void showProgress(const QString &text);

    AppContext m_ctx;
    QLabel *m_setName;
    QLabel *m_month;
    QLabel *m_user;
    QLabel *m_msg;
    QPushButton *m_close;
    QPushButton *m_reopen;
    QPushButton *m_newYear;
    QPushButton *m_transfer;
    QCheckBox *m_chkReopen;
    QCheckBox *m_chkNewYear;
};

} // namespace qv::ui
