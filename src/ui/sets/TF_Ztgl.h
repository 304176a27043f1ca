#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QAction;
class QPushButton;

namespace qv::ui {

class DataGrid;
class TF_Ztgl_Add;

// 帐套管理: the catalog of account sets with add, modify, backup or restore of a set, and
// delete. The open set's new names show in the main window once this window closes.
class TF_Ztgl : public QDialog {
    Q_OBJECT
public:
    explicit TF_Ztgl(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    DataGrid *grid() const { return m_grid; }
    TF_Ztgl_Add *editor() const { return m_editor; }
    // Reloads the catalog, keeping the current row on its set when it is still listed.
    void reload();

    void btnAddClick();
    void btnModiClick();
    void btnDeleClick();
    void backupClick();
    void restoreClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The file of the selected set; empty when the list is empty.
    QString currentDbName() const;

    AppContext m_ctx;
    DataGrid *m_grid;
    TF_Ztgl_Add *m_editor;
    QAction *m_backup;
    QAction *m_restore;
};

} // namespace qv::ui
