#include "books/DailySheet.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"

#include <QDate>
#include <QSqlQuery>

namespace qv::dailysheet {

namespace {

// A stored amount or a sum of them; one beyond the range of an amount is refused, never shown
// as a wrapped or zero figure.
Money stored(const QVariant &value)
{
    const std::optional<Money> m = Money::fromStored(value);
    if (!m)
        throw DbError(Money::outOfRangeMessage());
    return *m;
}

Money checked(const MoneySum &sum)
{
    if (!sum.ok())
        throw DbError(Money::outOfRangeMessage());
    return *sum.value();
}

struct Flows {
    Money received;
    Money paid;
};

// Receipts and payments of the account and its sub-accounts over the dates from..to, as the
// journal counts them: a line posted to one of them brings in its debit and pays out its
// credit; a receipt or payment line that names one of them as counter account brings in its
// credit and pays out its debit. A transfer's counter account is only a note: its lines on
// cash or bank count for themselves, and its other lines move no cash.
Flows flowsOf(SqlConnection &db, const QString &code, const QString &from, const QString &to)
{
    const QString own = QStringLiteral("substr(k_kmdh,1,?)=?");
    const QString counter = QStringLiteral("(k_pzzl in ('1','2') and substr(k_dfkm,1,?)=?)");
    const QVariantList under{code.size(), code};
    QSqlQuery q = db.openSelect(
        QStringLiteral("select coalesce(sum(case when %1 then k_jf else 0 end),0) + "
                       "coalesce(sum(case when %2 then k_df else 0 end),0), "
                       "coalesce(sum(case when %1 then k_df else 0 end),0) + "
                       "coalesce(sum(case when %2 then k_jf else 0 end),0) "
                       "from zw_pz where k_rq >= ? and k_rq <= ? and (%1 or %2)")
            .arg(own, counter),
        under + under + under + under + QVariantList{from, to} + under + under);
    Flows f;
    if (q.next()) {
        f.received = stored(q.value(0));
        f.paid = stored(q.value(1));
    }
    return f;
}

DailySheetLine lineFor(SqlConnection &db, const QString &code, const QString &name, const QString &day,
                       const QString &notePrefix)
{
    DailySheetLine line;
    line.date = day;
    line.accountLabel = code + QLatin1Char('-') + name;
    const QString year = day.left(4);
    if (!code.isEmpty()) {
        // The balance at the end of the previous day: the year's opening balance plus the
        // year's receipts and payments before the day.
        const Money opening =
            stored(db.lookupVariant(QStringLiteral("select k_ye from zw_kmzh where k_nian=? and k_kmdh=?"), {year, code}));
        const Flows before = flowsOf(db, code, year + QStringLiteral("-01-01"),
                                     QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).addDays(-1)
                                         .toString(QStringLiteral("yyyy-MM-dd")));
        const Flows today = flowsOf(db, code, day, day);
        MoneySum carriedIn(opening);
        carriedIn += before.received;
        carriedIn -= before.paid;
        line.carriedIn = checked(carriedIn);
        line.received = today.received;
        line.paid = today.paid;
        line.voucherCount =
            db.lookupVariant(QStringLiteral("select count(*) from (select distinct k_lsh from zw_pz where k_rq=? and "
                                            "(substr(k_kmdh,1,?)=? or (k_pzzl in ('1','2') and substr(k_dfkm,1,?)=?))) v"),
                             {day, code.size(), code, code.size(), code})
                .toInt();
    }
    MoneySum carriedOut(line.carriedIn);
    carriedOut += line.received;
    carriedOut -= line.paid;
    line.carriedOut = checked(carriedOut);
    line.note = notePrefix + QString::number(line.voucherCount) + QStringLiteral("张");
    return line;
}

} // namespace

QList<DailySheetLine> compute(SqlConnection &db, const CodeLevels &levels, const QString &day,
                              const QString &operatorName)
{
    const QString year = day.left(4);
    QList<DailySheetLine> lines{
        lineFor(db, accounttree::firstCashCode(db, levels, year), accounttree::firstCashName(db, levels, year), day,
                QStringLiteral("现金收付款凭证共")),
        lineFor(db, accounttree::firstBankCode(db, levels, year), accounttree::firstBankName(db, levels, year), day,
                QStringLiteral("银行收付款凭证共"))};
    Transaction tx(db);
    db.execSql(QStringLiteral("delete from zw_rjd where a_name=?"), {operatorName});
    for (const DailySheetLine &l : lines)
        db.execSql(QStringLiteral("insert into zw_rjd (k_rq,k_hjkm,k_zrjc,k_brgs,k_brgf,k_brjc,k_note,a_name) "
                                  "values (?,?,?,?,?,?,?,?)"),
                   {l.date, l.accountLabel, l.carriedIn.units(), l.received.units(), l.paid.units(),
                    l.carriedOut.units(), l.note, operatorName});
    tx.commit();
    return lines;
}

} // namespace qv::dailysheet
