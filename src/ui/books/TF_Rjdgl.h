#pragma once

#include "books/DailySheet.h"
#include "session/AppContext.h"

#include <QDialog>

class QDateEdit;

namespace qv::ui {

class DataGrid;

// 日结单管理: the day's sheet lines of the cash and the bank account (computed from the
// vouchers and stored for the operator), printed as "货币现金收支日报表". Opens on the working
// date and computes at once; F2 computes the chosen day.
//
// Controls: tdate1, btnSearch2, btn_Prin, btn_Export, btn_Exit; the grid cxGrid1View.
class TF_Rjdgl : public QDialog {
    Q_OBJECT
public:
    explicit TF_Rjdgl(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    DataGrid *grid() const { return m_grid; }
    const QList<DailySheetLine> &lines() const { return m_lines; }
    void setDay(const QDate &day);

    void btnSearch2Click();
    void btnPrinClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    QDateEdit *m_day;
    DataGrid *m_grid;
    QString m_shownDay;
    QList<DailySheetLine> m_lines;
};

} // namespace qv::ui
