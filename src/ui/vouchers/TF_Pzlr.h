#pragma once

#include "session/AppContext.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherLineGrid.h"

#include <QColor>
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qv::ui {

class AccountPickerPanel;

// 凭证录入: receipt, payment and transfer vouchers keyed on three tabs (red, green, black) into
// the operator's working lines, then saved with their numbers of the month.
//
// Each tab: the title, the header (应借科目/应贷科目 code and name for receipts and payments, 日期,
// 流水号 and 会计号 previews, 支票类型 and 支票号码, 财务负责人, 制证, 附件 … 张), the line grid with
// its footer (行数 and the sums) and the note on blank lines. Below the tabs: 常用凭证(F2),
// 增行(F3), 删行(F4), 保存(F5), 取消(Esc) and the box 凭证保存后自动打印.
//
// Keys: Alt+K (header account), Alt+D (date), Alt+L (支票类型), Alt+H (支票号码) and Alt+F (附件)
// reach the header fields, as the status line lblKeys shows; Tab walks the header in its visual
// order and then into the grid; Ctrl+Tab goes from the grid to the header and back. F2 common vouchers, F3 adds a line, F4 deletes the current line, F5 takes the account
// focused in the picker when it is open and saves otherwise, Esc closes the picker when it is
// open and the window otherwise; Ctrl+PgDn and Ctrl+PgUp turn the tabs. In the grid Enter walks
// 摘要 → 科目代号 → amounts → 部门, and Enter on 部门 adds a line; Ctrl+Enter on 摘要 opens the
// summary picker, Space on 部门 the department window, a click on an amount cell the amount window. Typing in 科目代号 drops the
// account picker down under the cell (Alt+Down or Ctrl+Enter opens it with the focus in its
// search box).
//
// Controls (objectName): cxPageControl1 with cxTab1..cxTab3; receipt tdfkm, k_dfkm, tdatesk,
// tlsh, tkjh, comZplx, tzph, tcwfzr, tzz, tfj, grid cxGrid1View; payment the same with the
// suffix "fk" (k_dfkmfk, ..., grid cxGrid2View); transfer tdatezz, tlshzz, tkjhzz, tcwfzrzz,
// tzzzz, tfjzz, grid cxGrid3View; buttons btnCypz, btnAdd, btnDele, btnSave, btnExit; check
// box chkAutoPrin; picker RzPanel_Kmzh (search box tKey, list cxGridKmzhView).
class TF_Pzlr : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pzlr(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }
    ~TF_Pzlr() override;

    VoucherKind currentKind() const { return m_kind; }
    void setCurrentKind(VoucherKind kind);
    VoucherLineView *view(VoucherKind kind) const;
    VoucherLineModel *lineModel(VoucherKind kind) const;
    LineFooter *footer(VoucherKind kind) const;
    AccountPickerPanel *picker() const { return m_picker; }
    // Serial number of the voucher saved last; empty before a save completes.
    QString lastLsh() const { return m_lastLsh; }
    // The entry session the window's lines belong to while it is open.
    const EntrySession &entrySession() const { return m_entrySession; }

    // New vouchers on every tab (after opening and after each save).
    virtual void initValue();
    void addRow();
    void deleteRow();
    bool setSkDfkm();
    bool setFkDfkm();
    virtual void btnSaveClick();
    void btnExitClick();
    void printPz();
    // 常用凭证(F2): a common voucher chosen in the list replaces the working lines.
    void btnCypzClick();

public Q_SLOTS:
    // Esc or closing: with typed lines asks "当前凭证还未保存，是否保存？" (是/否/取消).
    void reject() override;

protected:
    // True when leaving would lose something typed (the modification window asks nothing).
    virtual bool hasUnsavedWork();
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

    struct Tab {
        VoucherKind kind = VoucherKind::Receipt;
        QWidget *page = nullptr;
        QColor ink;   // the kind's own colour
        QColor color; // the ink as it reads on the skin
        QLabel *title = nullptr;
        QLineEdit *header = nullptr;
        QLabel *headerName = nullptr;
        QString headerChecked;
        QDateEdit *date = nullptr;
        QLineEdit *serial = nullptr;
        QLineEdit *kindNumber = nullptr;
        QComboBox *settlement = nullptr;
        QLineEdit *cheque = nullptr;
        QLineEdit *finManager = nullptr;
        QLineEdit *maker = nullptr;
        QLineEdit *attachments = nullptr;
        VoucherLineModel *model = nullptr;
        VoucherLineView *view = nullptr;
        LineFooter *footer = nullptr;
    };

    QWidget *buildTab(Tab &tab);
    void applyKindColors();
    Tab &tab(VoucherKind kind);
    const Tab &tab(VoucherKind kind) const;
    Tab &current() { return tab(m_kind); }
    bool checkHeader(Tab &tab);
    void tabChanged(int index);
    // Ctrl+Tab: from the grid to the first header field, from the header into the grid.
    void toggleHeaderAndGrid();
    // The keys of the current tab's header in the status line.
    void showKeys();
    void focusGrid(Tab &tab);
    void openAmountWindow(VoucherKind kind, int row, LineField field);
    void openDepartmentWindow(VoucherKind kind, int row);
    // Opens a window working on one line (amount, departments), then shows the line again.
    void openLineWindow(VoucherKind kind, int row, const std::function<void(qint64)> &open);
    void pickSummary(VoucherKind kind, int row);
    VoucherEntry entry() const;
    bool guarded(const std::function<void()> &action);
    // The steps before a save: the picker's choice, a header account not yet checked, the
    // open editor; false when there is nothing to save.
    bool readyToSave(Tab &tab);
    VoucherHeader headerOf(const Tab &tab) const;
    void showSaveRefusal(Tab &tab, const SaveResult &result);

    AppContext m_ctx;
    DataModule &m_dm;
    // Started when the window opens, ended when it closes; the grids and line windows key
    // into it.
    EntrySession m_entrySession;
    QTabWidget *m_tabs;
    Tab m_tab[3];
    AccountPickerPanel *m_picker;
    QCheckBox *m_autoPrint;
    QPushButton *m_cypz;
    QLabel *m_keys;
    VoucherKind m_kind = VoucherKind::Receipt;
    QString m_lastLsh;
    bool m_activating = false;
    bool m_checking = false;
};

} // namespace qv::ui
