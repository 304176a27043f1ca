#pragma once

#include "masterdata/MasterListWindow.h"

namespace qv::ui {

class RecordDialog;

// 选择常用摘要: the summary picker of voucher entry. "确定(F5)" or a double click takes the
// current row's text; "增加(F3)" and "修改(F4)" create or change a summary on the spot.
class TF_Cyzy_Sele : public MasterListWindow {
    Q_OBJECT
public:
    explicit TF_Cyzy_Sele(const AppContext &ctx, QWidget *parent = nullptr);

    // Shows the picker modally (created once, reused) and returns the chosen summary text,
    // empty when the picker was left without a choice.
    static QString pick(const AppContext &ctx, QWidget *parent);

    QString chosenText() const { return m_chosen; }
    RecordDialog *editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent *event) override;
    RowTable listRows() override;
    bool runAdd() override;
    bool runModify(qint64 id) override;
    void pick() override;

private:
    RecordDialog *m_editor;
    QString m_chosen;
};

} // namespace qv::ui
