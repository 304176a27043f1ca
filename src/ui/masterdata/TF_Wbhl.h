#pragma once

#include "common/Outcome.h"
#include "masterdata/MasterListWindow.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace qv {
struct Currency;
}

namespace qv::ui {

class MoneyEdit;

// The add and modify dialog of a currency (TF_Wbhl_Add / TF_Wbhl_Modi): symbol list comBf,
// read-only name tbb following it, rates tjzhl and ttzhl with four decimals.
class WbhlEditor : public QDialog {
    Q_OBJECT
public:
    explicit WbhlEditor(const AppContext &ctx, QWidget *parent = nullptr);

    // id 0 adds; otherwise the row to modify, shown first.
    void start(qint64 id);
    bool run(qint64 id);
    void btnOkClick();

private:
    void symbolChanged();

    QComboBox *m_symbol;
    QLineEdit *m_name;
    MoneyEdit *m_rate;
    MoneyEdit *m_adjust;
    qint64 m_id = 0;
    AppContext m_ctx;
};

// 设置外币汇率: the currencies and their rates.
class TF_Wbhl : public MasterListWindow {
    Q_OBJECT
public:
    explicit TF_Wbhl(const AppContext &ctx, QWidget *parent = nullptr);
    WbhlEditor *editor() const { return m_editor; }

protected:
    RowTable listRows() override;
    bool runAdd() override { return m_editor->run(0); }
    bool runModify(qint64 id) override { return m_editor->run(id); }
    Outcome canDelete(qint64 id) override;
    Outcome remove(qint64 id) override;
    QString deleteQuestion() const override { return QStringLiteral("您确定要删除该外币汇率吗？"); }
    Outcome preparePrint(report::Report &report) override;

private:
    WbhlEditor *m_editor;
};

} // namespace qv::ui
