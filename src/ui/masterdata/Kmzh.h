#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QTabWidget;

namespace qv::ui {

class DataGrid;
class TF_Kmzh_Form;
class TF_Kmzh_Import;

// The chart of accounts of the working year ("设置科目帐户"): one tab per account class,
// adding, modifying and deleting accounts, import, export of a class, printing the whole
// chart and rebuilding the full names.
class TF_Kmzh : public QDialog {
    Q_OBJECT
public:
    explicit TF_Kmzh(const AppContext &ctx, QWidget *parent = nullptr);
    const AppContext &context() const { return m_ctx; }

    // Reloads the five class lists; each keeps its current account when it is still there.
    void reloadAll();
    // The grid of class 1..5, and the one of the active tab.
    DataGrid *grid(int accountClass) const;
    DataGrid *activeGrid() const;
    int activeClass() const; // 1..5

    void btn_AddClick();
    void btn_ModiClick();
    void btn_DeleClick();
    void btn_ImportClick();
    void btn_ExportClick();
    void btn_PrinClick();
    void btnTbClick();

    // The windows opened from here (created on first use).
    TF_Kmzh_Form *addWindow();
    TF_Kmzh_Form *modifyWindow();
    TF_Kmzh_Import *importWindow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload(int accountClass);

    AppContext m_ctx;
    DataModule &m_dm;
    QTabWidget *m_tabs;
    QList<DataGrid *> m_grids;
    TF_Kmzh_Form *m_add = nullptr;
    TF_Kmzh_Form *m_modify = nullptr;
    TF_Kmzh_Import *m_import = nullptr;
};

} // namespace qv::ui
