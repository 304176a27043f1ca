/*
 * Builds the frame of the spreadsheet import dialogs and the model behind their log grid. The
 * constructor stacks the introduction first and the file page last, and addPage inserts a
 * subclass's pages between them. Each showing clears the log, re-enables the import button, calls
 * reset() and returns to page 1. Importing reads the workbook whole with sheet::readImportTable,
 * then hands the table to the subclass's run(), whose progress callback queues rows in
 * ImportLogModel and flushes them at most about every 50 ms. A refused read or run, or a DbError,
 * clears the log and re-enables the button; a finished run leaves it disabled until the next
 * showing.
 */
#include "widgets/ImportWizard.h"

#include "SheetImport.h"
#include "common/ProgramFiles.h"
#include "db/DbError.h"
#include "widgets/Messages.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

// The log grid's rows: icon (Qt::UserRole 2 taken, 3 refused), the row, its status. Rows arrive
// in batches while an import runs, so a sheet of many thousand rows fills the grid quickly.
class ImportLogModel : public QAbstractTableModel {
public:
    // One log line; `imported` picks the icon, the Qt::UserRole value and whether the status is
    // drawn in red.
    struct Row {
        QString data;
        QString status;
        bool imported;
    };

    // `dataCaption` becomes the header of column 1.
    ImportLogModel(QString dataCaption, QObject *parent)
        : QAbstractTableModel(parent), m_dataCaption(std::move(dataCaption))
    {
    }

    void clear()
    {
        // Pending rows are dropped in the same reset, so rows queued but never flushed by an
        // earlier run cannot appear later.
        beginResetModel();
        m_rows.clear();
        m_pending.clear();
        endResetModel();
    }
    // Only queues the row; views see nothing until flush().
    void add(Row row) { m_pending << std::move(row); }
    // Shows the rows added since the last flush.
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // The appended range follows the shown rows; with 10 shown and 5 pending this inserts rows
        // 10 to 14, one notification per batch.
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + m_pending.size() - 1));
        m_rows << m_pending;
        m_pending.clear();
        endInsertRows();
    }

    // A flat table: any valid parent has no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Out-of-range rows give an empty value.
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row &row = m_rows.at(index.row());
        switch (index.column()) {
        case 0:
            if (role == Qt::DecorationRole)
                return icon(row.imported);
            if (role == Qt::UserRole)
                return row.imported ? 2 : 3;
            return {};
        case 1:
            return role == Qt::DisplayRole ? QVariant(row.data) : QVariant();
        // Column 2, the status; refused rows get red text.
        default:
            if (role == Qt::DisplayRole)
                return row.status;
            if (role == Qt::ForegroundRole && !row.imported)
                return QColor(0xc6, 0x28, 0x28);
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Column 0 has no caption; sections past 2 get an empty string from value().
        const QStringList captions{QString(), m_dataCaption, QStringLiteral("导入状态")};
        return captions.value(section);
    }

private:
    // A green tick for a taken row, a red cross for a refused one.
    static QIcon icon(bool imported)
    {
        // Function-local statics draw each icon once, on first use, and every model shares them.
        static const QIcon taken = draw(true);
        static const QIcon refused = draw(false);
        return imported ? taken : refused;
    }
    static QIcon draw(bool imported)
    {
        // 16 by 16 matches the icon size the grid sets; a coloured disc with white strokes on top.
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(imported ? QColor(0x2e, 0x9d, 0x3a) : QColor(0xd3, 0x2f, 0x2f));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (imported) {
            QPainterPath tick;
            tick.moveTo(4.5, 8.2);
            tick.lineTo(7.0, 10.7);
            tick.lineTo(11.5, 5.5);
            p.drawPath(tick);
        } else {
            p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
            p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
        }
        return QIcon(pixmap);
    }

    QString m_dataCaption;
    QList<Row> m_rows;
    QList<Row> m_pending;
};

namespace {

// A function-local static shared by all wizards; while empty, btnImportClick uses the standard
// open-file dialog.
ImportWizard::FileChooser &fileChooser()
{
    static ImportWizard::FileChooser chooser;
    return chooser;
}

} // namespace

QPushButton *ImportWizard::makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Off so that a button with focus does not become the dialog's default and get pressed by
    // Enter.
    button->setAutoDefault(false);
    button->setMinimumWidth(88);
    return button;
}

QLayout *ImportWizard::buttonRow(std::initializer_list<QWidget *> widgets)
{
    // The leading stretch pushes the buttons to the right edge.
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *w : widgets)
        row->addWidget(w);
    return row;
}

