#pragma once

#include "masterdata/MasterListWindow.h"

namespace qv::ui {

class RecordDialog;

// 设置结算方式: the settlement methods with their add (TF_Jsfs_Add) and modify (TF_Jsfs_Modi) dialog.
class TF_Jsfs : public MasterListWindow {
    Q_OBJECT
public:
    explicit TF_Jsfs(const AppContext &ctx, QWidget *parent = nullptr);
    RecordDialog *editor() const { return m_editor; }

protected:
    RowTable listRows() override;
    bool runAdd() override;
    bool runModify(qint64 id) override;
    Outcome canDelete(qint64 id) override;
    Outcome remove(qint64 id) override;
    QString deleteQuestion() const override { return QStringLiteral("您确定要删除该结算方式吗？"); }
    Outcome preparePrint(report::Report &report) override;

private:
    RecordDialog *m_editor;
};

} // namespace qv::ui
