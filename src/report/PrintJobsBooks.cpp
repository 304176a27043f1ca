#include "PrintJobsBooks.h"

#include "Report.h"

#include "common/Money.h"

namespace qv::report {

namespace {

QString periodText(const LedgerPeriod &period)
{
    return period.year + QStringLiteral("年") + (period.month.isEmpty() ? QString() : period.month + QStringLiteral("月"));
}

// The ledger rows as the templates read them. k_jdfx and k_ye carry what ledger paper shows on
// every row, the balance after the row and the side it stands on (the ledger queries work them
// out); ye0 and jdfx0 repeat them for templates that name them so. jf0 and df0 carry the amounts
// of the rows that are the period's movements, for page and carried totals: the postings ('0')
// in the detail ledger and the journal; the general ledger has no postings, and its month totals
// ('3') are its movements. Every other kind restates movements already listed (day and month
// totals sum postings, year to date sums the months, the opening row is a balance), so counting
// them as well would count amounts twice.
DataSet ledgerData(const QList<LedgerRow> &rows, const QString &movement)
{
    DataSet data;
    data.fields = QStringList{"k_kmdh", "k_km", "k_rq",   "k_pzzh", "k_zy", "k_dfkm", "k_jf",  "k_df",
                              "k_jdfx", "k_ye", "k_flag", "jf0",    "df0",  "ye0",    "jdfx0"};
    data.moneyFields = QList<bool>{false, false, false, false, false, false, true, true,
                                   false, true,  false, true,  true,  true,  false};
    for (const LedgerRow &r : rows) {
        const bool counted = r.kind == movement;
        data.rows << QVariantList{r.account,
                                  r.accountName,
                                  r.date,
                                  r.voucherText,
                                  r.summary,
                                  r.counterAccount,
                                  QVariant::fromValue(r.debit),
                                  QVariant::fromValue(r.credit),
                                  r.balanceSide,
                                  QVariant::fromValue(r.runningBalance),
                                  r.kind,
                                  QVariant::fromValue(counted ? r.debit : Money()),
                                  QVariant::fromValue(counted ? r.credit : Money()),
                                  QVariant::fromValue(r.runningBalance),
                                  r.balanceSide};
    }
    return data;
}

Outcome prepareLedger(Report &report, const QString &templateName, const QString &dataSet, const QString &title,
                      const QList<ListColumn> &columns, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                      const QString &unitName, const QString &movement)
{
    report.setTitle(title);
    report.setDataSet(dataSet, ledgerData(rows, movement));
    report.setVariable(QStringLiteral("bTitle"), title);
    report.setVariable(QStringLiteral("date1"), periodText(period));
    report.setVariable(QStringLiteral("comName"), unitName);
    return report.loadTemplate(templateName, Report::genericListXml(title, columns, dataSet, true));
}

ListColumn money(const char *field, const char *caption)
{
    return {QString::fromUtf8(field), QString::fromUtf8(caption), 32, QStringLiteral("#,##0.00"), Qt::AlignRight};
}

} // namespace

Outcome prepareGeneralLedgerPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                                  const QString &accountLabel, const QString &unitName)
{
    const QString title =
        accountLabel.isEmpty() ? QStringLiteral("所有科目总帐") : QStringLiteral("总帐：") + accountLabel;
    return prepareLedger(report, QStringLiteral("zz.fr3"), QStringLiteral("frxDBDataset1"), title,
                         {{"k_kmdh", "科目编号", 24}, {"k_km", "科目名称"}, {"k_rq", "日期", 24},
                          {"k_zy", "摘要", 50}, money("k_jf", "借方"), money("k_df", "贷方"),
                          {"jdfx0", "借或贷", 13}, money("ye0", "余额")},
                         rows, period, unitName, QStringLiteral("3"));
}

Outcome prepareDetailLedgerPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                                 const QString &accountLabel, const QString &unitName)
{
    const QString title =
        accountLabel.isEmpty() ? QStringLiteral("所有科目明细帐") : QStringLiteral("明细帐：") + accountLabel;
    return prepareLedger(report, QStringLiteral("mxz.fr3"), QStringLiteral("frxDBDataset2"), title,
                         {{"k_kmdh", "科目编号", 22}, {"k_rq", "日期", 22}, {"k_pzzh", "凭证字号", 22},
                          {"k_zy", "摘要"}, {"k_dfkm", "对方科目", 22}, money("k_jf", "借方"),
                          money("k_df", "贷方"), {"jdfx0", "借或贷", 13}, money("ye0", "余额")},
                         rows, period, unitName, QStringLiteral("0"));
}

Outcome prepareJournalPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                            const QString &accountLabel, const QString &unitName)
{
    return prepareLedger(report, QStringLiteral("rjz.fr3"), QStringLiteral("frxDBDataset2"),
                         QStringLiteral("日记帐：") + accountLabel,
                         {{"k_rq", "日期", 24}, {"k_pzzh", "凭证字号", 24}, {"k_zy", "摘要"},
                          money("k_jf", "借方"), money("k_df", "贷方"), {"jdfx0", "借或贷", 13},
                          money("ye0", "余额"), {"k_dfkm", "对方科目", 24}},
                         rows, period, unitName, QStringLiteral("0"));
}

Outcome prepareDailySheetPrint(Report &report, const QList<DailySheetLine> &lines, const QString &day,
                               const QString &unitName)
{
    DataSet data;
    data.fields = QStringList{"k_rq", "k_hjkm", "k_zrjc", "k_brgs", "k_brgf", "k_brjc", "k_note"};
    for (const DailySheetLine &l : lines)
        data.rows << QVariantList{l.date,
                                  l.accountLabel,
                                  QVariant::fromValue(l.carriedIn),
                                  QVariant::fromValue(l.received),
                                  QVariant::fromValue(l.paid),
                                  QVariant::fromValue(l.carriedOut),
                                  l.note};
    const QString title = QStringLiteral("货币现金收支日报表");
    report.setTitle(title);
    report.setDataSet(QStringLiteral("frxDBDataset1"), data);
    report.setVariable(QStringLiteral("date1"), day);
    report.setVariable(QStringLiteral("comName"), unitName);
    return report.loadTemplate(
        QStringLiteral("rjd.fr3"),
        Report::genericListXml(title, {{"k_hjkm", "会计科目"}, {"k_zrjc", "昨日结存", 26, "#,##0.00", Qt::AlignRight},
                                       {"k_brgs", "本日共收", 26, "#,##0.00", Qt::AlignRight},
                                       {"k_brgf", "本日共付", 26, "#,##0.00", Qt::AlignRight},
                                       {"k_brjc", "本日结存", 26, "#,##0.00", Qt::AlignRight}, {"k_note", "备注", 38}}));
}

} // namespace qv::report
