#pragma once

#include "books/QueryWindow.h"

class QCheckBox;

namespace qv::ui {

// 科目汇总表: the level-1 accounts of a month with their opening balances, the month's and the
// year's movements from the closed books. The balance columns are not summed in the footer.
class TF_Kmhzb : public QueryWindow {
    Q_OBJECT
public:
    explicit TF_Kmhzb(const AppContext &ctx, QWidget *parent = nullptr);

protected:
    RowTable query(const QueryCriteria &criteria) override;
    QString reportTemplate() const override { return QStringLiteral("kmhzb.fr3"); }
    void prepareReport(report::Report &report) override;

private:
    QCheckBox *m_all;
};

} // namespace qv::ui
