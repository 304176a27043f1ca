#include "masterdata/KmzhImport.h"

#include "SheetImport.h"
#include "common/ProgramFiles.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "masterdata/ChartImport.h"
#include "session/SessionState.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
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
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

TF_Kmzh_Import::FileChooser &fileChooser()
{
    static TF_Kmzh_Import::FileChooser chooser;
    return chooser;
}

// The two log icons: a green tick for an imported row, a red cross for a refused one.
QIcon statusIcon(bool imported)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = imported ? QColor(0x2e, 0x9d, 0x3a) : QColor(0xd3, 0x2f, 0x2f);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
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

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumWidth(88);
    return button;
}

QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

// The introduction, line for line; the template link sits in the second line.
QString helpHtml()
{
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    const QStringList lines = {
        QStringLiteral("<b>使用方法：</b>"),
        QStringLiteral("1、在使用该功能之前，您需要编辑处理要导入的 Excel文件。格式"),
        indent + QStringLiteral("必须和<a href=\"template\">软件提供的Excel模板</a>的数据格式一致。"),
        QStringLiteral("2、点击“准备开始”按钮，将进行导入操作的第一步——选择本次导入"),
        indent + QStringLiteral("的科目帐户的年度。"),
        QStringLiteral("3、第一个步骤完成后，点击“下一步”按钮，将进入第二步——选择导"),
        indent + QStringLiteral("入的文件，先点击“导入”按钮，选择要导入的Excel数据文件。"),
        indent + QStringLiteral("在导入的同时，左侧显示的是已导入的科目代号及名称。窗口右"),
        indent + QStringLiteral("侧，显示出每一条数据的导入状态(是否导入成功或者失败的原因)。"),
        QStringLiteral("4、要导入的科目信息不能与当年的科目信息重复，否则不能导入。"),
        QString(),
        QStringLiteral("<b>说明：</b>该功能一般用于刚开始用软件时，快速导入科目帐户信息，以解决手工"),
        indent + QStringLiteral("输入速度慢，效率低的问题。"),
    };
    return QStringLiteral("<div style=\"line-height:150%\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

} // namespace

TF_Kmzh_Import::TF_Kmzh_Import(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm()), m_steps(new QStackedWidget(this)),
      m_importedIcon(statusIcon(true)), m_refusedIcon(statusIcon(false))
{
    setObjectName(QStringLiteral("TF_Kmzh_Import"));
    setWindowTitle(QStringLiteral("导入科目帐户"));
    setModal(true);
    resize(680, 500);

    // Step 1: introduction.
    auto *panel1 = new QWidget(m_steps);
    panel1->setObjectName(QStringLiteral("RzPanel1"));
    auto *helpBox = new QGroupBox(QStringLiteral("科目帐户导入功能使用说明"), panel1);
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

    // Step 2: the year.
    auto *panel2 = new QWidget(m_steps);
    panel2->setObjectName(QStringLiteral("RzPanel2"));
    auto *yearBox = new QGroupBox(QStringLiteral("第一步：选择导入年度"), panel2);
    m_year = new QComboBox(yearBox);
    m_year->setObjectName(QStringLiteral("comNian"));
    m_year->setMinimumWidth(120);
    auto *warning = new QLabel(QStringLiteral("导入之前将删除该年度的科目帐户信息"), yearBox);
    warning->setStyleSheet(QStringLiteral("color:#c62828;"));
    auto *yearRow = new QHBoxLayout;
    yearRow->addStretch();
    yearRow->addWidget(new QLabel(QStringLiteral("科目帐户年度："), yearBox));
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    auto *warningRow = new QHBoxLayout;
    warningRow->addStretch();
    warningRow->addWidget(warning);
    warningRow->addStretch();
    auto *yearLayout = new QVBoxLayout(yearBox);
    yearLayout->addStretch();
    yearLayout->addLayout(yearRow);
    yearLayout->addSpacing(16);
    yearLayout->addLayout(warningRow);
    yearLayout->addStretch();
    auto *prev2 = makeButton(panel2, "btnPriv2", QStringLiteral("上一步"));
    auto *exit2 = makeButton(panel2, "btnExit2", QStringLiteral("取消"));
    auto *next2 = makeButton(panel2, "btnNext2", QStringLiteral("下一步"));
    auto *layout2 = new QVBoxLayout(panel2);
    layout2->addWidget(yearBox, 1);
    layout2->addLayout(buttonRow({prev2, exit2, next2}));

    // Step 3: the file and the log.
    auto *panel3 = new QWidget(m_steps);
    panel3->setObjectName(QStringLiteral("RzPanel3"));
    auto *logBox = new QGroupBox(QStringLiteral("已导入的科目数据"), panel3);
    m_msg = new QLabel(logBox);
    m_msg->setObjectName(QStringLiteral("lMsg"));
    m_num = new QLabel(logBox);
    m_num->setObjectName(QStringLiteral("lNum"));
    m_num->setStyleSheet(QStringLiteral("color:#1565c0;"));
    m_log = new QTableWidget(0, 3, logBox);
    m_log->setObjectName(QStringLiteral("cxGridLog"));
    m_log->setHorizontalHeaderLabels({QString(), QStringLiteral("科目代号"), QStringLiteral("导入状态")});
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setSelectionMode(QAbstractItemView::SingleSelection);
    m_log->verticalHeader()->setVisible(false);
    m_log->verticalHeader()->setDefaultSectionSize(22);
    m_log->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_log->horizontalHeader()->resizeSection(0, 26);
    m_log->horizontalHeader()->resizeSection(1, 240);
    m_log->horizontalHeader()->setStretchLastSection(true);
    m_log->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_log->setIconSize(QSize(16, 16));
    auto *labels = new QHBoxLayout;
    labels->addWidget(m_msg);
    labels->addStretch();
    labels->addWidget(m_num);
    auto *logLayout = new QVBoxLayout(logBox);
    logLayout->addLayout(labels);
    logLayout->addWidget(m_log, 1);
    auto *prev4 = makeButton(panel3, "btnPrev4", QStringLiteral("上一步"));
    auto *exit4 = makeButton(panel3, "btnExit4", QStringLiteral("取消"));
    m_import = makeButton(panel3, "btnImport", QStringLiteral("导入文件"));
    auto *layout3 = new QVBoxLayout(panel3);
    layout3->addWidget(logBox, 1);
    layout3->addLayout(buttonRow({prev4, exit4, m_import}));

    m_steps->addWidget(panel1);
    m_steps->addWidget(panel2);
    m_steps->addWidget(panel3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_steps);

    connect(start, &QPushButton::clicked, this, [this] { showStep(2); });
    connect(prev2, &QPushButton::clicked, this, [this] { showStep(1); });
    connect(next2, &QPushButton::clicked, this, &TF_Kmzh_Import::btnNext2Click);
    connect(prev4, &QPushButton::clicked, this, [this] { showStep(2); });
    connect(m_import, &QPushButton::clicked, this, &TF_Kmzh_Import::btnImportClick);
    for (QPushButton *cancel : {exit1, exit2, exit4})
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TF_Kmzh_Import::templatePath()
{
    return programfiles::path(QStringLiteral("template/科目帐户导入模板.xlsx"));
}

void TF_Kmzh_Import::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

void TF_Kmzh_Import::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_msg->clear();
    m_num->clear();
    m_log->setRowCount(0);
    m_import->setEnabled(true);
    m_year->clear();
    m_year->addItems(chartimport::offeredYears());
    m_year->setCurrentIndex(m_year->findText(QString::number(QDate::currentDate().year())));
    showStep(1);
}

void TF_Kmzh_Import::showStep(int step)
{
    m_steps->setCurrentIndex(qBound(1, step, 3) - 1);
}

int TF_Kmzh_Import::step() const { return m_steps->currentIndex() + 1; }

void TF_Kmzh_Import::btnNext2Click()
{
    showStep(3);
    m_msg->setText(QStringLiteral("导入年度：") + m_year->currentText());
    m_log->setRowCount(0);
}

void TF_Kmzh_Import::btnImportClick()
{
    const QString path = fileChooser()
        ? fileChooser()(this)
        : QFileDialog::getOpenFileName(this, QStringLiteral("导入文件"), QString(),
                                       QStringLiteral("Excel 文件 (*.xlsx *.xls)"));
    if (!path.isEmpty())
        importFile(path);
}

void TF_Kmzh_Import::importFile(const QString &path)
{
    // The workbook is read whole before the year's chart is touched.
    ImportTable table;
    const Outcome read = sheet::readImportTable(path, table);
    if (!read) {
        messages::info(this, read.message);
        return;
    }
    m_import->setEnabled(false);
    m_log->setRowCount(0);
    m_num->clear();
    try {
        const SessionState &session = m_ctx.session();
        // The log grows on screen as rows are imported; painting at screen pace (not after
        // every row) keeps a large chart from spending its time on repaints.
        QElapsedTimer sincePaint;
        sincePaint.start();
        const chartimport::Result result = chartimport::importChart(
            m_dm.account(), session.codeLevels(), m_year->currentText(), table, session.operatorName,
            [this, &sincePaint](const chartimport::LogRow &row) {
                appendLog(row.data, row.status, row.imported);
                if (sincePaint.elapsed() >= 30) {
                    m_log->scrollToBottom();
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    sincePaint.restart();
                }
            });
        m_log->scrollToBottom();
        if (!result.outcome) {
            m_log->setRowCount(0);
            m_import->setEnabled(true);
            messages::info(this, result.outcome.message);
            return;
        }
        m_num->setText(result.summary());
    } catch (const DbError &e) {
        m_log->setRowCount(0);
        m_import->setEnabled(true);
        messages::error(this, e.message());
    }
}

void TF_Kmzh_Import::appendLog(const QString &data, const QString &status, bool imported)
{
    const int row = m_log->rowCount();
    m_log->insertRow(row);
    auto *icon = new QTableWidgetItem(imported ? m_importedIcon : m_refusedIcon, QString());
    icon->setData(Qt::UserRole, imported ? 2 : 3);
    m_log->setItem(row, 0, icon);
    m_log->setItem(row, 1, new QTableWidgetItem(data));
    auto *statusItem = new QTableWidgetItem(status);
    if (!imported)
        statusItem->setForeground(QColor(0xc6, 0x28, 0x28));
    m_log->setItem(row, 2, statusItem);
}

void TF_Kmzh_Import::openTemplate()
{
    const QString path = templatePath();
    if (!QFileInfo::exists(path)) {
        messages::info(this, QStringLiteral("没有找到导入模板：") + QDir::toNativeSeparators(path));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qv::ui
