#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QAction;
class QPushButton;

namespace qv::ui {

class DataGrid;
class TF_Ztgl_Add;
class TF_Ztgl_Kept;

// 帐套管理: the catalog of account sets with add, modify, backup or restore of a set, the
// books earlier restores replaced, and delete. The open set's new names show in the main window once this window closes.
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
    // The books earlier restores replaced, to restore from or delete.
    void keptClick();
    TF_Ztgl_Kept *keptWindow() const { return m_kept; }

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
    TF_Ztgl_Kept *m_kept = nullptr;
};

} // namespace qv::ui
