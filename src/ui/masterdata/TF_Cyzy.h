#pragma once

#include "masterdata/MasterListWindow.h"

namespace qv::ui {

class RecordDialog;

// 设置常用摘要: the common summaries with their add (TF_Cyzy_Add) and change (TF_Cyzy_Modi)
// dialog, which the picker TF_Cyzy_Sele shares.
class TF_Cyzy : public MasterListWindow {
    Q_OBJECT
public:
    explicit TF_Cyzy(const AppContext &ctx, QWidget *parent = nullptr);
    RecordDialog *editor() const { return m_editor; }

    // The dialog, and its add and change runs; true when a row was written.
    static RecordDialog *makeEditor(QWidget *parent);
    static bool addSummary(SqlConnection &db, RecordDialog *editor);
    static bool modifySummary(SqlConnection &db, RecordDialog *editor, qint64 id);
    // The list columns of the summaries (also the picker's).
    static void setSummaryColumns(DataGrid *grid);

protected:
    RowTable listRows() override;
    bool runAdd() override { return addSummary(db(), m_editor); }
    bool runModify(qint64 id) override { return modifySummary(db(), m_editor, id); }
    Outcome remove(qint64 id) override;
    QString deleteQuestion() const override { return QStringLiteral("您确定要删除该常用摘要吗？"); }
    Outcome preparePrint(report::Report &report) override;

private:
    RecordDialog *m_editor;
};

} // namespace qv::ui
