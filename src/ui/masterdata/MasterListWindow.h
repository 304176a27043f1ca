#pragma once

#include "common/Outcome.h"
#include "common/RowTable.h"
#include "session/AppContext.h"
#include "widgets/DataGrid.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace qv {
class SqlConnection;
}
namespace qv::report {
class Report;
}

namespace qv::ui {

// The frame the master-data list windows share: a tool row of buttons with their keys, the
// read-only grid keyed by id, double click to modify (or to pick, in a picker), delete with
// its refusal and question, export of the grid, print through a report template. A window
// supplies its core list (typed rows), its add and modify dialogs and its delete rule.
//
// Buttons (objectName, caption, key): btn_Add "增加(F3)" F3, btn_Modi "修改(F4)" F4,
// btn_Dele "删除(Del)" Del, btn_Export "导出", btn_Prin "打印", btn_Ok "确定(F5)" F5,
// btn_Exit "退出(Esc)" Esc.
class MasterListWindow : public QDialog {
    Q_OBJECT
public:
    enum Button { Add = 0x1, Modify = 0x2, Delete = 0x4, Export = 0x8, Print = 0x10, Pick = 0x20 };

    DataGrid *grid() const { return m_grid; }
    // Reloads the rows, keeping the current row on its id when it is still there.
    void reload();

    void btnAddClick();
    void btnModiClick();
    void btnDeleClick();
    void btnExportClick();
    void btnPrinClick();
    void btnOkClick();

    const AppContext &context() const { return m_ctx; }
    // The account set the window works on.
    SqlConnection &db() const { return m_ctx.db(); }
    // Runs an action; an engine error is shown in the "系统提示" box instead of escaping.
    static void guarded(QWidget *parent, const std::function<void()> &action);

protected:
    MasterListWindow(const AppContext &ctx, const QString &objectName, const QString &title, int buttons,
                     QWidget *parent);

    void showEvent(QShowEvent *event) override;

    // The rows to show, from the core.
    virtual RowTable listRows() = 0;
    // Open the add or modify dialog; true when a row was written.
    virtual bool runAdd() { return false; }
    virtual bool runModify(qint64 id) { Q_UNUSED(id); return false; }
    // The refusal that prevents deleting the row, or ok.
    virtual Outcome canDelete(qint64 id) { Q_UNUSED(id); return Outcome::success(); }
    virtual Outcome remove(qint64 id) { Q_UNUSED(id); return Outcome::success(); }
    virtual QString deleteQuestion() const { return QString(); }
    virtual Outcome preparePrint(report::Report &report) { Q_UNUSED(report); return Outcome::success(); }
    // The picker's choice of the current row.
    virtual void pick() {}

    // File name offered by the export dialog.
    QString m_exportName;
    // Printing only when the list has rows.
    bool m_printNeedsRows = false;

private:
    qint64 currentId() const;

    AppContext m_ctx;
    DataGrid *m_grid;
};

} // namespace qv::ui
