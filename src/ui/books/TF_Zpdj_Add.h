#pragma once

#include "books/ChequeRegister.h"
#include "session/AppContext.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace qv::ui {

class MoneyEdit;

// 增加支票 (and, with a stored cheque, 修改支票): the cheque's form. "确定(F5)" saves through
// the register, which checks and refuses; the window stays open on a refusal. 尚未报销 (chkWbx,
// ticked for a new cheque) saves it without a 报销日期. Tab follows the fields top to bottom.
class TF_Zpdj_Add : public QDialog {
    Q_OBJECT
public:
    TF_Zpdj_Add(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    // Empties the form for a new cheque (taken today, not yet settled, amount 0).
    void startNew();
    // Fills the form with a stored cheque to modify.
    void startModify(const Cheque &cheque);
    // The form as typed.
    ChequeInput input() const;

    void btnOKClick();

protected:
    // Shown as 修改支票.
    void setModifyTitle();

private:
    AppContext m_ctx;
    std::optional<qint64> m_id; // the cheque being modified
    QDateEdit *m_taken;
    QDateEdit *m_settled;
    QLineEdit *m_taker;
    QLineEdit *m_number;
    QLineEdit *m_purpose;
    QLineEdit *m_note;
    MoneyEdit *m_amount;
    QCheckBox *m_unsettled; // chkWbx: no 报销日期 yet
};

} // namespace qv::ui
