#pragma once

#include "common/Money.h"
#include "session/AppContext.h"
#include "vouchers/VoucherEntry.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qv::ui {

class MoneyEdit;

// 录入凭证金额: an adding machine for the amount of one voucher line. It starts from the
// line's amount (on a transfer line, the amount of the side it was opened for); Enter adds
// the amount typed (a negative one subtracts), "确定(F5)" adds what is still typed and writes
// the total to the line, "退出(Esc)" leaves the line alone.
//
// Controls: tkmdh, tkm (the line's account), thjje (total), tje (amount), btnOK, btnExit.
class TF_Pzlr_Je : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pzlr_Je(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }

    // Prepares the window for a line; false when the line is not the operator's.
    bool open(qint64 lineId, AmountSide side);
    Money total() const { return m_total; }

    // Shows the window (created once, kept) for a line; true when the line was written.
    static bool run(const AppContext &ctx, QWidget *parent, const EntrySession &entrySession, qint64 lineId,
                    AmountSide side);

    void btnOkClick();

private:
    bool addTyped(); // false (and told) when the total would leave the range
    void showTotal();
    VoucherEntry entry() const;

    QLabel *m_code;
    QLabel *m_name;
    QLineEdit *m_totalBox;
    MoneyEdit *m_amount;
    const EntrySession *m_entrySession = nullptr; // the opener's, set by run()
    qint64 m_lineId = 0;
    AmountSide m_side = AmountSide::Debit;
    Money m_total;
    AppContext m_ctx;
};

} // namespace qv::ui
