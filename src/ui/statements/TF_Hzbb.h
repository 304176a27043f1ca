#pragma once

#include "session/AppContext.h"
#include "statements/Consolidation.h"
#include "statements/StatementKind.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace qv::ui {

class DataGrid;

// 汇总报表: sums one month's statement over the sets ticked in the list. The operator's name is
// the one logged in; the password typed here opens each set, where the operator needs the
// statement's right. "汇总(F5)" shows the sum in the statement's grid, "导出" writes it to
// .xlsx, "打印" prints it on the statement's form under the name in 汇总单位.
// Controls: comBb, tNian, comYue, lstZt, btn_All, tDw, tPwd, btn_Hz, btn_Export, btn_Prin,
// btn_Exit and the grid cxGrid1View.
class TF_Hzbb : public QDialog {
    Q_OBJECT
public:
    explicit TF_Hzbb(const AppContext &ctx, QWidget *parent = nullptr);

    StatementKind kind() const;
    // Sums the ticked sets; the grid shows the result, or stays empty after a refusal.
    void btnHzClick();
    void btnExportClick();
    void btnPrintClick();
    const consolidation::Result &result() const { return m_result; }

private:
    void showKind();

    AppContext m_ctx;
    QComboBox *m_kind = nullptr;
    QSpinBox *m_year = nullptr;
    QComboBox *m_month = nullptr;
    QListWidget *m_sets = nullptr;
    QList<consolidation::Source> m_sources; // the list's sets, row by row
    QLineEdit *m_unit = nullptr;
    QLineEdit *m_password = nullptr;
    DataGrid *m_grid = nullptr;
    consolidation::Result m_result;
    StatementKind m_resultKind = StatementKind::Balance;
    QString m_resultMonth;
};

} // namespace qv::ui
