#pragma once

#include "session/AppContext.h"
#include "statements/StatementKind.h"

#include <QDialog>
#include <QPointer>

namespace qv::ui {

class DataGrid;
class StatementTemplateImport;

// The template of one statement (…_Model): its rows as imported, read-only; "导入模板" opens the
// import, "导出" writes the rows to .xlsx, "打印" prints the template list (not for the funds
// collection statement). Controls: btn_Import, btn_Export, btn_Prin, btn_Exit, the grid
// cxGrid1View.
class StatementTemplateWindow : public QDialog {
    Q_OBJECT
public:
    StatementTemplateWindow(const AppContext &ctx, StatementKind kind, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    DataGrid *grid() const { return m_grid; }

    // Reads the template again.
    void reload();
    void btnImportClick();
    void btnExportClick();
    void btnPrintClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    const StatementDescription &m_d;
    DataGrid *m_grid;
    QPointer<StatementTemplateImport> m_import;
};

} // namespace qv::ui
