/*
 * Builds voucher print jobs. It picks a template file for each voucher kind and generates a
 * built-in form in the report XML dialect as the fallback. It then fills a Report with the
 * voucher's lines, its total in capitals and, for receipts and payments, the counter account.
 * prepareVoucherPrint takes the kind from storage and uses the caller's kind only when no stored
 * voucher is found. The form's column widths add up to kWidth, so the column headers, the rows,
 * the totals row and the capitals row line up.
 */
#include "PrintJobsVouchers.h"

#include "Report.h"

#include "common/Capitals.h"
#include "common/Dates.h"
#include "session/SessionState.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherStore.h"

namespace qv::report {

namespace {

// Voucher paper, 240 x 140 mm; the table reaches down to the totals on every form.
constexpr int kWidth = 216; // printable width

// One table column: a UTF-8 caption literal, a field of frxDBDataset1 and a width in millimetres.
// The amount flag selects right-aligned money formatting and a SUM cell in the totals row.
struct Column {
    const char *caption;
    const char *field;
    int width;
    bool amount;
};

// Emits one indented text element, adding attrs after a space only when they are not empty.
// Content and attrs go in as given, so they must already be valid XML. Example: text(0, 0, 216, 5,
// "[comName]", "align=\"center\"") gives <text x="0" y="0" width="216" height="5"
// align="center">[comName]</text>.
QString text(double x, double y, double w, double h, const QString &content, const QString &attrs = QString())
{
    return QStringLiteral("    <text x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"%5>%6</text>\n")
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .arg(attrs.isEmpty() ? QString() : QLatin1Char(' ') + attrs, content);
}

} // namespace

// A value outside the three handled kinds gives an empty name.
QString voucherTemplateName(VoucherKind kind)
{
    switch (kind) {
    case VoucherKind::Receipt: return QStringLiteral("skpz.fr3");
    case VoucherKind::Payment: return QStringLiteral("fkpz.fr3");
    case VoucherKind::Transfer: return QStringLiteral("zzpz.fr3");
    }
    return QString();
}

// Generates the whole fallback form as an XML string for 240 x 140 mm paper with 12 mm side
// margins, leaving 216 mm of printable width. The form has a page header, column headers,
// stretching data rows, a totals band and a signature footer.
QString voucherFormXml(VoucherKind kind)
{
    const bool transfer = kind == VoucherKind::Transfer;
    const bool receipt = kind == VoucherKind::Receipt;
    const QString title = receipt ? QStringLiteral("收  款  凭  证")
                          : transfer ? QStringLiteral("转  帐  凭  证")
                                     : QStringLiteral("付  款  凭  证");
    const QString word = receipt ? QStringLiteral("收") : transfer ? QStringLiteral("转") : QStringLiteral("付");
    QList<Column> columns;
    // The widths add up to kWidth on both forms: 52 + 88 + 38 + 38 = 216 for transfers and 62 +
    // 104 + 50 = 216 for the others.
    if (transfer)
        columns = {{"摘    要", "k_zy", 52, false},
                   {"会 计 科 目", "k_kmqc", 88, false},
                   {"借方金额", "k_jf", 38, true},
                   {"贷方金额", "k_df", 38, true}};
    else
        columns = {{"摘    要", "k_zy", 62, false},
                   {receipt ? "应 贷 科 目" : "应 借 科 目", "k_kmqc", 104, false},
                   {"金    额", receipt ? "k_df" : "k_jf", 50, true}};

    const QString frame = QStringLiteral("frame=\"all\" frameWidth=\"0.3\"");
    QString x;
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // %2 mentions dfkm only on receipt and payment forms, the only ones that print it.
    x += QStringLiteral("<!-- %1 form on voucher paper. Data set frxDBDataset1: the voucher's rows (zw_pz columns and "
                        "k_kmqc, the account's full name). Variables: comName (unit), %2zje (total in capitals). -->\n")
             .arg(voucherKindName(kind), transfer ? QString() : QStringLiteral("dfkm (counter account), "));
    x += QStringLiteral("<report name=\"%1\">\n").arg(voucherKindName(kind));
    x += QStringLiteral("  <page size=\"custom\" width=\"240\" height=\"140\" left=\"12\" top=\"8\" right=\"12\" "
                        "bottom=\"8\" fontSize=\"10\"/>\n\n");

    x += QStringLiteral("  <band type=\"pageHeader\" height=\"31\">\n");
    x += text(0, 0, kWidth, 5, QStringLiteral("[comName]"), QStringLiteral("align=\"center\" fontSize=\"9\""));
    x += text(58, 5, 100, 10, title, QStringLiteral("align=\"center\" fontSize=\"18\" bold=\"true\""));
    x += QStringLiteral("    <line x1=\"80\" y1=\"15.5\" x2=\"136\" y2=\"15.5\" width=\"0.3\"/>\n"
                        "    <line x1=\"80\" y1=\"16.4\" x2=\"136\" y2=\"16.4\" width=\"0.3\"/>\n");
    // Only receipts and payments show the counter account; a receipt labels it 应借科目 and a payment
    // 应贷科目.
    if (!transfer)
        x += text(0, 18, 80, 6, (receipt ? QStringLiteral("应借科目：") : QStringLiteral("应贷科目：")) +
                                    QStringLiteral("[dfkm]"));
    x += text(80, 18, 56, 6, QStringLiteral("日期：[frxDBDataset1.\"k_rq\"]"),
              QStringLiteral("align=\"center\" format=\"date:yyyy年M月d日\""));
    x += text(136, 18, 80, 6,
              QStringLiteral("流水号：[frxDBDataset1.\"k_lsh\"]　会计号：%1字第 [frxDBDataset1.\"k_kjh\"] 号").arg(word),
              QStringLiteral("align=\"right\""));
    x += text(136, 24, 80, 6, QStringLiteral("第 [Page#] 页  共 [TotalPages#] 页"),
              QStringLiteral("align=\"right\" fontSize=\"8\""));
    x += QStringLiteral("  </band>\n\n");

    x += QStringLiteral("  <band type=\"columnHeader\" height=\"8\">\n");
    // Each x position is the running sum of the widths before it; transfer columns start at 0, 52,
    // 140 and 178.
    double at = 0;
    for (const Column &c : columns) {
        x += text(at, 0, c.width, 8, QString::fromUtf8(c.caption), QStringLiteral("align=\"center\" bold=\"true\" ") + frame);
        at += c.width;
    }
    x += QStringLiteral("  </band>\n\n");

    x += QStringLiteral("  <band type=\"masterData\" dataset=\"frxDBDataset1\" height=\"7.5\" stretch=\"true\" "
                        "fillPage=\"true\">\n");
    at = 0;
    for (const Column &c : columns) {
        const QString content = QStringLiteral("[frxDBDataset1.\"%1\"]").arg(QLatin1String(c.field));
        x += text(at, 0, c.width, 7.5, content,
                  (c.amount ? QStringLiteral("align=\"right\" format=\"#,##0.00\" hideZeros=\"true\" ")
                            : QStringLiteral("wrap=\"true\" ")) +
                      frame);
        at += c.width;
    }
    x += QStringLiteral("  </band>\n\n");

    x += QStringLiteral("  <band type=\"summary\" height=\"15\">\n");
    // The label spans every non-amount column, so the SUM cells start under their amount columns:
    // 140 (52 + 88) for transfers and 166 (62 + 104) otherwise.
    const int labelWidth = transfer ? 140 : 166;
    x += text(0, 0, labelWidth, 7.5, QStringLiteral("合          计"), QStringLiteral("align=\"center\" bold=\"true\" ") + frame);
    at = labelWidth;
    for (const Column &c : columns) {
        if (!c.amount)
            continue;
        x += text(at, 0, c.width, 7.5, QStringLiteral("[SUM(frxDBDataset1.\"%1\")]").arg(QLatin1String(c.field)),
                  QStringLiteral("align=\"right\" bold=\"true\" format=\"#,##0.00\" ") + frame);
        at += c.width;
    }
    // The capitals row sits under the totals at full width and shows zje as set by
    // prepareVoucherPrint.
    x += text(0, 7.5, kWidth, 7.5, QStringLiteral("金额大写：[zje]"), frame);
    x += QStringLiteral("  </band>\n\n");

    x += QStringLiteral("  <band type=\"pageFooter\" height=\"8\">\n");
    x += text(0, 1.5, 52, 6, QStringLiteral("财务负责人：[frxDBDataset1.\"k_cwfzr\"]"));
    x += text(52, 1.5, 36, 6, QStringLiteral("复核：[frxDBDataset1.\"k_fh\"]"));
    x += text(88, 1.5, 36, 6, QStringLiteral("出纳：[frxDBDataset1.\"k_cn\"]"));
    x += text(124, 1.5, 52, 6, QStringLiteral("制证：[frxDBDataset1.\"k_zz\"]"));
    x += text(176, 1.5, 40, 6, QStringLiteral("附件 [frxDBDataset1.\"k_fj\"] 张"), QStringLiteral("align=\"right\""));
    x += QStringLiteral("  </band>\n");
    x += QStringLiteral("</report>\n");
    return x;
}

Outcome prepareVoucherPrint(Report &report, SqlConnection &db, const SessionState &session, const QString &date,
                            int serial, std::optional<VoucherKind> kind)
{
    // A malformed date is refused before any query runs.
    if (!dates::isValidText(date))
        return Outcome::refuse(QStringLiteral("日期“%1”无效，应为 yyyy-MM-dd。").arg(date));
    // A stored voucher's kind overrides the kind passed in. The passed kind only matters when the
    // lookup finds nothing, and with neither the call is refused.
    const std::optional<VoucherKind> stored = voucherstore::kindOf(db, date, serial);
    if (stored)
        kind = stored;
    if (!kind)
        return Outcome::refuse(QStringLiteral("没有找到日期为%1、流水号为%2的凭证！").arg(date).arg(serial));

    // The total is computed for the resolved kind and turned into capitals through its plain-text
    // form for zje.
    const Money total = voucherstore::printTotal(db, date, serial, *kind);
    report.setTitle(voucherKindName(*kind));
    report.setDataSet(QStringLiteral("frxDBDataset1"), DataSet::fromRows(voucherstore::printLines(db, date, serial)));
    report.setVariable(QStringLiteral("comName"), session.unitName);
    report.setVariable(QStringLiteral("zje"), amountInCapitals(total.toPlainText()));
    // dfkm is only set when the generated form prints it; the transfer form has no [dfkm] field.
    if (*kind != VoucherKind::Transfer)
        report.setVariable(QStringLiteral("dfkm"), voucherstore::counterAccountName(db, date, serial));
    // Both the template name and the fallback form follow the resolved kind, so a stored kind
    // always decides which form prints.
    return report.loadTemplate(voucherTemplateName(*kind), voucherFormXml(*kind));
}

} // namespace qv::report
