#pragma once

#include "session/AppContext.h"
#include "vouchers/VoucherImport.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace qv::ui {

class PzImportLogModel;

// The voucher import window ("凭证信息导入"), opened from the voucher query's 导入: an
// introduction with the template link, then the file and a log of every sheet row. One import
// per showing: "导入文件" stays disabled after a run until the window is shown again.
class TF_Pz_Import : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pz_Import(const AppContext &ctx, QWidget *parent = nullptr);
    ~TF_Pz_Import() override;

    const AppContext &context() const { return m_ctx; }

    // The shipped template beside the program.
    static QString templatePath();
    // Tests and scripted runs replace the open-file dialog (empty path: cancelled).
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

    // Shows page 1 (introduction) or 2 (the log), the panels RzPanel1 and RzPanel2.
    void showPage(int page);
    int page() const;

    void btnImportClick();
    // Reads the workbook at `path` and imports it.
    void importFile(const QString &path);
    void openTemplate();
    // True when a run of this showing stored any row.
    bool importedAny() const { return m_importedAny; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext m_ctx;
    QStackedWidget *m_pages;
    QLabel *m_msg;
    QLabel *m_num;
    QTableView *m_log;
    PzImportLogModel *m_model;
    QProgressBar *m_progress;
    QPushButton *m_import;
    bool m_importedAny = false;
};

} // namespace qv::ui
