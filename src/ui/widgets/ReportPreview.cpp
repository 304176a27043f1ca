/*
 * Shows a Report in a modal preview that draws one page at a time as an image at the current zoom.
 * Toolbar buttons, the zoom box and keys all lead to showPage, setZoom or fitWidth. Each of these
 * calls render, which redraws the page and then calls updateControls to refresh the page label,
 * the enabled state of the navigation buttons and the zoom box. showReport and printReportDirect
 * check for a template first, then hand the report to a test hook if one is installed, else
 * preview or print it.
 */
#include "ReportPreview.h"

#include "Messages.h"
#include "Report.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// A function-local static hook, empty by default, which leaves showReport and printReportDirect on
// their real paths.
ReportHook &hook()
{
    static ReportHook h;
    return h;
}

// The zoom limits match the smallest and largest steps, so zoomIn and zoomOut end exactly on a
// step.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
const QList<int> kZoomSteps = {25, 50, 75, 100, 125, 150, 200, 300, 400};

// Buttons take no focus, so the keyboard focus stays on the scroll area given focus in showEvent.
// The tooltip falls back to the button text.
QToolButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &tip = QString())
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip.isEmpty() ? text : tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

ReportPreview::ReportPreview(report::Report &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(report.title()));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The page count is read once here; pages the report gains later are not seen by this dialog.
    m_count = report.pageCount();

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    auto *print = makeButton(this, "btnPrint", QStringLiteral("打印"), QStringLiteral("打印 (Ctrl+P)"));
    auto *pdf = makeButton(this, "btnPdf", QStringLiteral("另存为PDF"));
    m_first = makeButton(this, "btnFirst", QStringLiteral("首页"), QStringLiteral("首页 (Ctrl+Home)"));
    m_prior = makeButton(this, "btnPrior", QStringLiteral("上一页"), QStringLiteral("上一页 (PgUp)"));
    m_next = makeButton(this, "btnNext", QStringLiteral("下一页"), QStringLiteral("下一页 (PgDn)"));
    m_last = makeButton(this, "btnLast", QStringLiteral("末页"), QStringLiteral("末页 (Ctrl+End)"));
    auto *zoomOutBtn = makeButton(this, "btnZoomOut", QStringLiteral("缩小"), QStringLiteral("缩小 (-)"));
    auto *zoomInBtn = makeButton(this, "btnZoomIn", QStringLiteral("放大"), QStringLiteral("放大 (+)"));
    auto *close = makeButton(this, "btnClose", QStringLiteral("关闭"), QStringLiteral("关闭 (Esc)"));

    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("comZoom"));
    m_zoomBox->setFocusPolicy(Qt::NoFocus);
    // Item data 0 marks fit-width; every other item carries its percent, which the activated
    // handler divides by 100.
    m_zoomBox->addItem(QStringLiteral("适合宽度"), 0);
    for (int z : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z);

    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("labPage"));

    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addSpacing(12);
    bar->addWidget(m_first);
    bar->addWidget(m_prior);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(12);
    bar->addWidget(zoomOutBtn);
    bar->addWidget(m_zoomBox);
    bar->addWidget(zoomInBtn);
    bar->addStretch(1);
    bar->addWidget(close);

    // The label is created without a parent; setWidget places it inside the scroll area.
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollPages"));
    m_scroll->setWidget(m_view);
    // A resizable widget with centred alignment keeps a page smaller than the viewport centred.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(print, &QToolButton::clicked, this, &ReportPreview::printWithDialog);
    connect(pdf, &QToolButton::clicked, this, qOverload<>(&ReportPreview::saveAsPdf));
    connect(m_first, &QToolButton::clicked, this, &ReportPreview::firstPage);
    connect(m_prior, &QToolButton::clicked, this, &ReportPreview::priorPage);
    connect(m_next, &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(m_last, &QToolButton::clicked, this, &ReportPreview::lastPage);
    connect(zoomInBtn, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    connect(zoomOutBtn, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // activated fires only on a user choice, so the setCurrentIndex calls in updateControls do not
    // loop back into setZoom.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const int percent = m_zoomBox->itemData(index).toInt();
        if (percent == 0)
            fitWidth();
        else
            setZoom(percent / 100.0);
    });

    // At this point the controls only reflect the page count; the page image is first drawn in
    // showEvent, once the viewport has its real width.
    resize(900, 700);
    updateControls();
}

