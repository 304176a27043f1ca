#include "vouchers/TF_Pz_Import.h"

#include "SheetImport.h"
#include "common/ProgramFiles.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "shell/LinkedWindows.h"
#include "widgets/KeptWindow.h"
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
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

// The log grid's rows: icon (2 taken, 3 refused), "凭证信息", "导入状态". Rows arrive in
// batches while an import runs, so a sheet of many thousand rows fills the grid quickly.
class PzImportLogModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void clear()
    {
        beginResetModel();
        m_rows.clear();
        m_pending.clear();
        endResetModel();
    }
    void add(const voucherimport::LogRow &row) { m_pending << row; }
    // Shows the rows added since the last flush.
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + m_pending.size() - 1));
        m_rows << m_pending;
        m_pending.clear();
        endInsertRows();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const voucherimport::LogRow &row = m_rows.at(index.row());
        switch (index.column()) {
        case 0:
            if (role == Qt::DecorationRole)
                return icon(row.imported);
            if (role == Qt::UserRole)
                return row.imported ? 2 : 3;
            return {};
        case 1:
            return role == Qt::DisplayRole ? QVariant(row.data) : QVariant();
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
        static const QStringList captions{QString(), QStringLiteral("凭证信息"), QStringLiteral("导入状态")};
        return captions.value(section);
    }

private:
    // A green tick for a taken row, a red cross for a refused one.
    static QIcon icon(bool imported)
    {
        static const QIcon taken = draw(true);
        static const QIcon refused = draw(false);
        return imported ? taken : refused;
    }
    static QIcon draw(bool imported)
    {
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

    QList<voucherimport::LogRow> m_rows;
    QList<voucherimport::LogRow> m_pending;
};

namespace {

TF_Pz_Import::FileChooser &fileChooser()
{
    static TF_Pz_Import::FileChooser chooser;
    return chooser;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumWidth(88);
    return button;
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *w : widgets)
        row->addWidget(w);
    return row;
}

