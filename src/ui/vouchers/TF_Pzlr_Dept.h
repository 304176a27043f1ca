#pragma once

#include "common/Money.h"
#include "session/AppContext.h"
#include "vouchers/VoucherEntry.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qv::ui {

class DataGrid;
class MoneyEdit;

// 部门数据录入: splits the amount of one voucher line over departments. "加入" (or Enter in the
// amount box) adds an amount to a department (a department the line already has is added
// up), "修改" (or a double click) changes a row, "删除" removes one after a question, and
// "确定(F5)" makes the line's amount the total of the split (an empty split makes it 0).
// "退出(Esc)" leaves the line alone; the department rows stay as they were changed.
//
// Controls: tkmdh, tkm, comJdfx (借/贷, fixed on receipt and payment lines), thjje, comDept,
// tje, grid cxGrid1View (部门名称, 发生额; footer 部门数 and the sum), btnAdd, btnModi, btnDele,
// btnOK, btnExit.
class TF_Pzlr_Dept : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pzlr_Dept(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }

    // Prepares the window for a line: false when it cannot be split (no account code, not
    // the operator's). Refuses when no department exists.
    Outcome open(qint64 lineId);
    Money total() const { return m_total; }
    DataGrid *grid() const { return m_grid; }

    // Shows the window (created once, kept) for a line, after the checks of open(): a line
    // without an account does nothing, an account set without departments gets a message.
    // True when the line was written.
    static bool run(const AppContext &ctx, QWidget *parent, const EntrySession &entrySession, qint64 lineId);

    void btnAddClick();
    void btnModiClick();
    void btnDeleClick();
    void btnOkClick();

private:
    void reloadRows();
    int side() const;
    VoucherEntry entry() const;

    QLabel *m_code;
    QLabel *m_name;
    QComboBox *m_side;
    QLineEdit *m_totalBox;
    QComboBox *m_dept;
    MoneyEdit *m_amount;
    DataGrid *m_grid;
    const EntrySession *m_entrySession = nullptr; // the opener's, set by run()
    qint64 m_lineId = 0;
    Money m_total;
    QList<DepartmentAmount> m_rows;
    AppContext m_ctx;
};

// 修改部门数据: changes the department and amount of one department row of a line.
// Controls: comDept, tje, btnOK, btnExit.
class TF_Pzlr_DeptModi : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pzlr_DeptModi(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }

    void open(const DepartmentAmount &row);
    // The change of the row's amount, once confirmed.
    std::optional<Money> difference() const { return m_difference; }

    // Shows the window (created once, kept) for a row; the change of amount when confirmed.
    static std::optional<Money> run(const AppContext &ctx, QWidget *parent, const EntrySession &entrySession,
                                    const DepartmentAmount &row);

    void btnOkClick();

private:
    QComboBox *m_dept;
    MoneyEdit *m_amount;
    DepartmentAmount m_row;
    const EntrySession *m_entrySession = nullptr; // the opener's, set by run()
    std::optional<Money> m_difference;
    AppContext m_ctx;
};

} // namespace qv::ui
