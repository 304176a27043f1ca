/*
 * Builds the chart-of-accounts import wizard on the shared ImportWizard frame. The constructor
 * passes the frame its titles, help text, template file and log columns, then adds one page of its
 * own for choosing the year. reset() refills the year list, and btnNext2Click moves on to page 3
 * with the chosen year as the heading. run() hands the parsed table and that year to
 * chartimport::importChart and forwards each log row to the progress callback. The year combo is
 * the one piece of state that the page, the heading and the import all read.
 */
#include "masterdata/KmzhImport.h"

#include "common/ProgramFiles.h"
#include "db/DataModule.h"
#include "masterdata/ChartImport.h"
#include "session/SessionState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// One name serves both the wizard's templateFile setting and templatePath(), so the help link and
// the shipped file refer to the same workbook.
const QString kTemplateFile = QStringLiteral("科目帐户导入模板.xlsx");

// The introduction, line for line; the template link sits in the second line.
QString helpHtml()
{
    // Continuation lines start with non-breaking spaces because ordinary spaces would collapse in
    // HTML, and the wrapped text would no longer sit under its numbered item.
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
    // Joining with <br> inside one div applies the 150% line height to every line. The empty entry
    // after item 4 produces two <br> in a row, which shows as a blank line before the note.
    return QStringLiteral("<div style=\"line-height:150%\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

} // namespace

// The year panel is added through addPage, and its buttons go back to page 1 and on to page 3, so
// it serves as step 2 between the frame's own pages.
TF_Kmzh_Import::TF_Kmzh_Import(const AppContext &ctx, QWidget *parent)
    : ImportWizard(ctx,
                   {.id = QStringLiteral("TF_Kmzh_Import"),
                    .title = QStringLiteral("导入科目帐户"),
                    .helpTitle = QStringLiteral("科目帐户导入功能使用说明"),
                    .helpHtml = helpHtml(),
                    .templateFile = kTemplateFile,
                    .logTitle = QStringLiteral("已导入的科目数据"),
                    .logName = QStringLiteral("cxGridLog"),
                    .dataCaption = QStringLiteral("科目代号"),
                    .dataWidth = 240,
                    .unreadablePrefix = QString(),
                    .size = QSize(680, 500)},
                   parent)
{
    // Step 2: the year.
    auto *panel = new QWidget(this);
    auto *yearBox = new QGroupBox(QStringLiteral("第一步：选择导入年度"), panel);
    m_year = new QComboBox(yearBox);
    m_year->setObjectName(QStringLiteral("comNian"));
    m_year->setMinimumWidth(120);
    auto *warning = new QLabel(QStringLiteral("导入之前将删除该年度的科目帐户信息"), yearBox);
    warning->setStyleSheet(QStringLiteral("color:#c62828;"));
    // Stretches on both sides of a row centre it horizontally, and the stretches around the rows
    // in yearLayout centre them vertically in the group box.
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
    auto *prev = makeButton(panel, "btnPriv2", QStringLiteral("上一步"));
    auto *exit = makeButton(panel, "btnExit2", QStringLiteral("取消"));
    auto *next = makeButton(panel, "btnNext2", QStringLiteral("下一步"));
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(yearBox, 1);
    layout->addLayout(buttonRow({prev, exit, next}));
    addPage(panel);

    connect(prev, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(next, &QPushButton::clicked, this, &TF_Kmzh_Import::btnNext2Click);
    // Cancelling here rejects the whole dialog before anything has been imported.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

QString TF_Kmzh_Import::templatePath()
{
    // The template is looked up in the template/ folder under the program files.
    return programfiles::path(QStringLiteral("template/") + kTemplateFile);
}

void TF_Kmzh_Import::reset()
{
    m_year->clear();
    m_year->addItems(chartimport::offeredYears());
    // This preselects the current calendar year. If that year is not among the offered years,
    // findText returns -1, nothing is selected, and currentText() is empty.
    m_year->setCurrentIndex(m_year->findText(QString::number(QDate::currentDate().year())));
}

void TF_Kmzh_Import::btnNext2Click()
{
    // The page is switched before the heading is set, so page 3 shows the year that was selected
    // when the button was pressed.
    showPage(3);
    setHeading(QStringLiteral("导入年度：") + m_year->currentText());
}

ImportWizard::Run TF_Kmzh_Import::run(const ImportTable &table, const Progress &progress)
{
    const SessionState &session = context().session();
    // The total is the number of table rows. Each log row the importer reports raises done by one,
    // so with 50 rows progress is called with 1/50, 2/50, and so on.
    const int total = int(table.rows.size());
    int done = 0;
    // The year is read from the combo at run time, and the session supplies the code levels and
    // operator name. The result's outcome, summary text and imported count become the wizard's
    // Run.
    const chartimport::Result result = chartimport::importChart(
        context().dm().account(), session.codeLevels(), m_year->currentText(), table, session.operatorName,
        [&](const chartimport::LogRow &row) { progress({row.data, row.status, row.imported}, ++done, total); });
    return {result.outcome, result.summary(), result.imported};
}

} // namespace qv::ui