// The introduction; the template link sits in the second line.
QString helpHtml()
{
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    const QStringList lines = {
        QStringLiteral("<b>使用方法：</b>"),
        QStringLiteral("1、在使用该功能之前，您需要编辑处理要导入的 Excel文件。格式"),
        indent + QStringLiteral("必须和<a href=\"template\">软件提供的Excel模板</a>的数据格式一致。"),
        QStringLiteral("2、点击“准备开始”按钮进入导入页面，再点击“导入文件”按钮，选择"),
        indent + QStringLiteral("要导入的Excel数据文件。窗口中显示每一条数据的导入状态"),
        indent + QStringLiteral("(是否导入成功或者失败的原因)。"),
        QStringLiteral("3、整个文件检查完毕后才一次写入；文件缺少列时不导入任何凭证。"),
        QStringLiteral("4、日期和流水号相同的凭证已存在时不能再导入；转帐凭证借贷必须平衡。"),
        QString(),
        QStringLiteral("<b>说明：</b>该功能一般用于刚开始用软件时，快速导入老系统凭证信息，以解决手工"),
        indent + QStringLiteral("输入速度慢，效率低的问题。"),
    };
    return QStringLiteral("<div style=\"line-height:150%\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

} // namespace

TF_Pz_Import::TF_Pz_Import(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_pages(new QStackedWidget(this)), m_model(new PzImportLogModel(this))
{
    setObjectName(QStringLiteral("TF_Pz_Import"));
    setWindowTitle(QStringLiteral("凭证信息导入"));
    setModal(true);
    resize(720, 520);

    // Page 1: introduction.
    auto *panel1 = new QWidget(m_pages);
    panel1->setObjectName(QStringLiteral("RzPanel1"));
    auto *helpBox = new QGroupBox(QStringLiteral("凭证导入功能使用说明"), panel1);
    auto *help = new QLabel(helpHtml(), helpBox);
    help->setObjectName(QStringLiteral("lHelp"));
    help->setTextFormat(Qt::RichText);
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(help, &QLabel::linkActivated, this, [this] { openTemplate(); });
    auto *helpLayout = new QVBoxLayout(helpBox);
    helpLayout->setContentsMargins(16, 12, 16, 12);
    helpLayout->addWidget(help);
    helpLayout->addStretch();
    auto *start = makeButton(panel1, "btnStart", QStringLiteral("准备开始"));
    auto *exit1 = makeButton(panel1, "btnExit", QStringLiteral("取消"));
    auto *layout1 = new QVBoxLayout(panel1);
    layout1->addWidget(helpBox, 1);
    layout1->addLayout(buttonRow({start, exit1}));

    // Page 2: the file and the log.
    auto *panel2 = new QWidget(m_pages);
    panel2->setObjectName(QStringLiteral("RzPanel2"));
    auto *logBox = new QGroupBox(QStringLiteral("已导入的凭证数据"), panel2);
    m_msg = new QLabel(logBox);
    m_msg->setObjectName(QStringLiteral("lMsg"));
    m_num = new QLabel(logBox);
    m_num->setObjectName(QStringLiteral("lNum"));
    m_num->setStyleSheet(QStringLiteral("color:#1565c0;"));
    m_log = new QTableView(logBox);
    m_log->setObjectName(QStringLiteral("cxGrid1View"));
    m_log->setModel(m_model);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setSelectionMode(QAbstractItemView::SingleSelection);
    m_log->verticalHeader()->setVisible(false);
    m_log->verticalHeader()->setDefaultSectionSize(22);
    m_log->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_log->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_log->horizontalHeader()->resizeSection(0, 26);
    m_log->horizontalHeader()->resizeSection(1, 330);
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
    auto *prev = makeButton(panel2, "btnPrev4", QStringLiteral("上一步"));
    m_import = makeButton(panel2, "btnImport", QStringLiteral("导入文件"));
    auto *exit2 = makeButton(panel2, "btnExit4", QStringLiteral("取消"));
    auto *layout2 = new QVBoxLayout(panel2);
    layout2->addWidget(logBox, 1);
    layout2->addLayout(buttonRow({prev, m_import, exit2}));

    m_pages->addWidget(panel1);
    m_pages->addWidget(panel2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);

    connect(start, &QPushButton::clicked, this, [this] { showPage(2); });
    connect(prev, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(m_import, &QPushButton::clicked, this, &TF_Pz_Import::btnImportClick);
    for (QPushButton *cancel : {exit1, exit2})
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Pz_Import::~TF_Pz_Import() = default;

QString TF_Pz_Import::templatePath()
{
    return programfiles::path(QStringLiteral("template/凭证信息导入模板.xlsx"));
}

void TF_Pz_Import::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

void TF_Pz_Import::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_msg->clear();
    m_num->clear();
    m_model->clear();
    m_progress->setVisible(false);
    m_import->setEnabled(true);
    m_importedAny = false;
    showPage(1);
}

void TF_Pz_Import::showPage(int page) { m_pages->setCurrentIndex(qBound(1, page, 2) - 1); }

int TF_Pz_Import::page() const { return m_pages->currentIndex() + 1; }

void TF_Pz_Import::btnImportClick()
{
    const QString path = fileChooser()
        ? fileChooser()(this)
        : QFileDialog::getOpenFileName(this, QStringLiteral("导入文件"), QString(),
                                       QStringLiteral("Excel 文件 (*.xls *.xlsx)"));
    if (!path.isEmpty())
        importFile(path);
}

void TF_Pz_Import::importFile(const QString &path)
{
    m_model->clear();
    m_num->clear();
    m_import->setEnabled(false);
    m_msg->setText(QStringLiteral("正在读取：") + QFileInfo(path).fileName());
    m_progress->setRange(0, 0);
    m_progress->setVisible(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    auto fail = [this](const QString &message, bool isError) {
        m_model->clear();
        m_msg->clear();
        m_progress->setVisible(false);
        m_import->setEnabled(true);
        isError ? messages::error(this, message) : messages::info(this, message);
    };
    // The workbook is read whole and checked before the books are touched.
    ImportTable table;
    const Outcome read = sheet::readImportTable(path, table);
    if (!read) {
        fail(QStringLiteral("您没有安装Excel或导入文件不是Excel，不能进行导入操作！\n") + read.message, false);
        return;
    }
    m_msg->setText(QStringLiteral("导入文件：") + QFileInfo(path).fileName());
    try {
        // The grid and the bar follow at screen pace, not after every row.
        QElapsedTimer sincePaint;
        sincePaint.start();
        const voucherimport::Result result = voucherimport::importVouchers(
            m_ctx.dm().account(), m_ctx.session().operatorName, table, [this, &sincePaint](const voucherimport::LogRow &row, int done, int total) {
                m_model->add(row);
                if (sincePaint.elapsed() >= 50 || done == total) {
                    m_progress->setRange(0, total);
                    m_progress->setValue(done);
                    m_model->flush();
                    m_log->scrollToBottom();
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    sincePaint.restart();
                }
            });
        if (!result.outcome) {
            fail(result.outcome.message, false);
            return;
        }
        m_model->flush();
        m_log->scrollToBottom();
        m_progress->setVisible(false);
        m_num->setText(result.summary());
        m_importedAny = m_importedAny || result.imported > 0;
    } catch (const DbError &e) {
        fail(e.message(), true);
    }
}

void TF_Pz_Import::openTemplate()
{
    const QString path = templatePath();
    if (!QFileInfo::exists(path)) {
        messages::info(this, QStringLiteral("没有找到导入模板：") + QDir::toNativeSeparators(path));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QV_LINK_WINDOW(importVouchers, [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Pz_Import> window;
    TF_Pz_Import *w = keptWindow(window, ctx, parent);
    w->exec();
    return w->importedAny();
});

} // namespace qv::ui
