#pragma once

#include "session/AppContext.h"
#include "vouchers/CommonVouchers.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qv::ui {

class CommonVoucherForm;
class DataGrid;

// 设置常用凭证: the common vouchers, newest first, with the lines of the current one below.
// Search box tKey with 查询(F2) (code or name containing the text); 增加(F3), 修改(F4),
// 删除(Del) after the question, 打印 (the list, report cypzlist.fr3), 查看 (the current common
// voucher with its lines, report cypz.fr3), 导出 (.xlsx), 退出(Esc). Grids cxGrid1View (list)
// and cxGrid2View (lines), label lblMx.
//
// Opened by a voucher window as a picker (pick): a double click takes the common voucher and
// closes; opened from the main window a double click does nothing.
class TF_Cypz : public QDialog {
    Q_OBJECT
public:
    explicit TF_Cypz(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }

    // Shows the list as a picker; the code of the common voucher double-clicked, empty when
    // the window was left otherwise.
    static QString pick(const AppContext &ctx, QWidget *parent);

    DataGrid *list() const { return m_list; }
    DataGrid *lines() const { return m_lines; }
    CommonVoucherForm *form() const { return m_form; }
    void setPicking(bool picking) { m_picking = picking; }
    QString chosenCode() const { return m_chosen; }

    void search();
    void showLines();
    void btnAddClick();
    void btnModiClick();
    void btnDeleClick();
    void btnPrinClick();
    void btnViewClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    CommonVouchers store() const;
    QString currentCode() const;
    bool guarded(const std::function<void()> &action);

    AppContext m_ctx;
    QLineEdit *m_key;
    DataGrid *m_list;
    QLabel *m_caption;
    DataGrid *m_lines;
    CommonVoucherForm *m_form;
    bool m_picking = false;
    QString m_chosen;
};

} // namespace qv::ui
