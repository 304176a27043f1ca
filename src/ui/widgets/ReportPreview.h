#pragma once

#include "common/Outcome.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace qv::report {
class Report;
}

namespace qv::ui {

// The print preview of a laid-out report: page through it, zoom, print through the print
// dialog, save as PDF, Esc closes. Controls: btnFirst, btnPrior, btnNext, btnLast,
// btnZoomIn, btnZoomOut, comZoom, btnPrint, btnPdf, btnClose; the page image is pageView.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(report::Report &report, QWidget *parent = nullptr);

    int currentPage() const { return m_page; } // 0-based
    int pageCount() const { return m_count; }
    // Zoom factor (1.0 = paper size on screen) and whether it follows the window's width.
    double zoom() const { return m_zoom; }
    bool fitsWidth() const { return m_fitWidth; }

public Q_SLOTS:
    void showPage(int index);
    void firstPage() { showPage(0); }
    void priorPage() { showPage(m_page - 1); }
    void nextPage() { showPage(m_page + 1); }
    void lastPage() { showPage(m_count - 1); }
    void setZoom(double factor);
    void fitWidth();
    void zoomIn();
    void zoomOut();
    void printWithDialog();
    void saveAsPdf();                    // asks for the file name
    bool saveAsPdf(const QString &path); // shows a failure through the message seam

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void updateControls();
    double screenDotsPerMm() const;

    report::Report &m_report;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QToolButton *m_first = nullptr, *m_prior = nullptr, *m_next = nullptr, *m_last = nullptr;
    int m_page = 0;
    int m_count = 0;
    double m_zoom = 1.0;
    bool m_fitWidth = true;
};

// Shows the report in a modal preview. A report without a usable template (a broken
// file) shows its message in the "系统提示" box instead.
void showReport(QWidget *parent, report::Report &report);
// Sends every page to the default printer without a dialog; the refusal message when
// there is no printer or the report cannot be printed.
Outcome printReportDirect(report::Report &report);

// For tests: with a hook installed, showReport and printReportDirect hand the report to the
// hook (direct = true for printReportDirect) instead of opening a window or printing.
using ReportHook = std::function<void(report::Report &, bool direct)>;
void setReportHook(ReportHook hook);
void clearReportHook();

} // namespace qv::ui
