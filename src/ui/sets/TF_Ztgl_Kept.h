#pragma once

#include "session/AppContext.h"

#include <QDialog>

namespace qv::ui {

class DataGrid;

// 恢复前的帐套副本: the books each restore replaced, kept in the data folder, with the set they
// belonged to, when they were replaced and their size. One of them can restore its set again
// (a set that is not open, as the account-set list's restore) or be deleted.
class TF_Ztgl_Kept : public QDialog {
    Q_OBJECT
public:
    explicit TF_Ztgl_Kept(const AppContext &ctx, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    void reload();
    void btnRestoreClick();
    void btnDeleClick();
    // True once a set was restored from a copy while the window was open.
    bool restored() const { return m_restored; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    DataGrid *m_grid;
    bool m_restored = false;
};

} // namespace qv::ui
