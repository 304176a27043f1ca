#pragma once

#include "common/DateShortcuts.h"
#include "common/Outcome.h"
#include "common/RowTable.h"
#include "session/AppContext.h"

#include <QDate>
#include <QDialog>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

namespace qv::report {
class Report;
}

namespace qv::ui {

class DataGrid;

// What the criteria strip holds when a query runs.
struct QueryCriteria {
    QDate from;       // date range (DateRange)
    QDate to;
    int year = 0;     // year and month (YearMonth)
    int month = 0;    // 1..12
    QString search;   // search box, trimmed (Search)
};

// The voucher a row belongs to.
struct VoucherRef {
    QString date; // k_rq
    int serial = 0; // k_lsh
    bool operator==(const VoucherRef &other) const = default;
};

// The frame of the query windows (ledgers, journals, statements, department and cheque
// lists): a criteria strip, the read-only grid with its footer sums, and tool buttons that
// all work from the rows the last query returned: "查看凭证", "打印", "连续打印", "导出",
// "退出". F2 ("查询(F2)") or Enter in the search box runs the query; Esc leaves. A subclass
// supplies the criteria it uses, the core query (typed rows), the report template and, when
// its rows name vouchers, the voucher hook. Unless the subclass sets the grid's columns, the
// grid shows the rows' columns that have a caption, the count under the first and the sums
// under the amounts.
//
// Controls: tdate1, tdate2 and btnMenu (the date shortcut menu PopupMenu_Date), tNian and
// comYue (year and month), tKey (search), btnSearch2; btn_ChaKan, btn_Prin, btn_Lxdy,
// btn_Export, btn_Exit; the grid cxGrid1View.
class QueryWindow : public QDialog {
    Q_OBJECT
public:
    enum Criterion { DateRange = 0x1, YearMonth = 0x2, Search = 0x4 };
    enum Button { ViewVoucher = 0x1, Print = 0x2, PrintVouchers = 0x4, Export = 0x8 };

    const AppContext &context() const { return m_ctx; }
    DataGrid *grid() const { return m_grid; }
    // The rows of the last query (empty before the first).
    const RowTable &rows() const { return m_rows; }
    // The criteria as the strip holds them now.
    QueryCriteria criteria() const;
    void setDateRange(const QDate &from, const QDate &to);
    // Sets the date range of a shortcut (from the working date) and runs the query.
    void applyShortcut(DateShortcut shortcut);
    QMenu *shortcutMenu() const { return m_dateMenu; }

    // The buttons' actions.
    void runQuery();
    void btnViewVoucherClick();
    void btnPrintClick();
    void btnPrintVouchersClick();
    void btnExportClick();

protected:
    QueryWindow(const AppContext &ctx, const QString &objectName, const QString &title, int criteria, int buttons,
                QWidget *parent);

    void showEvent(QShowEvent *event) override;
    // The label before the search box (lblKey); "查询内容：" unless the window names what it searches.
    void setSearchCaption(const QString &caption);

    // The core query for the criteria.
    virtual RowTable query(const QueryCriteria &criteria) = 0;
    // The report template of "打印" (a file under report/); the list layout built from the
    // grid's columns stands in when it is missing.
    virtual QString reportTemplate() const = 0;
    // Fills the report of "打印": by default the rows as frxDBDataset1 and the unit's name as
    // comName.
    virtual void prepareReport(report::Report &report);
    // The voucher of a row: by default the row's k_rq and k_lsh when it has both.
    virtual std::optional<VoucherRef> voucherOf(int row) const;
    // Shows one voucher ("查看凭证"): by default its printed form in the preview.
    virtual void openVoucher(const VoucherRef &voucher);

    // File name offered by "导出".
    QString m_exportName;

private:
    QList<VoucherRef> vouchersOfRows() const;
    Outcome prepareVoucher(report::Report &report, const VoucherRef &voucher);

    AppContext m_ctx;
    int m_criteria;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QMenu *m_dateMenu = nullptr;
    QSpinBox *m_year = nullptr;
    QComboBox *m_month = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_searchLabel = nullptr;
    DataGrid *m_grid;
    RowTable m_rows;
    bool m_shownOnce = false;
};

} // namespace qv::ui
