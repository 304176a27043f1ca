#pragma once

#include "session/AppContext.h"

#include <QDialog>
#include <QFrame>

class QLineEdit;
class QPushButton;

namespace qv::ui {

class DataGrid;

// Finds an account of the working year's chart: the search box filters on each keystroke
// over code, name and short code; a category link shows one account class (and empties the
// search box); the last of the two decides what is shown. Choosing (F5, Enter, double click,
// "确定(F5)") emits accountChosen with the focused account's code; an empty list chooses
// nothing. With onlyDetailAccounts set, an account that has sub-accounts is not chosen.
//
// Controls: the panel RzPanel_Kmzh, search box tKey, links lnkKmlx1..lnkKmlx5, grid
// cxGridView (its objectName may be changed by the host), button btnKmzhOk.
class AccountPickerPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool onlyDetailAccounts READ onlyDetailAccounts WRITE setOnlyDetailAccounts)
public:
    explicit AccountPickerPanel(const AppContext &ctx, QWidget *parent = nullptr);

    // Loads the accounts of the working year and empties the search and the category.
    void reload();

    bool onlyDetailAccounts() const { return m_onlyDetail; }
    void setOnlyDetailAccounts(bool only) { m_onlyDetail = only; }

    // The category digit last chosen ("1".."5"), empty after a search or a reload.
    QString categoryFilter() const { return m_category; }
    void filterCategory(const QString &digit);

    DataGrid *grid() const { return m_grid; }
    QLineEdit *searchBox() const { return m_key; }
    // Puts the focus in the search box.
    void focusSearch();

public Q_SLOTS:
    // Emits accountChosen for the focused account, when there is one that may be chosen.
    bool choose();

Q_SIGNALS:
    void accountChosen(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The category links in the link colour, made readable on whatever the panel sits on.
    void applyLinkColors();
    void search(const QString &text);

    AppContext m_ctx;
    DataModule &m_dm;
    QLineEdit *m_key;
    DataGrid *m_grid;
    QPushButton *m_ok;
    QString m_category;
    bool m_onlyDetail = false;
};

// The standalone account picker ("选择会计科目"): the panel in a window. Choosing keeps the
// code as the window's answer (chosenCode) and closes; Esc closes without choosing.
class TF_Kmzh_Sele : public QDialog {
    Q_OBJECT
public:
    explicit TF_Kmzh_Sele(const AppContext &ctx, QWidget *parent = nullptr);

    AccountPickerPanel *panel() const { return m_panel; }
    const AppContext &context() const { return m_ctx; }
    // The code chosen in the last showing; empty when nothing was chosen.
    QString chosenCode() const { return m_chosen; }

    // Shows the picker (created on first use and kept) and returns the chosen code, or an
    // empty text when nothing was chosen.
    static QString pick(const AppContext &ctx, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    AccountPickerPanel *m_panel;
    QString m_chosen;
};

} // namespace qv::ui
