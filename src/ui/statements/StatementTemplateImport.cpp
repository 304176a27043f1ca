#include "statements/StatementTemplateImport.h"

#include "common/ProgramFiles.h"
#include "db/DbError.h"
#include "statements/StatementEngine.h"
#include "statements/StatementWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include "SheetImport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

const QString kNotAWorkbook = QStringLiteral("您没有安装Excel或导入文件不是Excel，不能进行导入操作！");

StatementTemplateImport::FileChooser &fileChooser()
{
    static StatementTemplateImport::FileChooser chooser;
    return chooser;
}

QString marker(const char *text)
{
    return QStringLiteral("<b style=\"color:#c62828\">") + QString::fromLatin1(text) + QStringLiteral("</b>");
}

// The instructions, line for line; the template link sits in the second line. Statements other
// than the balance sheet add up level-1 accounts only, and the income statement marks numbers
// with "D".
QString helpHtml(const StatementDescription &d)
{
    const QString indent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    QStringList lines = {
        QStringLiteral("<b>使用方法：</b>"),
        QStringLiteral("1、在使用该功能之前，您需要编辑处理要导入的 Excel文件。格式"),
        indent + QStringLiteral("必须和<a href=\"template\" style=\"color:#1565c0\">软件提供的Excel模板</a>的数据格式一致。"),
        QStringLiteral("2、编号栏中的科目编号以 ") + marker("K") + QStringLiteral(" 开头，编号栏中的 ") + marker("HJ") +
            QStringLiteral(" 开头的项目表示该"),
        indent + QStringLiteral("项目是合计项，编号栏中的 ") + marker("ZJ") +
            QStringLiteral(" 开头的项目表示该项目是总计项。"),
    };
    if (d.kind != StatementKind::Balance)
        lines << indent + QStringLiteral("本表中合计项目只合计一级科目。");
    lines << QStringLiteral("3、在信息导入的过程中，不会进行科目编号的合法性检查，请在制")
          << indent + QStringLiteral("作模板时确保科目编号的准确。");
    if (d.kind == StatementKind::Income)
        lines << QStringLiteral("4、文字前面的空格请使用中文空格。数字前面用 ") + marker("D") + QStringLiteral(" 开头。");
    else
        lines << QStringLiteral("4、文字前面的空格请使用中文空格。");
    lines << QStringLiteral("5、选择新的模板后，系统将会删除原有的模板，请谨慎操作。");
    return QStringLiteral("<div style=\"line-height:150%\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

} // namespace

StatementTemplateImport::StatementTemplateImport(const AppContext &ctx, StatementKind kind, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_d(statementDescription(kind))
{
    setObjectName(statementWindowId(kind) + QStringLiteral("_Import"));
    setWindowTitle(m_d.title + QStringLiteral("模板导入"));
    setModal(true);

    auto *helpBox = new QGroupBox(m_d.title + QStringLiteral("模板导入功能使用说明"), this);
    auto *help = new QLabel(helpHtml(m_d), helpBox);
    help->setObjectName(QStringLiteral("lHelp"));
    help->setTextFormat(Qt::RichText);
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(help, &QLabel::linkActivated, this, [this] { openTemplate(); });
    auto *helpLayout = new QVBoxLayout(helpBox);
    helpLayout->setContentsMargins(16, 12, 16, 12);
    helpLayout->addWidget(help);
    helpLayout->addStretch();

    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lMsg"));
    m_msg->setStyleSheet(QStringLiteral("color:#c62828;"));
    m_import = new QPushButton(QStringLiteral("导入模板"), this);
    m_import->setObjectName(QStringLiteral("btnImport"));
    auto *exit = new QPushButton(QStringLiteral("取消"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {m_import, exit}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_msg, 1);
    buttons->addWidget(m_import);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(helpBox, 1);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(m_import, &QPushButton::clicked, this, &StatementTemplateImport::btnImportClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_Escape, exit->objectName()}});
}

QString StatementTemplateImport::templatePath() const
{
    return programfiles::path(QStringLiteral("template/") + m_d.templateFile);
}

void StatementTemplateImport::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

void StatementTemplateImport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_msg->clear();
    m_import->setEnabled(true);
}

void StatementTemplateImport::btnImportClick()
{
    const QString path = fileChooser()
        ? fileChooser()(this)
        : QFileDialog::getOpenFileName(this, QStringLiteral("导入模板"), QString(),
                                       QStringLiteral("Excel 文件 (*.xlsx *.xls)"));
    if (!path.isEmpty())
        importFile(path);
}

void StatementTemplateImport::importFile(const QString &path)
{
    m_msg->clear();
    ImportTable table;
    const Outcome read = sheet::readImportTable(path, table);
    if (!read) {
        m_msg->setText(read.message);
        messages::info(this, kNotAWorkbook);
        return;
    }
    m_import->setEnabled(false);
    try {
        const Outcome imported = StatementEngine(m_ctx.db()).importTemplate(m_d.kind, table);
        m_import->setEnabled(true);
        messages::info(this, imported.message);
        if (imported)
            accept();
    } catch (const DbError &e) {
        m_import->setEnabled(true);
        messages::error(this, e.message());
    }
}

void StatementTemplateImport::openTemplate()
{
    const QString path = templatePath();
    if (!QFileInfo::exists(path)) {
        messages::info(this, QStringLiteral("没有找到模板文件：") + QDir::toNativeSeparators(path));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qv::ui
