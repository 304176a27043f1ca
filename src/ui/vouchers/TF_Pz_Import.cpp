/*
 * Sets up the voucher import window on top of ImportWizard. The constructor hands the wizard its
 * titles, help text, template file, log grid name and sizes. The overridden run passes the table
 * the wizard read to voucherimport::importVouchers. Each row that import logs goes on to the
 * wizard's progress callback with the count done and the total. The outcome, summary and imported
 * flag of the result go back to the wizard.
 */
#include "vouchers/TF_Pz_Import.h"

#include "common/ProgramFiles.h"
#include "db/DataModule.h"
#include "session/SessionState.h"
#include "shell/LinkedWindows.h"
#include "vouchers/VoucherImport.h"
#include "widgets/KeptWindow.h"

#include <QCoreApplication>
#include <QPointer>

namespace qv::ui {

namespace {

// This file name serves both the wizard's templateFile setting and templatePath.
const QString kTemplateFile = QStringLiteral("凭证信息导入模板.xlsx");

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
    // The lines are joined with <br> inside one div so the 150% line height covers the whole text;
    // the empty entry leaves a blank line before the note.
    return QStringLiteral("<div style=\"line-height:150%\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

} // namespace

TF_Pz_Import::TF_Pz_Import(const AppContext &ctx, QWidget *parent)
    : ImportWizard(ctx,
                   {.id = QStringLiteral("TF_Pz_Import"),
                    .title = QStringLiteral("凭证信息导入"),
                    .helpTitle = QStringLiteral("凭证导入功能使用说明"),
                    .helpHtml = helpHtml(),
                    .templateFile = kTemplateFile,
                    .logTitle = QStringLiteral("已导入的凭证数据"),
                    .logName = QStringLiteral("cxGrid1View"),
                    .dataCaption = QStringLiteral("凭证信息"),
                    .dataWidth = 330,
                    .unreadablePrefix = QStringLiteral("您没有安装Excel或导入文件不是Excel，不能进行导入操作！\n"),
                    .size = QSize(720, 520)},
                   parent)
{
}

QString TF_Pz_Import::templatePath()
{
    // The template is looked up under the template folder of the program files, e.g.
    // template/凭证信息导入模板.xlsx.
    return programfiles::path(QStringLiteral("template/") + kTemplateFile);
}

ImportWizard::Run TF_Pz_Import::run(const ImportTable &table, const Progress &progress)
{
    // Besides the table, the import receives the open account, the operator name and the session's
    // code levels.
    const voucherimport::Result result = voucherimport::importVouchers(
        context().dm().account(), context().session().operatorName, context().session().codeLevels(), table,
        [&progress](const voucherimport::LogRow &row, int done, int total) {
            // Only the row's data, status and imported flag reach the wizard's log.
            progress({row.data, row.status, row.imported}, done, total);
        });
    return {result.outcome, result.summary(), result.imported};
}

// The window is kept in a static QPointer across calls; the link returns whether the wizard
// imported anything in this showing.
QV_LINK_WINDOW(importVouchers, [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Pz_Import> window;
    TF_Pz_Import *w = keptWindow(window, ctx, parent);
    w->exec();
    return w->importedAny();
});

} // namespace qv::ui