// Converts logical dots per inch to dots per millimetre; at 96 dpi this gives about 3.78.
double ReportPreview::screenDotsPerMm() const { return logicalDpiX() / 25.4; }

void ReportPreview::showPage(int index)
{
    if (m_count == 0)
        return;
    // An out-of-range index is clamped, so with 5 pages index 7 shows page 4 and -1 shows page 0.
    // priorPage on the first page therefore ends at the early return below. A null pixmap forces
    // the first render even when the index is unchanged.
    index = std::clamp(index, 0, m_count - 1);
    if (index == m_page && !m_view->pixmap().isNull())
        return;
    m_page = index;
    render();
    m_scroll->verticalScrollBar()->setValue(0);
}

// Choosing an explicit zoom leaves fit-width mode. The factor is clamped, e.g. 5.0 becomes 4.0.
void ReportPreview::setZoom(double factor)
{
    m_fitWidth = false;
    m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    render();
}

void ReportPreview::fitWidth()
{
    m_fitWidth = true;
    render();
}

void ReportPreview::zoomIn()
{
    // Picks the first step above the current zoom. The 1e-6 margin keeps an exact 1.0 from
    // matching the 100% step, so 1.0 goes to 1.25. A fit-width zoom of 0.83 goes to 1.0. At 4.0 no
    // step is larger, so the zoom stays at the maximum.
    for (int z : kZoomSteps)
        if (z / 100.0 > m_zoom + 1e-6) {
            setZoom(z / 100.0);
            return;
        }
    setZoom(kMaxZoom);
}

void ReportPreview::zoomOut()
{
    // The mirror of zoomIn: walks the steps downward for the first one below the current zoom,
    // falling back to the minimum.
    for (auto it = kZoomSteps.crbegin(); it != kZoomSteps.crend(); ++it)
        if (*it / 100.0 < m_zoom - 1e-6) {
            setZoom(*it / 100.0);
            return;
        }
    setZoom(kMinZoom);
}

void ReportPreview::render()
{
    const QSizeF paper = m_report.paperSize();
    if (m_fitWidth) {
        // Fit-width leaves a 24-pixel margin. For example, a viewport 824 pixels wide and 210 mm
        // paper at 96 dpi give 800 / 793.7, a zoom of about 1.008.
        const int available = m_scroll->viewport()->width() - 24;
        m_zoom = std::clamp(available / (paper.width() * screenDotsPerMm()), kMinZoom, kMaxZoom);
    }
    if (m_count > 0) {
        const qreal ratio = devicePixelRatioF();
        // The image is drawn in device pixels, so it stays sharp on high-DPI screens.
        // setDevicePixelRatio then shows it at its logical size.
        const double dotsPerMm = m_zoom * screenDotsPerMm() * ratio;
        QImage image(QSize(int(paper.width() * dotsPerMm + 0.5), int(paper.height() * dotsPerMm + 0.5)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The painter lives in its own block so painting is finished before the image is
            // turned into a pixmap.
            QPainter p(&image);
            m_report.renderPage(p, m_page, dotsPerMm);
            p.setPen(Qt::gray);
            p.drawRect(image.rect().adjusted(0, 0, -1, -1));
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        m_view->setPixmap(pixmap);
    } else {
        m_view->setText(QStringLiteral("没有可显示的页面"));
    }
    updateControls();
}

void ReportPreview::updateControls()
{
    m_pageLabel->setText(m_count > 0 ? QStringLiteral("第 %1 / %2 页").arg(m_page + 1).arg(m_count)
                                     : QStringLiteral("第 0 / 0 页"));
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < m_count - 1);
    m_last->setEnabled(m_page < m_count - 1);
    // The box is cleared first, then the rounded percent is looked up. For example, 1.25 gives
    // 125, which selects the 125% item.
    m_zoomBox->setCurrentIndex(m_fitWidth ? 0 : -1);
    if (!m_fitWidth) {
        const int percent = int(std::lround(m_zoom * 100));
        const int found = m_zoomBox->findData(percent);
        if (found >= 0)
            m_zoomBox->setCurrentIndex(found);
        else
            m_zoomBox->setEditText(QStringLiteral("%1%").arg(percent));
    }
}

void ReportPreview::printWithDialog()
{
    // With no pages no print dialog opens. The dialog limits the page range to 1 through the page
    // count, and a failure from print is shown through the message seam.
    if (m_count == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report.title());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, m_count);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Outcome o = m_report.print(printer);
    if (!o.ok)
        messages::error(this, o.message);
}

