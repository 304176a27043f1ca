/*
 * Department list window: lists, adds, modifies, deletes, exports and prints departments through
 * Departments on the window's connection. One RecordDialog with code, name and short-name fields
 * plus three note lines is built in the constructor and reused for both add and modify. Writes
 * (add, modify, remove) build Departments with the session's operator name, while reads and the
 * canDelete check build it without one.
 */
#include "masterdata/TF_Dept.h"

#include "masterdata/Departments.h"
#include "masterdata/RecordDialog.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "widgets/KeptWindow.h"

#include "PrintJobsMasterData.h"

#include <QTableView>
#include <QPointer>

namespace qv::ui {

TF_Dept::TF_Dept(const AppContext &ctx, QWidget *parent)
    : MasterListWindow(ctx, QStringLiteral("TF_Dept"), QStringLiteral("部门管理"), Add | Modify | Delete | Export | Print,
                       parent),
      m_editor(new RecordDialog({{QStringLiteral("tdh"), QStringLiteral("部门代号："), Departments::kMaxCodeLength, true},
                                 {QStringLiteral("tmc"), QStringLiteral("部门名称："), Departments::kMaxNameLength},
                                 {QStringLiteral("tjc"), QStringLiteral("部门简称："), Departments::kMaxNameLength}},
                                {QStringLiteral("说明：部门代号只能输入数字，"),
                                 QStringLiteral("每两位数字代表一级部门，部门"), QStringLiteral("只能逐级建立")},
                                this))
{
    m_exportName = QStringLiteral("部门");
    // The footer pairs a label under the code column with a count under the name column; id and
    // k_mjf travel as hidden fields.
    grid()->setColumns({GridColumn(QStringLiteral("k_dh"), QStringLiteral("代号"), GridFormat::Text, FooterKind::Label,
                                   QStringLiteral("记录数：")),
                        GridColumn(QStringLiteral("k_mc"), QStringLiteral("名称"), GridFormat::Text,
                                   FooterKind::CountValue),
                        GridColumn(QStringLiteral("k_jc"), QStringLiteral("简称")),
                        GridColumn::hiddenField(QStringLiteral("id")),
                        GridColumn::hiddenField(QStringLiteral("k_mjf"))});
    grid()->view()->setColumnWidth(0, 120);
    grid()->view()->setColumnWidth(1, 240);
}

RowTable TF_Dept::listRows() { return Departments(db()).listTable(); }

bool TF_Dept::runAdd()
{
    return m_editor->run(
        QStringLiteral("TF_Dept_Add"), QStringLiteral("增加部门"), {}, true, [this](const QStringList &t) {
            // The three texts are read by position as code, name and short name, matching the
            // field order in the constructor.
            return Departments(db(), context().session().operatorName).add({0, t.at(0), t.at(1), t.at(2)});
        });
}

bool TF_Dept::runModify(qint64 id)
{
    const std::optional<Department> d = Departments(db()).findById(id);
    // An id with no stored department opens no dialog and returns false.
    if (!d)
        return false;
    return m_editor->run(
        QStringLiteral("TF_Dept_Modi"), QStringLiteral("修改部门"), {d->code, d->name, d->shortName}, true,
        [this, id](const QStringList &t) {
            return Departments(db(), context().session().operatorName).modify(id, {id, t.at(0), t.at(1), t.at(2)});
        });
}

// A read only, so no operator name is passed, unlike remove below.
Outcome TF_Dept::canDelete(qint64 id) { return Departments(db()).canDelete(id); }
Outcome TF_Dept::remove(qint64 id)
{
    return Departments(db(), context().session().operatorName).remove(id);
}

Outcome TF_Dept::preparePrint(report::Report &report)
{
    return report::prepareDeptPrint(report, db(), context().session());
}

namespace {
// The static QPointer keeps one window for the whole process between calls, shown modally each
// time.
QV_REGISTER_FUNCTION("TF_Dept", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Dept> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
