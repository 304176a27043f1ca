/*
 * Sets up the common-summary list window over Summaries and, as static helpers, the add and modify
 * dialog, its two runs and the grid columns, which the picker window reuses so both edit and list
 * summaries the same way. The constructor builds one RecordDialog through makeEditor and keeps it
 * for every run; each override opens a fresh Summaries on the window's connection.
 */
#include "masterdata/TF_Cyzy.h"

#include "masterdata/RecordDialog.h"
#include "masterdata/Summaries.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "widgets/KeptWindow.h"

#include "PrintJobsMasterData.h"

#include <QTableView>
#include <QPointer>

namespace qv::ui {

TF_Cyzy::TF_Cyzy(const AppContext &ctx, QWidget *parent)
    : MasterListWindow(ctx, QStringLiteral("TF_Cyzy"), QStringLiteral("设置常用摘要"),
                       Add | Modify | Delete | Export | Print, parent),
      m_editor(makeEditor(this))
{
    m_exportName = QStringLiteral("常用摘要");
    setSummaryColumns(grid());
}

RecordDialog *TF_Cyzy::makeEditor(QWidget *parent)
{
    // Two fields, code then text, with lengths capped by the Summaries limits; the callbacks below
    // read them back by the same positions, t.at(0) and t.at(1).
    return new RecordDialog({{QStringLiteral("tdh"), QStringLiteral("常用摘要代号："), Summaries::kMaxCodeLength},
                             {QStringLiteral("tmc"), QStringLiteral("常用摘要名称："), Summaries::kMaxTextLength}},
                            {}, parent);
}

bool TF_Cyzy::addSummary(SqlConnection &db, RecordDialog *editor)
{
    return editor->run(QStringLiteral("TF_Cyzy_Add"), QStringLiteral("添加常用摘要"), {}, true,
                       [&db](const QStringList &t) { return Summaries(db).add({0, t.at(0), t.at(1)}); });
}

bool TF_Cyzy::modifySummary(SqlConnection &db, RecordDialog *editor, qint64 id)
{
    // An id that no longer has a row returns false without opening the dialog.
    const std::optional<Summary> s = Summaries(db).findById(id);
    if (!s)
        return false;
    return editor->run(QStringLiteral("TF_Cyzy_Modi"), QStringLiteral("修改常用摘要"), {s->code, s->text}, false,
                       [&db, id](const QStringList &t) { return Summaries(db).modify(id, {id, t.at(0), t.at(1)}); });
}

void TF_Cyzy::setSummaryColumns(DataGrid *grid)
{
    grid->setColumns({GridColumn(QStringLiteral("k_dh"), QStringLiteral("代号"), GridFormat::Text, FooterKind::Count),
                      GridColumn(QStringLiteral("k_mc"), QStringLiteral("名称")),
                      GridColumn::hiddenField(QStringLiteral("id"))});
    // Only the two visible columns get widths; the hidden id column is left alone.
    grid->view()->setColumnWidth(0, 120);
    grid->view()->setColumnWidth(1, 300);
}

RowTable TF_Cyzy::listRows() { return Summaries(db()).listTable(); }

Outcome TF_Cyzy::remove(qint64 id) { return Summaries(db()).remove(id); }

Outcome TF_Cyzy::preparePrint(report::Report &report)
{
    return report::prepareSummaryPrint(report, db(), context().session());
}

namespace {
// The static QPointer keeps the one window between calls and turns null once that window is
// destroyed; the function result carries nothing back.
QV_REGISTER_FUNCTION("TF_Cyzy", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Cyzy> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
