#pragma once

#include "books/YearEnd.h"
#include "session/AppContext.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace qv::ui {

// 结转本年收支: shows what the year's income and expenditure accounts hold and makes the
// transfer voucher that brings them to zero against the chosen surplus account (331 by
// default). When December is already closed it asks whether to take December back first.
//
// Controls: lYear, comKm (the surplus account), lSr, lZc, lJy (income, expenditure, surplus),
// lCount (accounts to transfer), btnOk, btnExit.
class TF_Jzsy : public QDialog {
    Q_OBJECT
public:
    explicit TF_Jzsy(const AppContext &ctx, QWidget *parent = nullptr);

    // Fills the window from the books (also on every showing).
    void initValue();
    // Makes the transfer voucher; true when one was made.
    bool btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    BooksPeriod period() const;

    AppContext m_ctx;
    QLabel *m_year;
    QComboBox *m_target;
    QLabel *m_income;
    QLabel *m_expenditure;
    QLabel *m_surplus;
    QLabel *m_count;
    QPushButton *m_ok;
};

} // namespace qv::ui
