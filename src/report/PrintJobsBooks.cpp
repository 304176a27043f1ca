#include "PrintJobsBooks.h"

#include "Report.h"

#include "common/Money.h"

#include <optional>

namespace qv::report {

namespace {

QString periodText(const LedgerPeriod &period)
{
    return period.year + QStringLiteral("年") + (period.month.isEmpty() ? QString() : period.month + QStringLiteral("月"));
}

// Rows that state a balance in k_ye: opening, day totals and year to date. Postings keep 0 there
// and month totals their net movement.
bool statesBalance(const QString &kind)
{
    return kind == QLatin1String("1") || kind == QLatin1String("2") || kind == QLatin1String("4");
}

// A movement as it moves the balance kept on the account's own side.
Money signedMovement(const LedgerRow &r)
{
    return r.direction == QStringLiteral("贷") ? r.credit - r.debit : r.debit - r.credit;
}

// The balance after each row of one account's rows [first, end), or nothing where the rows give
// none to start from. The stored balance on balance rows; elsewhere the balance moved by the
// movements since. Without an opening row, the start is worked back from the first later
// balance row, which includes every movement before it.
void runningBalances(const QList<LedgerRow> &rows, int first, int end, const QString &movement,
                     QList<std::optional<Money>> &out)
{
    std::optional<Money> start;
    for (int i = first; i < end && !start; ++i)
        if (rows.at(i).kind == QLatin1String("1"))
            start = rows.at(i).balance;
    for (int i = first; i < end && !start; ++i) {
        if (!statesBalance(rows.at(i).kind))
            continue;
        MoneySum s(rows.at(i).balance);
        for (int j = first; j < i; ++j)
            if (rows.at(j).kind == movement)
                s -= signedMovement(rows.at(j));
        start = s.value();
        if (!start)
            return;
    }
    if (!start)
        return;
    MoneySum run(*start);
    for (int i = first; i < end; ++i) {
        const LedgerRow &r = rows.at(i);
        if (r.kind == movement)
            run += signedMovement(r);
        else if (statesBalance(r.kind) && r.kind != QLatin1String("1"))
            run = MoneySum(r.balance);
        out[i] = r.kind == QLatin1String("1") ? std::optional<Money>(r.balance) : run.value();
    }
}

// The ledger rows as the templates read them, with four columns of their own:
// - jf0/df0: the amounts of the rows that are the period's movements, for page and carried
//   totals. These are the postings ('0') in the detail ledger and the journal. The general
//   ledger has no postings; its month totals ('3') are its movements. Every other kind restates
//   movements already listed (day and month totals sum postings, year to date sums the months,
//   the opening row is a balance), so counting them as well would count amounts twice.
// - ye0/jdfx0: the balance after the row and its side, which ledger paper shows on every row
//   (the stored k_ye is 0 on postings and the net movement on month totals); empty where the
//   rows give no balance.
DataSet ledgerData(const QList<LedgerRow> &rows, const QString &movement)
{
    QList<std::optional<Money>> balances(rows.size());
    for (int first = 0, end = 0; first < rows.size(); first = end) {
        end = first + 1;
        while (end < rows.size() && rows.at(end).account == rows.at(first).account)
            ++end;
        runningBalances(rows, first, end, movement, balances);
    }
    DataSet data;
    data.fields = QStringList{"k_kmdh", "k_km", "k_rq",   "k_pzzh", "k_zy", "k_dfkm", "k_jf",  "k_df",
                              "k_jdfx", "k_ye", "k_flag", "jf0",    "df0",  "ye0",    "jdfx0"};
    data.moneyFields = QList<bool>{false, false, false, false, false, false, true, true,
                                   false, true,  false, true,  true,  true,  false};
    for (int i = 0; i < rows.size(); ++i) {
        const LedgerRow &r = rows.at(i);
        const bool counted = r.kind == movement;
        const std::optional<Money> &balance = balances.at(i);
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
                                  QVariant::fromValue(counted ? r.debit : Money()),
                                  QVariant::fromValue(counted ? r.credit : Money()),
                                  balance ? QVariant::fromValue(*balance) : QVariant(),
                                  balance ? QVariant(r.direction) : QVariant()};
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
