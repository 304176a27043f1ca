#pragma once

#include "session/AppContext.h"
#include "sets/AccountSets.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace qv::ui {

// 帐套管理-增加帐套 (and, started on a stored set, 修改帐套 as TF_Ztgl_Modi): the set's names,
// code levels, the fixed voucher options, base currency, start date and where the books are kept
// (存放位置: a file on this computer, or a PostgreSQL server named by its URL). Creating builds the
// new set's books; modifying changes the four names only, every other control is disabled.
class TF_Ztgl_Add : public QDialog {
    Q_OBJECT
public:
    explicit TF_Ztgl_Add(const AppContext &ctx, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    // The form of a new set: empty names, levels 3-2-2-2-2-2, RMB, the first day of this month.
    void startNew();
    // The form of a stored set, of which only the names can change.
    void startModify(const accountsets::AccountSet &set);
    // The file of the set created by the last successful add.
    QString createdDbName() const { return m_created; }

    void btnOkClick();

private:
    accountsets::SetNames names() const;
    void setEditable(bool editable);
    void showProgress(int done, int total);

    AppContext m_ctx;
    QString m_dbName; // the set being modified; empty while adding
    QString m_created;
    QLineEdit *m_setName;
    QLineEdit *m_unitName;
    QLineEdit *m_unitShort;
    QLineEdit *m_manager;
    QList<QSpinBox *> m_levels;
    QList<QComboBox *> m_options;
    QComboBox *m_currency;
    QLineEdit *m_currencyName;
    QLineEdit *m_year;
    QDateEdit *m_start;
    QComboBox *m_place;      // 存放位置: 本机文件 / 服务器
    QLineEdit *m_serverUrl;  // the server's URL when the set goes there
    QProgressBar *m_progress;
    QPushButton *m_ok;
};

} // namespace qv::ui
