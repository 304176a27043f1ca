#pragma once

#include "review/VoucherPage.h"
#include "session/AppContext.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qv::ui {

class DataGrid;

// 凭证单页查询: the vouchers of a year or a month, one page at a time, in the layout of the
// voucher's kind (receipt, payment, transfer). Pages with "上一张"/"下一张" (PageUp/PageDown),
// jumps to the n-th voucher (number and Enter in tNum), prints the voucher on screen; Enter
// (or a double click) on a line with departments opens their amounts (TF_Pzcx_Dept). Reads
// only: nothing stored changes.
//
// Controls: comYear, comMonth (empty: the whole year), btnSearch2, recAll, btn_Prev, btn_Next,
// tNum, btn_Prin, btn_Exit; panels RzPanel_Skpz, RzPanel_Fkpz, RzPanel_Zzpz with the grids
// cxGrid1View, cxGrid2View, cxGrid3View and the head and foot labels of each (tlsh, tkjh,
// tdfkm, k_dfkm, tdatesk, tzz, ... with the suffixes fk and zz on the other two panels).
class TF_Pzcx_One : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pzcx_One(const AppContext &ctx, QWidget *parent = nullptr);
    ~TF_Pzcx_One() override;

    const AppContext &context() const { return m_ctx; }
    // The next showing starts on this voucher's month and on it; without one, on the
    // computer's year and its first voucher.
    void startAt(const std::optional<VoucherKey> &voucher) { m_start = voucher; }

    const QList<VoucherKey> &vouchers() const { return m_vouchers; }
    int currentIndex() const { return m_index; } // -1: nothing shown
    const VoucherPage &page() const { return m_page; }
    // The grid of the layout shown.
    DataGrid *currentGrid() const;

    void btnSearch2Click();
    void btnNextClick();
    void btnPrevClick();
    void goTo(int number); // 1-based, as typed in tNum
    void btnPrinClick();
    void showDepartments(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Panel;
    void fillYears();
    void showCurrent();
    void showPanel(const Panel &panel);

    AppContext m_ctx;
    QComboBox *m_year;
    QComboBox *m_month;
    QLabel *m_count;
    QLineEdit *m_number;
    QStackedWidget *m_panels;
    QList<Panel *> m_layouts;
    QList<VoucherKey> m_vouchers;
    int m_index = -1;
    VoucherPage m_page;
    std::optional<VoucherKey> m_start;
};

// 部门数据查询: the department amounts of one voucher line, read only. Controls: k_kmdh,
// k_km (labels), the grid cxGrid1View (部门名称, 发生额; count and sum in the footer),
// btnExit ("退出(Esc)").
class TF_Pzcx_Dept : public QDialog {
    Q_OBJECT
public:
    TF_Pzcx_Dept(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    DataGrid *grid() const { return m_grid; }
    // Shows the line's amounts; the window is then opened with exec().
    void showLine(const QString &accountCode, const QString &accountName, qint64 lineId);

private:
    AppContext m_ctx;
    QLabel *m_code;
    QLabel *m_name;
    DataGrid *m_grid;
};

} // namespace qv::ui
