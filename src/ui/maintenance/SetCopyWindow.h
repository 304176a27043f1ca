#pragma once

#include "session/AppContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qv::ui {

// The four backup and restore windows, alike but for what they copy:
//   TF_Backup        数据备份                 the open set into a chosen folder
//   TF_Restore       数据恢复                 a chosen file over the open set
//   TF_Ztgl_BackUp   帐套数据备份到文件       a set of the account-set list into a folder
//   TF_Ztgl_Restore  从备份文件恢复帐套数据   a chosen file over a set that is not open
// The progress bar follows the copy; "备份完成！"/"恢复完成！" only after the copy was checked.
//
// Controls: ztname, dwname, tPath (read-only), btnBack (folder or file chooser), progressBar,
// btnOK, btnExit.
class SetCopyWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Backup, Restore, SetBackup, SetRestore };

    // `dbName` names the set for the set windows; the open set is used otherwise.
    SetCopyWindow(const AppContext &ctx, Kind kind, const QString &dbName, QWidget *parent = nullptr);

    const AppContext &context() const { return m_ctx; }
    Kind kind() const { return m_kind; }
    // Switches a kept set window to another set of the list.
    void setDbName(const QString &dbName) { m_dbName = dbName; }
    // True after a restore completed (until the window is shown again).
    bool restored() const { return m_restored; }

    void btnBackClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool isRestore() const { return m_kind == Kind::Restore || m_kind == Kind::SetRestore; }
    void showProgress(double fraction);

    AppContext m_ctx;
    Kind m_kind;
    QString m_dbName;
    QLabel *m_name;
    QLabel *m_unit;
    QLineEdit *m_path;
    QProgressBar *m_progress;
    QPushButton *m_ok;
    QPushButton *m_exit;
    QPushButton *m_browse;
    bool m_restored = false;
};

} // namespace qv::ui
