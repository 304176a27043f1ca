/*
 * Prints runs of vouchers onto one paged device and prepares the list report of a voucher query.
 * printVoucherRun first checks that every voucher exists. It then builds each voucher's own Report
 * through prepareVoucherPrint, gives the device that report's paper size and renders its pages in
 * sequence, beginning the painter on the first page only. saveVoucherRunPdf checks that the file
 * can be written and then runs the same printing into a PDF writer. prepareVoucherListPrint fills
 * a Report from a query result and widens the generic list fallback with the query dates and two
 * totals.
 */
#include "PrintJobsReview.h"

#include "PrintJobsVouchers.h"
#include "Report.h"

#include "common/Dates.h"
#include "review/VoucherQuery.h"
#include "vouchers/VoucherStore.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace qv::report {

namespace {

// Turns a paper size in millimetres into a zero-margin layout: QPageSize always gets the portrait
// form and the orientation carries the turn. For example, 240 x 140 mm paper becomes a 140 x 240
// page in Landscape. ExactMatch keeps the custom size instead of snapping it to a standard one.
QPageLayout layoutFor(const QSizeF &paper)
{
    const bool landscape = paper.width() > paper.height();
    const QSizeF portrait = landscape ? QSizeF(paper.height(), paper.width()) : paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QString moneyFormat() { return QStringLiteral("#,##0.00"); }

} // namespace

Outcome printVoucherRun(QPagedPaintDevice &device, SqlConnection &db, const SessionState &session,
                        const QList<VoucherKey> &vouchers)
{
    // Rendering needs a QGuiApplication, so a run without one is refused before any query or
    // drawing takes place.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Outcome::refuse(QStringLiteral("输出报表需要图形环境，程序未创建 QGuiApplication。"));
    if (vouchers.isEmpty())
        return Outcome::refuse(QStringLiteral("没有可打印的凭证。"));
    // Every key is looked up before the painter begins, so one missing voucher refuses the whole
    // run with nothing drawn.
    for (const VoucherKey &v : vouchers)
        if (!voucherstore::kindOf(db, v.date, v.serial))
            return Outcome::refuse(voucherquery::msgNoVoucher(v.date, v.serial));
    // Only a QPrinter is set to full page; drawing then starts at the paper's corner, matching the
    // zero margins of layoutFor.
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);

    QPainter painter;
    // QPainter::begin must happen once, before the first page; newPage must only come between
    // pages. This flag tells the two cases apart across all vouchers.
    bool first = true;
    for (const VoucherKey &v : vouchers) {
        Report report;
        const Outcome prepared = prepareVoucherPrint(report, db, session, v.date, v.serial);
        if (!prepared.ok)
            return prepared;
        const int pages = report.pageCount();
        // The layout is set before this voucher's first page is begun or added, so forms of
        // different paper sizes can share one run.
        device.setPageLayout(layoutFor(report.paperSize()));
        for (int i = 0; i < pages; ++i) {
            if (first) {
                if (!painter.begin(&device))
                    return Outcome::refuse(QStringLiteral("无法开始打印，请检查打印机或输出文件。"));
                first = false;
            } else {
                device.newPage();
            }
            // The scale is device pixels per millimetre; at the PDF writer's 600 dpi it is 600 /
            // 25.4 ≈ 23.62.
            report.renderPage(painter, i, device.logicalDpiX() / 25.4);
        }
    }
    // If the reports yield no pages, the painter is never begun, so end is only called on a
    // painter that was started.
    if (painter.isActive())
        painter.end();
    return Outcome::success();
}

Outcome saveVoucherRunPdf(const QString &path, SqlConnection &db, const SessionState &session,
                          const QList<VoucherKey> &vouchers)
{
    {
        // Opening the path first turns an unwritable path into a refusal that shows the native
        // path and the system error. The probe closes at the end of the block, before QPdfWriter
        // opens the same file. WriteOnly truncates an existing file.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return Outcome::refuse(
                QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), probe.errorString()));
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(QStringLiteral("凭证连打"));
    writer.setCreator(QStringLiteral("Quorvane"));
    return printVoucherRun(writer, db, session, vouchers);
}

Outcome prepareVoucherListPrint(Report &report, const VoucherQueryResult &result, const QString &from,
                                const QString &to)
{
    DataSet data;
    // The field order must match the values appended for each row below. k_kjh is in the data set
    // but not among the fallback columns.
    data.fields = QStringList{"pzzl", "k_rq", "k_lsh", "k_kjh", "k_zy", "k_kmdh", "k_km", "k_jf", "k_df", "k_dfkm"};
    for (const VoucherQueryRow &r : result.rows)
        data.rows.append({r.kindText, r.date, r.serial, r.kindNumber, r.summary, r.accountCode, r.accountName,
                          QVariant::fromValue(r.debit), QVariant::fromValue(r.credit), r.counterAccount});
    report.setTitle(QStringLiteral("凭证清单"));
    report.setDataSet(QStringLiteral("frxDBDataset2"), std::move(data));
    report.setVariable(QStringLiteral("date1"), from);
    report.setVariable(QStringLiteral("date2"), to);
    QString fallback = Report::genericListXml(
        QStringLiteral("凭证清单"),
        {{"pzzl", QStringLiteral("种类"), 12},
         {"k_rq", QStringLiteral("生成日期"), 22},
         {"k_lsh", QStringLiteral("流水号"), 14, QString(), Qt::AlignRight},
         {"k_zy", QStringLiteral("摘要"), 0},
         {"k_kmdh", QStringLiteral("科目编号"), 24},
         {"k_km", QStringLiteral("科目名称"), 0},
         {"k_jf", QStringLiteral("借方金额"), 30, moneyFormat(), Qt::AlignRight},
         {"k_df", QStringLiteral("贷方金额"), 30, moneyFormat(), Qt::AlignRight},
         {"k_dfkm", QStringLiteral("对方科目"), 24}},
        QStringLiteral("frxDBDataset2"), true);
    // The built-in list adds the query's dates under the title and the two totals at the end.
    fallback.replace(QStringLiteral("打印日期：[Date] [Time]</text>\n"),
                     QStringLiteral("打印日期：[Date] [Time]</text>\n"
                                    "    <text x=\"0\" y=\"13\" width=\"140\" height=\"6\">查询日期：[date1] 至 "
                                    "[date2]</text>\n"));
    // If genericListXml does not emit exactly these marker lines, replace leaves the fallback
    // unchanged and the extra fields are simply absent.
    fallback.replace(
        QStringLiteral("记录数：[COUNT(frxDBDataset2)]</text>\n"),
        QStringLiteral("记录数：[COUNT(frxDBDataset2)]</text>\n"
                       "    <text x=\"113\" y=\"1\" width=\"30\" height=\"6\" align=\"right\">借方总金额：</text>\n"
                       "    <text x=\"143\" y=\"1\" width=\"40\" height=\"6\" align=\"right\" format=\"#,##0.00\">"
                       "[SUM(frxDBDataset2.\"k_jf\")]</text>\n"
                       "    <text x=\"188\" y=\"1\" width=\"30\" height=\"6\" align=\"right\">贷方总金额：</text>\n"
                       "    <text x=\"218\" y=\"1\" width=\"40\" height=\"6\" align=\"right\" format=\"#,##0.00\">"
                       "[SUM(frxDBDataset2.\"k_df\")]</text>\n"));
    // pzqd.fr3 is used when it loads; otherwise the widened fallback is used.
    return report.loadTemplate(QStringLiteral("pzqd.fr3"), fallback);
}

} // namespace qv::report
