#pragma once

#include "masterdata/MasterListWindow.h"

namespace qv::ui {

class RecordDialog;

// 部门管理: the department list with its add (TF_Dept_Add) and modify (TF_Dept_Modi) dialog.
class TF_Dept : public MasterListWindow {
    Q_OBJECT
public:
    explicit TF_Dept(const AppContext &ctx, QWidget *parent = nullptr);
    RecordDialog *editor() const { return m_editor; }

protected:
    RowTable listRows() override;
    bool runAdd() override;
    bool runModify(qint64 id) override;
    Outcome canDelete(qint64 id) override;
    Outcome remove(qint64 id) override;
    QString deleteQuestion() const override { return QStringLiteral("您确定要删除该部门吗？"); }
    Outcome preparePrint(report::Report &report) override;

private:
    RecordDialog *m_editor;
};

} // namespace qv::ui