void ReportPreview::saveAsPdf()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString name = m_report.title().isEmpty() ? QStringLiteral("report") : m_report.title();
    // Characters not allowed in file names are replaced, so a title "A/B" suggests "A_B.pdf"; an
    // empty title suggests "report.pdf" in the documents folder.
    name.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("_"));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为PDF"),
                                                      QDir(dir).filePath(name + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // An empty path means the dialog was cancelled. ".pdf" is appended unless the name already
    // ends with it in any case, so "x.PDF" is kept as typed.
    saveAsPdf(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf"));
}

bool ReportPreview::saveAsPdf(const QString &path)
{
    // Returns the outcome so callers can tell success, after any failure has already been shown.
    const Outcome o = m_report.savePdf(path);
    if (!o.ok)
        messages::error(this, o.message);
    return o.ok;
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: priorPage(); return;
    case Qt::Key_Home:
        if (ctrl) {
            firstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            lastPage();
            return;
        }
        break;
    case Qt::Key_Plus:
    // Equal also zooms in, so the unshifted key that carries '+' on common layouts works. Home and
    // End without Ctrl fall through to the dialog.
    case Qt::Key_Equal: zoomIn(); return;
    case Qt::Key_Minus: zoomOut(); return;
    case Qt::Key_P:
        if (ctrl) {
            printWithDialog();
            return;
        }
        break;
    default: break;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only fit-width depends on the window size. Before the first show, showEvent does the drawing
    // instead.
    if (m_fitWidth && isVisible())
        render();
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Rendering after the base showEvent lets fit-width use the viewport width of the visible
    // window.
    render();
    m_scroll->setFocus();
}

void showReport(QWidget *parent, report::Report &report)
{
    // The template check comes before the hook, so even under a test hook a report without a
    // template gets the error box.
    if (!report.hasTemplate()) {
        messages::error(parent, report.errorMessage().isEmpty() ? QStringLiteral("没有可打印的报表模板。")
                                                                : report.errorMessage());
        return;
    }
    if (hook()) {
        hook()(report, false);
        return;
    }
    // The preview lives on the stack and exec blocks until it is closed; the report must outlive
    // it because the dialog keeps a reference.
    ReportPreview preview(report, parent);
    preview.exec();
}

Outcome printReportDirect(report::Report &report)
{
    // Same refusal text as showReport, but returned as an Outcome for the caller instead of being
    // shown. Under a hook the report counts as printed.
    if (!report.hasTemplate())
        return Outcome::refuse(report.errorMessage().isEmpty() ? QStringLiteral("没有可打印的报表模板。")
                                                               : report.errorMessage());
    if (hook()) {
        hook()(report, true);
        return Outcome::success();
    }
    return report.printToDefaultPrinter();
}

void setReportHook(ReportHook h) { hook() = std::move(h); }
void clearReportHook() { hook() = nullptr; }

} // namespace qv::ui
