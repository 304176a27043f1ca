/*
 * Sets up the shared import wizard for one statement's template and passes the sheet it reads to
 * the statement engine. The constructor fills the wizard's settings from the statement's
 * description: the window id plus "_Import", the titles, the instructions and the template file.
 * run() hands the table to StatementEngine::importTemplate and turns each row the engine reports
 * into a log line and a progress step. It then returns the engine's outcome, a summary text and
 * the count of stored rows.
 */
#include "statements/StatementTemplateImport.h"

#include "statements/StatementEngine.h"
#include "statements/StatementWindow.h"

namespace qv::ui {

namespace {

// Wraps a Latin-1 marker in bold red HTML; for example, marker("HJ") puts a bold red HJ inside the
// sentence.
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
    // The level-1 note goes after item 2's two lines, so every statement except the balance sheet
    // gets one extra line there. The numbering is written into the texts, so no number shifts.
    if (d.kind != StatementKind::Balance)
        lines << indent + QStringLiteral("本表中合计项目只合计一级科目。");
    lines << QStringLiteral("3、在信息导入的过程中，不会进行科目编号的合法性检查，请在制")
          << indent + QStringLiteral("作模板时确保科目编号的准确。");
    // Only the income statement adds the "D" number-prefix sentence to item 4; the other
    // statements get its first sentence alone.
    if (d.kind == StatementKind::Income)
        lines << QStringLiteral("4、文字前面的空格请使用中文空格。数字前面用 ") + marker("D") + QStringLiteral(" 开头。");
    else
        lines << QStringLiteral("4、文字前面的空格请使用中文空格。");
    lines << QStringLiteral("5、选择新的模板后，系统将会删除原有的模板，请谨慎操作。")
          << QStringLiteral("6、点击“准备开始”按钮进入导入页面，再点击“导入文件”按钮选择")
          << indent + QStringLiteral("要导入的Excel文件，窗口中显示导入的每一行。");
    // The lines are joined with <br> inside a div with 150% line height.
    return QStringLiteral("<div style=\"line-height:150%\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

} // namespace

StatementTemplateImport::StatementTemplateImport(const AppContext &ctx, StatementKind kind, QWidget *parent)
    : ImportWizard(ctx,
                   {.id = statementWindowId(kind) + QStringLiteral("_Import"),
                    .title = statementDescription(kind).title + QStringLiteral("模板导入"),
                    .helpTitle = statementDescription(kind).title + QStringLiteral("模板导入功能使用说明"),
                    .helpHtml = helpHtml(statementDescription(kind)),
                    .templateFile = statementDescription(kind).templateFile,
                    .logTitle = QStringLiteral("已导入的模板行"),
                    .logName = QStringLiteral("cxGridLog"),
                    .dataCaption = QStringLiteral("模板行"),
                    .dataWidth = 330,
                    .unreadablePrefix = QStringLiteral("您没有安装Excel或导入文件不是Excel，不能进行导入操作！\n"),
                    .size = QSize(620, 460)},
                   parent),
      m_d(statementDescription(kind))
{
}

ImportWizard::Run StatementTemplateImport::run(const ImportTable &table, const Progress &progress)
{
    int stored = 0;
    const Outcome imported = StatementEngine(context().db())
                                 .importTemplate(m_d.kind, table, [&](int sheetRow, const QString &texts, int done, int total) {
                                     stored = done;
                                     progress({QStringLiteral("第%1行 %2").arg(sheetRow).arg(texts), QStringLiteral("模板信息顺利导入"), true},
                                              done, total);
                                 });
    // The total and the success count both print stored, and the failure count is fixed at 0. For
    // example, 12 reported rows give "共计：12条信息，成功：12条，失败：0条。". stored is also returned as the
    // third field.
    return {imported, QStringLiteral("共计：%1条信息，成功：%1条，失败：0条。").arg(stored), stored};
}

} // namespace qv::ui
