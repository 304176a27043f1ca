#pragma once

#include "masterdata/MasterListWindow.h"
#include "masterdata/Operators.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv::ui {

// The add and modify dialog of an operator (TF_User_Add / TF_User_Modi): name tname,
// passwords tpwd and tpwd1, department comDept, the rights tree chkTree (four groups; ticking
// a group ticks all its functions) and chkSele "全选".
class UserEditor : public QDialog {
    Q_OBJECT
public:
    explicit UserEditor(const AppContext &ctx, QWidget *parent = nullptr);

    // id 0 adds; otherwise the operator to modify, shown first.
    void start(qint64 id);
    bool run(qint64 id);
    void btnOkClick();

    QTreeWidget *tree() const { return m_tree; }
    RightTicks ticks() const;
    void setTicks(const RightTicks &ticks);

private:
    void selectAllToggled(bool checked);

    QLineEdit *m_name;
    QLineEdit *m_pwd;
    QLineEdit *m_pwd1;
    QComboBox *m_dept;
    QTreeWidget *m_tree;
    QCheckBox *m_all;
    qint64 m_id = 0;
    AppContext m_ctx;
};

// 人员管理: the operators of the account set with their departments.
class TF_User : public MasterListWindow {
    Q_OBJECT
public:
    explicit TF_User(const AppContext &ctx, QWidget *parent = nullptr);
    UserEditor *editor() const { return m_editor; }

protected:
    RowTable listRows() override;
    bool runAdd() override { return m_editor->run(0); }
    bool runModify(qint64 id) override { return m_editor->run(id); }
    Outcome canDelete(qint64 id) override;
    Outcome remove(qint64 id) override;
    QString deleteQuestion() const override { return QStringLiteral("您确定要删除该操作员吗？"); }

private:
    UserEditor *m_editor;
};

} // namespace qv::ui
