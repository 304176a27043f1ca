#pragma once

#include "books/QueryStrip.h"
#include "books/QueryWindow.h"
#include "review/VoucherQuery.h"

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;

namespace qv::ui {

// 凭证查询 / 凭证审核: the stored voucher lines of a date range, where vouchers are reviewed
// and unreviewed (all listed at once, or the current one from the right-click menu), deleted,
// handed to modification, printed one by one or in a run, listed on a report, exported and
// imported. Every activation starts again on the working month with all kinds, no search text
// and posted vouchers hidden.
//
// Keys: F2 query, Esc leave; in the grid Enter (or a double click) modifies the current
// voucher and the menu key (or Shift+F10) opens the right-click menu, whose letters choose
// its entries ("审核(W)" toggles the review of the current voucher).
//
// Controls beside the frame's: comPzzl (kind), chkYdz (查看已登帐凭证); tool buttons btn_Dyck,
// btn_Modi, btn_Check, btn_NoCheck, btn_Dele, btn_Import; the right-click menu barPopupMenu1
// with btnRModi, btnRDele, btnRCheck, btnRChaKan, btnRExport, btnRPrin; the run menu of
// btn_Lxdy with actLxdyPrinter and actLxdyPdf.
class TF_Pzcx : public QueryWindow {
    Q_OBJECT
public:
    explicit TF_Pzcx(const AppContext &ctx, QWidget *parent = nullptr);

    const VoucherQueryResult &result() const { return m_result; }
    // The listed line under the grid's current row.
    const VoucherQueryRow *currentLine() const;
    // Whether the window was left through "单页查看", and the voucher it was on then.
    bool pageRequested() const { return m_pageRequested; }
    std::optional<VoucherKey> pageVoucher() const { return m_pageVoucher; }
    QMenu *contextMenu() const { return m_popup; }

    void btnDyckClick();
    void btnModiClick();
    void setCheck(bool review);
    void btnRCheckClick();
    void btnDeleClick();
    void btnImportClick();
    void printRunToPrinter();
    void printRunToPdf();
    void btnListPrintClick();
    // Sets the right-click menu for the current line and shows it at `globalPos`.
    void popupMenu(const QPoint &globalPos);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    RowTable query(const QueryCriteria &criteria) override;
    QString reportTemplate() const override { return QStringLiteral("pzqd.fr3"); }

private:
    VoucherFilter filter(const QueryCriteria &criteria) const;
    QList<VoucherKey> listedVouchers() const;
    bool askRun();

    QComboBox *m_kind;
    QCheckBox *m_posted;
    QMenu *m_popup;
    QAction *m_rcheck;
    QPushButton *m_modify;
    QPushButton *m_import;
    VoucherQueryResult m_result;
    QueryCriteria m_lastCriteria;
    bool m_pageRequested = false;
    std::optional<VoucherKey> m_pageVoucher;
};

} // namespace qv::ui