// m_model is created with the wizard as parent, so it lives as long as the dialog.
ImportWizard::ImportWizard(const AppContext &ctx, Texts texts, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_texts(std::move(texts)), m_pages(new QStackedWidget(this)),
      m_model(new ImportLogModel(m_texts.dataCaption, this))
{
    setObjectName(m_texts.id);
    setWindowTitle(m_texts.title);
    setModal(true);
    resize(m_texts.size);

    // The introduction.
    auto *intro = new QWidget(m_pages);
    intro->setObjectName(QStringLiteral("RzPanel1"));
    auto *helpBox = new QGroupBox(m_texts.helpTitle, intro);
    auto *help = new QLabel(m_texts.helpHtml, helpBox);
    help->setObjectName(QStringLiteral("lHelp"));
    help->setTextFormat(Qt::RichText);
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Any link in the help text opens the template, whatever its target.
    connect(help, &QLabel::linkActivated, this, [this] { openTemplate(); });
    auto *helpLayout = new QVBoxLayout(helpBox);
    helpLayout->setContentsMargins(16, 12, 16, 12);
    helpLayout->addWidget(help);
    helpLayout->addStretch();
    auto *start = makeButton(intro, "btnStart", QStringLiteral("准备开始"));
    auto *exit1 = makeButton(intro, "btnExit", QStringLiteral("取消"));
    auto *introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(helpBox, 1);
    introLayout->addLayout(buttonRow({start, exit1}));

    // The file and its log.
    m_filePage = new QWidget(m_pages);
    auto *logBox = new QGroupBox(m_texts.logTitle, m_filePage);
    m_msg = new QLabel(logBox);
    m_msg->setObjectName(QStringLiteral("lMsg"));
    m_num = new QLabel(logBox);
    m_num->setObjectName(QStringLiteral("lNum"));
    m_num->setStyleSheet(QStringLiteral("color:#1565c0;"));
    m_log = new QTableView(logBox);
    m_log->setObjectName(m_texts.logName);
    m_log->setModel(m_model);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setSelectionMode(QAbstractItemView::SingleSelection);
    m_log->verticalHeader()->setVisible(false);
    m_log->verticalHeader()->setDefaultSectionSize(22);
    m_log->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_log->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_log->horizontalHeader()->resizeSection(0, 26);
    m_log->horizontalHeader()->resizeSection(1, m_texts.dataWidth);
    m_log->horizontalHeader()->setStretchLastSection(true);
    m_log->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_log->setIconSize(QSize(16, 16));
    m_progress = new QProgressBar(logBox);
    m_progress->setObjectName(QStringLiteral("pbImport"));
    m_progress->setVisible(false);
    auto *labels = new QHBoxLayout;
    labels->addWidget(m_msg);
    labels->addStretch();
    labels->addWidget(m_num);
    auto *logLayout = new QVBoxLayout(logBox);
    logLayout->addLayout(labels);
    logLayout->addWidget(m_log, 1);
    logLayout->addWidget(m_progress);
    auto *prev = makeButton(m_filePage, "btnPrev4", QStringLiteral("上一步"));
    m_import = makeButton(m_filePage, "btnImport", QStringLiteral("导入文件"));
    auto *exit2 = makeButton(m_filePage, "btnExit4", QStringLiteral("取消"));
    auto *fileLayout = new QVBoxLayout(m_filePage);
    fileLayout->addWidget(logBox, 1);
    fileLayout->addLayout(buttonRow({prev, m_import, exit2}));

    // The introduction must be index 0 and the file page last; addPage relies on this by inserting
    // before the file page.
    m_pages->addWidget(intro);
    m_pages->addWidget(m_filePage);
    m_filePage->setObjectName(QStringLiteral("RzPanel2"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);

    // Page 2 is the first added page, or the file page when none was added. "上一步" goes to the page
    // before the file page: the last added one, or the introduction.
    connect(start, &QPushButton::clicked, this, [this] { showPage(2); });
    connect(prev, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(m_import, &QPushButton::clicked, this, &ImportWizard::btnImportClick);
    for (QPushButton *cancel : {exit1, exit2})
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ImportWizard::~ImportWizard() = default;

// Example: with only the two built-in pages, the first added page goes to index 1, is named
// RzPanel2, and the file page becomes RzPanel3.
void ImportWizard::addPage(QWidget *page)
{
    page->setParent(m_pages);
    m_pages->insertWidget(m_pages->indexOf(m_filePage), page);
    page->setObjectName(QStringLiteral("RzPanel%1").arg(pageCount() - 1));
    m_filePage->setObjectName(QStringLiteral("RzPanel%1").arg(pageCount()));
}

void ImportWizard::setHeading(const QString &text)
{
    // Kept so clearLog can put the heading back after a refused import.
    m_heading = text;
    m_msg->setText(text);
}

QString ImportWizard::templatePath() const
{
    return programfiles::path(QStringLiteral("template/") + m_texts.templateFile);
}

void ImportWizard::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void ImportWizard::showEvent(QShowEvent *event)
{
    // The base class runs first; the frame then clears its page before reset(), so a subclass
    // resets against an empty log.
    QDialog::showEvent(event);
    m_heading.clear();
    m_msg->clear();
    m_num->clear();
    m_model->clear();
    m_progress->setVisible(false);
    m_import->setEnabled(true);
    m_importedAny = false;
    reset();
    showPage(1);
}

void ImportWizard::showPage(int page)
{
    // Clamps to the existing pages: 0 or less shows the introduction, and with 3 pages showPage(5)
    // shows index 2, the file page.
    m_pages->setCurrentIndex(qBound(1, page, pageCount()) - 1);
}

int ImportWizard::page() const
{
    return m_pages->currentIndex() + 1;
}

int ImportWizard::pageCount() const
{
    return m_pages->count();
}

void ImportWizard::btnImportClick()
{
    // A chooser set through setFileChooser replaces the dialog; an empty path from either means
    // cancelled and nothing happens.
    const QString path = fileChooser() ? fileChooser()(this)
                                       : QFileDialog::getOpenFileName(this, QStringLiteral("导入文件"), QString(),
                                                                      QStringLiteral("Excel 文件 (*.xlsx *.xls)"));
    if (!path.isEmpty())
        importFile(path);
}

void ImportWizard::clearLog()
{
    m_model->clear();
    m_msg->setText(m_heading);
    m_progress->setVisible(false);
    m_import->setEnabled(true);
}

void ImportWizard::importFile(const QString &path)
{
    m_model->clear();
    m_num->clear();
    m_import->setEnabled(false);
    m_msg->setText(QStringLiteral("正在读取：") + QFileInfo(path).fileName());
    // A 0..0 range turns the bar into a busy indicator while the workbook is read.
    m_progress->setRange(0, 0);
    m_progress->setVisible(true);
    // Repaints the label and bar without letting clicks reach the dialog during the import.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The workbook is read whole and checked before the books are touched.
    ImportTable table;
    const Outcome read = sheet::readImportTable(path, table);
    // A failed read stops here with unreadablePrefix followed by the reason, before run() is
    // called.
    if (!read) {
        clearLog();
        messages::info(this, m_texts.unreadablePrefix + read.message);
        return;
    }
    // Replaces the reading message with the heading, or with the file name when no heading is set.
    m_msg->setText(m_heading.isEmpty() ? QStringLiteral("导入文件：") + QFileInfo(path).fileName() : m_heading);
    try {
        // The grid and the bar follow at screen pace, not after every row.
        QElapsedTimer sincePaint;
        sincePaint.start();
        // Every row is queued; the grid, bar and scroll position are updated when 50 ms have
        // passed or on the last row. Example: with total 1000, the call with done 1000 always
        // flushes.
        const Run result = run(table, [this, &sincePaint](const LogRow &row, int done, int total) {
            m_model->add({row.data, row.status, row.imported});
            if (sincePaint.elapsed() >= 50 || done == total) {
                m_progress->setRange(0, total);
                m_progress->setValue(done);
                m_model->flush();
                m_log->scrollToBottom();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                sincePaint.restart();
            }
        });
        // A refused run leaves no log behind; only the reason is shown.
        if (!result.outcome) {
            clearLog();
            messages::info(this, result.outcome.message);
            return;
        }
        // Shows any rows queued after the last repaint.
        m_model->flush();
        m_log->scrollToBottom();
        m_progress->setVisible(false);
        m_num->setText(result.summary);
        // Accumulates across runs of one showing: a later run that stores nothing does not clear
        // it.
        m_importedAny = m_importedAny || result.imported > 0;
    } catch (const DbError &e) {
        clearLog();
        messages::error(this, e.message());
    }
}

void ImportWizard::openTemplate()
{
    const QString path = templatePath();
    // A missing template only reports its path in native form; otherwise the file is opened
    // through the desktop's handler for it.
    if (!QFileInfo::exists(path)) {
        messages::info(this, QStringLiteral("没有找到导入模板：") + QDir::toNativeSeparators(path));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qv::ui
