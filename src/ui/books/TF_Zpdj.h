#pragma once

#include "books/QueryWindow.h"

#include <QPointer>

class QCheckBox;

namespace qv::ui {

class TF_Zpdj_Add;
class TF_Zpdj_Modi;

// 支票登记: the cheques taken in a date range, searched over number, taker, purpose and
// note; 只看未报销 (chkWbx) keeps the cheques not yet settled, whose total the footer shows;
// adding (F3), modifying (F4, or a double-click) and deleting (Del) cheques.
class TF_Zpdj : public QueryWindow {
    Q_OBJECT
public:
    explicit TF_Zpdj(const AppContext &ctx, QWidget *parent = nullptr);

    void btnAddClick();
    void btnModiClick();
    void btnDelClick();

protected:
    void showEvent(QShowEvent *event) override;
    RowTable query(const QueryCriteria &criteria) override;
    QString reportTemplate() const override { return QStringLiteral("zpdj.fr3"); }
    void prepareReport(report::Report &report) override;

private:
    qint64 currentId() const;

    QCheckBox *m_outstanding = nullptr;
    QPointer<TF_Zpdj_Add> m_add;
    QPointer<TF_Zpdj_Modi> m_modi;
    bool m_started = false;
};

} // namespace qv::ui
