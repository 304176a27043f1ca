#pragma once

#include "common/ImportTable.h"
#include "common/Outcome.h"
#include "session/AppContext.h"

#include <QDialog>
#include <QSize>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace qv::ui {

class ImportLogModel;

// The frame of every import from a spreadsheet: an introduction with the link to the shipped
// template (RzPanel1), the wizard's own pages, then the file page: "导入文件" chooses the
// workbook, which is read and checked whole before anything is written, and the log grid fills
// with every sheet row (icon, the row, its status) under a progress bar while the core writes
// it in one transaction. A refused file leaves the log empty and "导入文件" enabled; after a run
// the button stays disabled until the window is shown again. A wizard adds only its own pages
// and the call of its core import (run).
// Controls: lHelp, btnStart, btnExit on the introduction; lMsg, lNum, the log grid (named by
// the wizard), pbImport, btnPrev4, btnImport, btnExit4 on the file page.
class ImportWizard : public QDialog {
    Q_OBJECT
public:
    ~ImportWizard() override;

    const AppContext &context() const { return m_ctx; }

    // Tests and scripted runs replace the open-file dialog (empty path: cancelled).
    using FileChooser = std::function<QString(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

    // Page 1 is the introduction, the last page the file and its log.
    void showPage(int page);
    int page() const;
    int pageCount() const;

    void btnImportClick();
    // Reads the workbook at `path` and imports it.
    void importFile(const QString &path);
    void openTemplate();
    QString templatePath() const;
    // True when a run of this showing stored any row.
    bool importedAny() const { return m_importedAny; }

protected:
    struct Texts {
        QString id;             // objectName
        QString title;          // window title
        QString helpTitle;      // caption of the introduction's box
        QString helpHtml;       // the introduction; its link "template" opens the template
        QString templateFile;   // in template/ beside the program
        QString logTitle;       // caption of the log's box
        QString logName;        // objectName of the log grid
        QString dataCaption;    // caption of the log's row column
        int dataWidth = 300;
        QString unreadablePrefix; // put before the reason a file cannot be read
        QSize size{700, 500};
    };
    // One row of the log as the core reports it.
    struct LogRow {
        QString data;
        QString status;
        bool imported = false;
    };
    using Progress = std::function<void(const LogRow &row, int done, int total)>;
    struct Run {
        Outcome outcome; // refused: nothing was written
        QString summary; // "共计：N条信息，成功：A条，失败：R条。"
        int imported = 0;
    };

    ImportWizard(const AppContext &ctx, Texts texts, QWidget *parent);

    // Adds one of the wizard's own pages after the introduction (and its earlier pages); the
    // page is numbered from 2.
    void addPage(QWidget *page);
    // The file page's heading (lMsg), kept while an import runs.
    void setHeading(const QString &text);
    static QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption);
    static QLayout *buttonRow(std::initializer_list<QWidget *> widgets);

    // The wizard's core import of the checked sheet, reporting each row to `progress`.
    virtual Run run(const ImportTable &table, const Progress &progress) = 0;
    // Called on every showing, after the frame has cleared its page; page 1 shows afterwards.
    virtual void reset() {}

    void showEvent(QShowEvent *event) override;

private:
    void clearLog();

    AppContext m_ctx;
    Texts m_texts;
    QStackedWidget *m_pages;
    QWidget *m_filePage;
    QLabel *m_msg;
    QLabel *m_num;
    QTableView *m_log;
    ImportLogModel *m_model;
    QProgressBar *m_progress;
    QPushButton *m_import;
    QString m_heading;
    bool m_importedAny = false;
};

} // namespace qv::ui
