#pragma once

#include "session/AppContext.h"
#include "statements/Budgets.h"

#include <QDialog>
#include <functional>

class QLabel;
class QSpinBox;
class QTableWidget;

namespace qv::ui {

// 预算录入: the budgets of a year for the accounts of the budget statement (预决算表), keyed in
// the grid (核定预算数, 预算数), saved all at once with 保存(F5), imported from or exported to an
// .xlsx sheet. The statement reads them when it is generated.
//
// Controls: tNian (year), cxGrid1View (科目代号, 科目名称, 核定预算数, 预算数; the amounts are
// edited in place), btnSave, btnImport, btnExport, btnExit, lblMsg.
class TF_Yjsb_Ys : public QDialog {
    Q_OBJECT
public:
    explicit TF_Yjsb_Ys(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }

    QTableWidget *grid() const { return m_grid; }
    // Shows the budgets of a year (the working year when the window opens).
    void load(int year);
    // The budgets as keyed; refused with the row when an amount cannot be read.
    bool btnSaveClick();
    void importFile(const QString &path);
    void exportFile(const QString &path);

    // Tests and scripted runs replace the file dialogs: given the parent and whether a file is
    // to be written, the chooser returns a path (empty: cancelled).
    using FileChooser = std::function<QString(QWidget *parent, bool save)>;
    static void setFileChooser(FileChooser chooser);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString year() const;
    QString chooseFile(bool save);

    AppContext m_ctx;
    QSpinBox *m_year;
    QTableWidget *m_grid;
    QLabel *m_msg;
    bool m_loading = false;
};

} // namespace qv::ui
