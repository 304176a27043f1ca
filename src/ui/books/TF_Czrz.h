#pragma once

#include "books/QueryWindow.h"

class QComboBox;

namespace qv::ui {

// 操作日志: the change log of the account set by date range and operator, for the
// administrator; it can be printed and exported, never changed.
class TF_Czrz : public QueryWindow {
    Q_OBJECT
public:
    explicit TF_Czrz(const AppContext &ctx, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    RowTable query(const QueryCriteria &criteria) override;
    QString reportTemplate() const override { return QStringLiteral("czrz.fr3"); }

private:
    QComboBox *m_operator;
    bool m_started = false;
};

} // namespace qv::ui
