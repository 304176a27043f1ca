#include "PrintJobsBooks.h"

#include "Report.h"

namespace qv::report {

namespace {

QString periodText(const LedgerPeriod &period)
{
    return period.year + QStringLiteral("年") + (period.month.isEmpty() ? QString() : period.month + QStringLiteral("月"));
}

// The ledger rows with the amounts of posting rows repeated as jf0/df0 for the page totals.
DataSet ledgerData(const QList<LedgerRow> &rows)
{
    DataSet data;
    data.fields = QStringList{"k_kmdh", "k_km",   "k_rq", "k_pzzh", "k_zy", "k_dfkm", "k_jf",
                              "k_df",   "k_jdfx", "k_ye", "k_flag", "jf0",  "df0"};
    for (const LedgerRow &r : rows) {
        const bool posting = r.kind == QLatin1String("0");
        data.rows << QVariantList{r.account,
                                  r.accountName,
                                  r.date,
                                  r.voucherText,
                                  r.summary,
                                  r.counterAccount,
                                  QVariant::fromValue(r.debit),
                                  QVariant::fromValue(r.credit),
                                  r.direction,
                                  QVariant::fromValue(r.balance),
                                  r.kind,
                                  QVariant::fromValue(posting ? r.debit : Money()),
                                  QVariant::fromValue(posting ? r.credit : Money())};
    }
    return data;
}

Outcome prepareLedger(Report &report, const QString &templateName, const QString &dataSet, const QString &title,
                      const QList<ListColumn> &columns, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                      const QString &unitName)
{
    report.setTitle(title);
    report.setDataSet(dataSet, ledgerData(rows));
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
                         {{"k_kmdh", "科目编号", 24}, {"k_km", "科目名称"}, {"k_rq", "发生日期", 24},
                          {"k_zy", "摘要", 50}, money("k_jf", "借方金额"), money("k_df", "贷方金额"),
                          {"k_jdfx", "借贷", 11}, money("k_ye", "余额")},
                         rows, period, unitName);
}

Outcome prepareDetailLedgerPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                                 const QString &accountLabel, const QString &unitName)
{
    const QString title =
        accountLabel.isEmpty() ? QStringLiteral("所有科目明细帐") : QStringLiteral("明细帐：") + accountLabel;
    return prepareLedger(report, QStringLiteral("mxz.fr3"), QStringLiteral("frxDBDataset2"), title,
                         {{"k_kmdh", "科目编号", 22}, {"k_rq", "发生日期", 22}, {"k_pzzh", "凭证种类", 22},
                          {"k_zy", "摘要"}, {"k_dfkm", "对方科目", 22}, money("k_jf", "借方金额"),
                          money("k_df", "贷方金额"), {"k_jdfx", "借贷", 11}, money("k_ye", "余额")},
                         rows, period, unitName);
}

Outcome prepareJournalPrint(Report &report, const QList<LedgerRow> &rows, const LedgerPeriod &period,
                            const QString &accountLabel, const QString &unitName)
{
    return prepareLedger(report, QStringLiteral("rjz.fr3"), QStringLiteral("frxDBDataset2"),
                         QStringLiteral("日记帐：") + accountLabel,
                         {{"k_rq", "发生日期", 24}, {"k_pzzh", "凭证字号", 24}, {"k_zy", "摘要"},
                          money("k_jf", "借方金额"), money("k_df", "贷方金额"), {"k_jdfx", "借贷", 11},
                          money("k_ye", "余额"), {"k_dfkm", "对方科目", 24}},
                         rows, period, unitName);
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
