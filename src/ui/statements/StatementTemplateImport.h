#pragma once

#include "statements/StatementKind.h"
#include "widgets/ImportWizard.h"

namespace qv::ui {

// The template import of one statement (…_Import), on the import frame: the instructions with a
// link to the shipped spreadsheet template, then the file page, where "导入文件" reads a .xls or
// .xlsx workbook and hands its first sheet to the engine. The engine checks the whole sheet
// before the old template goes, so a refused file leaves the template as it was; the log shows
// every stored template row. importedAny() tells the template window to show the new rows.
// Controls: those of the frame, the log grid cxGridLog.
class StatementTemplateImport : public ImportWizard {
    Q_OBJECT
public:
    StatementTemplateImport(const AppContext &ctx, StatementKind kind, QWidget *parent = nullptr);

protected:
    Run run(const ImportTable &table, const Progress &progress) override;

private:
    const StatementDescription &m_d;
};

} // namespace qv::ui
