#pragma once

#include "books/QueryWindow.h"

class QComboBox;
class QSpinBox;

namespace qv::ui {

// 部门核算: the department split rows of the stored vouchers of a year or a month, for one
// department (with its sub-departments) or all, with the debit and credit sums; under them
// one subtotal per department (gridSubtotals).
class TF_Bmhs : public QueryWindow {
    Q_OBJECT
public:
    explicit TF_Bmhs(const AppContext &ctx, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    RowTable query(const QueryCriteria &criteria) override;
    QString reportTemplate() const override { return QStringLiteral("bmhs.fr3"); }
    void prepareReport(report::Report &report) override;

private:
    QString period() const;

    QSpinBox *m_year;
    QComboBox *m_month;
    QComboBox *m_dept;
    DataGrid *m_subtotals;
    bool m_started = false;
};

} // namespace qv::ui
