#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QComboBox;

namespace qv::ui {

// The skin chooser: a choice in the list is previewed at once; only "确定更换" stores it
// (zw_skin of the open account set). The main window re-applies the stored skin whenever
// it becomes active again, which ends a preview that was not confirmed.
class TF_Skin : public QDialog {
    Q_OBJECT
public:
    explicit TF_Skin(const AppContext &ctx, QWidget *parent = nullptr);

    // Applies a skin to the whole application; false (and the look unchanged) when the
    // name is not offered or its file is missing.
    static bool ChangeSkin(const QString &name);

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    DataModule &m_dm;
    QComboBox *m_skins;
    bool m_filling = false;
};

} // namespace qv::ui
