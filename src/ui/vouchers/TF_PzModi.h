#pragma once

#include "vouchers/TF_Pzlr.h"
#include "vouchers/VoucherModification.h"

namespace qv::ui {

// 凭证修改: the entry window turned to one stored voucher. Only the voucher's own tab is
// enabled; its header (date, 流水号, 会计号, header account, 支票类型, 支票号码, 财务负责人, 制证,
// 附件) and lines with their department amounts are loaded into the working lines, edited
// with the grids, pickers, amount and department windows of entry, and saved back under the
// same serial and kind numbers ("保存(F5)"), after which the window closes. Closing without a
// save changes nothing stored. 常用凭证(F2) replaces the loaded lines with a common voucher's.
class TF_PzModi : public TF_Pzlr {
    Q_OBJECT
public:
    explicit TF_PzModi(const AppContext &ctx, QWidget *parent = nullptr);

    // Opens the window modally on the stored voucher of that date and serial; a voucher the
    // operator may not modify is refused in the "系统提示" box without opening. True when the
    // modification was saved.
    static bool run(const AppContext &ctx, const QString &date, int serial, QWidget *parent);

    // The voucher the next showing loads.
    void setVoucher(const QString &date, int serial);
    // Whether the showing ended with a saved modification.
    bool returnFlag() const { return m_returnFlag; }
    const StoredVoucherHeader &original() const { return m_original; }

    void initValue() override;
    void btnSaveClick() override;

protected:
    void showEvent(QShowEvent *event) override;
    // The stored voucher stays as it was when the window is left; nothing to ask.
    bool hasUnsavedWork() override { return false; }

private:
    VoucherModification modification() const;

    QString m_date;
    int m_serial = 0;
    StoredVoucherHeader m_original;
    bool m_loaded = false;
    bool m_returnFlag = false;
};

} // namespace qv::ui
