/*
 * Settlement-method list window: a RecordDialog with code and name fields is built once and reused
 * for add and modify, and SettlementMethods is opened per call on the window's connection. The
 * session operator's name is passed only to add, modify and remove. The base window drives the
 * list, delete confirmation, export and print through the overrides.
 */
#include "masterdata/TF_Jsfs.h"

#include "masterdata/RecordDialog.h"
#include "masterdata/SettlementMethods.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "widgets/KeptWindow.h"

#include "PrintJobsMasterData.h"

#include <QTableView>
#include <QPointer>

namespace qv::ui {

TF_Jsfs::TF_Jsfs(const AppContext &ctx, QWidget *parent)
    : MasterListWindow(ctx, QStringLiteral("TF_Jsfs"), QStringLiteral("设置结算方式"),
                       Add | Modify | Delete | Export | Print, parent),
      m_editor(new RecordDialog(
          {{QStringLiteral("tdh"), QStringLiteral("结算方式代号："), SettlementMethods::kMaxCodeLength},
           {QStringLiteral("tmc"), QStringLiteral("结算方式名称："), SettlementMethods::kMaxNameLength}},
          {}, this))
{
    m_exportName = QStringLiteral("结算方式");
    m_printNeedsRows = true;
    // A label footer under the code and a count under the name; the hidden id column carries the
    // row key.
    grid()->setColumns({GridColumn(QStringLiteral("k_dh"), QStringLiteral("代号"), GridFormat::Text, FooterKind::Label,
                                   QStringLiteral("记录数：")),
                        GridColumn(QStringLiteral("k_mc"), QStringLiteral("名称"), GridFormat::Text,
                                   FooterKind::CountValue),
                        GridColumn::hiddenField(QStringLiteral("id"))});
    grid()->view()->setColumnWidth(0, 120);
    grid()->view()->setColumnWidth(1, 300);
}

RowTable TF_Jsfs::listRows() { return SettlementMethods(db()).listTable(); }

bool TF_Jsfs::runAdd()
{
    return m_editor->run(
        QStringLiteral("TF_Jsfs_Add"), QStringLiteral("增加结算方式"), {}, true, [this](const QStringList &t) {
            // Add starts with empty values; the texts come back in field order, code first.
            return SettlementMethods(db(), context().session().operatorName).add({0, t.at(0), t.at(1)});
        });
}

bool TF_Jsfs::runModify(qint64 id)
{
    const std::optional<SettlementMethod> m = SettlementMethods(db()).findById(id);
    // A row deleted meanwhile makes modify open nothing and return false.
    if (!m)
        return false;
    return m_editor->run(
        QStringLiteral("TF_Jsfs_Modi"), QStringLiteral("修改结算方式"), {m->code, m->name}, false,
        [this, id](const QStringList &t) {
            return SettlementMethods(db(), context().session().operatorName).modify(id, {id, t.at(0), t.at(1)});
        });
}

// Uses no operator name, unlike remove below.
Outcome TF_Jsfs::canDelete(qint64 id) { return SettlementMethods(db()).canDelete(id); }
Outcome TF_Jsfs::remove(qint64 id)
{
    return SettlementMethods(db(), context().session().operatorName).remove(id);
}

Outcome TF_Jsfs::preparePrint(report::Report &report)
{
    return report::prepareMethodPrint(report, db(), context().session());
}

namespace {
// Shown modally; the static QPointer keeps the single window between calls.
QV_REGISTER_FUNCTION("TF_Jsfs", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Jsfs> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
