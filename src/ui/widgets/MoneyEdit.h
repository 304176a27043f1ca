#pragma once

#include "common/Money.h"

#include <QLineEdit>

namespace qv::ui {

// An amount box: takes only what makes a valid amount as it is typed (digits, one decimal
// point, at most `decimals` decimals, a leading minus when negatives are allowed), right-
// aligned. An empty box (or a lone "-" or ".") is zero.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    // The characters a voucher amount may take as keyed, alike in the voucher grid, the amount
    // window and the department window, so that an amount keyed in one is never cut in another.
    static constexpr int kVoucherAmountWidth = 13;

    Money value() const;
    // Shows the amount with `decimals` decimals ("0.00" for zero), rounded half away from zero.
    // A negative amount is shown even when negatives cannot be typed.
    void setValue(Money value);

    void setDecimals(int decimals); // 0..4; default 2
    int decimals() const { return m_decimals; }
    void setAllowNegative(bool allow); // default false
    bool allowNegative() const { return m_allowNegative; }

private:
    void updateValidator();

    int m_decimals = 2;
    bool m_allowNegative = false;
};

} // namespace qv::ui
