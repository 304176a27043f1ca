#pragma once

#include "session/AppContext.h"

#include <QDialog>
#include <QIcon>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace qv::ui {

// The chart import wizard ("导入科目帐户"): an introduction, the choice of the year whose
// chart is replaced, then the file and a log of every sheet row as it is imported.
class TF_Kmzh_Import : public QDialog {
    Q_OBJECT
public:
    explicit TF_Kmzh_Import(const AppContext &ctx, QWidget *parent = nullptr);

    // The shipped template beside the program.
    static QString templatePath();
    // Tests and scripted runs replace the open-file dialog (empty path: cancelled).
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

    // Shows step 1..3 (the panels RzPanel1..RzPanel3).
    void showStep(int step);
    int step() const;

    void btnNext2Click();
    void btnImportClick();
    // Reads the workbook at `path` and imports it into the chosen year.
    void importFile(const QString &path);
    void openTemplate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void appendLog(const QString &data, const QString &status, bool imported);

    AppContext m_ctx;
    DataModule &m_dm;
    QStackedWidget *m_steps;
    QComboBox *m_year;
    QLabel *m_msg;
    QLabel *m_num;
    QTableWidget *m_log;
    QPushButton *m_import;
    QIcon m_importedIcon;
    QIcon m_refusedIcon;
};

} // namespace qv::ui
