#pragma once

#include "session/AppContext.h"
#include "vouchers/CommonVouchers.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace qv::ui {

// The add (TF_Cypz_Add, "增加常用凭证") and change (TF_Cypz_Modi, "修改常用凭证") window of a
// common voucher: 常用凭证代号 (shown), 常用凭证名称 tmc, 凭证种类 comPzzl (收款, 付款, 转帐),
// 对方科目 tdfkm (digits), and the lines (科目代号, 科目名称, 摘要) in the grid cxGrid1View,
// which always ends with one line without an account. A double click on a 科目代号
// cell opens the account picker; codes can also be typed. 确定(F5) saves through the core's
// checks; 退出(Esc) with unsaved lines asks "当前数据还未保存，是否保存？" (是/否/取消).
//
// The lines are kept in the window, not in a shared working table.
class CommonVoucherForm : public QDialog {
    Q_OBJECT
public:
    explicit CommonVoucherForm(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }

    // Opens as TF_Cypz_Add; the new code when one was saved, empty otherwise.
    QString runAdd();
    // Opens as TF_Cypz_Modi on an existing common voucher; true when saved.
    bool runModify(const QString &code);

    QTableWidget *lineGrid() const { return m_lines; }
    // The account of a line, as chosen in the picker ("该科目已经存在！" when another line has it).
    void setLineAccount(int row, const QString &code);
    // 确定(F5): true when saved (the window then closes).
    bool btnOkClick();

public Q_SLOTS:
    void reject() override;

private:
    CommonVouchers store() const;
    void setLines(const QList<CommonVoucherLine> &lines);
    void ensureBlankLine();
    CommonVoucherDraft draft() const;
    bool hasLines() const;
    void pickAccount(int row);

    AppContext m_ctx;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QComboBox *m_kind;
    QLineEdit *m_counter;
    QTableWidget *m_lines;
    bool m_adding = true;
    bool m_saved = false;
    bool m_filling = false;
};

} // namespace qv::ui
