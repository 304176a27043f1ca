#pragma once

#include "session/AppContext.h"
#include "statements/StatementKind.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace qv::ui {

// The template import of one statement (…_Import): the instructions with a link to the shipped
// spreadsheet template, and "导入模板", which reads a .xls or .xlsx workbook and hands its first
// sheet to the engine. The engine checks the whole sheet before the old template goes, so a
// refused file leaves the template as it was; a successful import closes the window (accepted).
// Controls: lHelp (the instructions, with the template link), lMsg, btnImport, btnExit.
class StatementTemplateImport : public QDialog {
    Q_OBJECT
public:
    StatementTemplateImport(const AppContext &ctx, StatementKind kind, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    // The shipped spreadsheet template of the statement, beside the program.
    QString templatePath() const;

    // Tests and scripted runs replace the open-file dialog (empty path: cancelled).
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

    void btnImportClick();
    // Imports the workbook at `path`.
    void importFile(const QString &path);
    void openTemplate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    const StatementDescription &m_d;
    QLabel *m_msg;
    QPushButton *m_import;
};

} // namespace qv::ui
