/*
 * Checks whether vouchers can still reach the ledgers. monthClosed asks whether any voucher dated
 * on or after a month's first day is marked closed. checkLineAccounts lists lines whose account,
 * or counter account on kinds '1' and '2', is missing from the year's chart, and turns them into
 * one refusal text.
 */
#include "books/PostingRules.h"

#include "db/Codes.h"
#include "db/SqlConnection.h"

#include <QSqlQuery>
#include <QStringList>

namespace qv::postingrules {

namespace {

// Lines named in a refusal; the count says how many more there are.
constexpr int kNamedLines = 20;

} // namespace

bool monthClosed(SqlConnection &db, const QString &yearMonth)
{
    // A closed voucher in any later month also answers true, since only the start date is bound.
    return db
        .lookupVariant(QStringLiteral("select 1 from zw_pz where k_rq >= ? and k_gzfh=%1 limit 1").arg(sql::kYes),
                       {yearMonth + QStringLiteral("-01")})
        .isValid();
}

QString msgMonthClosed() { return QStringLiteral("该月份已经结帐，不能录入凭证！"); }

Outcome checkLineAccounts(SqlConnection &db, const QString &year, const QString &from, const QString &to)
{
    const QString missing = QStringLiteral("not exists (select 1 from zw_kmzh b where b.k_kmdh=%1 and b.k_nian=?)");
    // The parameters follow the placeholders: year for the result column, from, to, then year for
    // each of the two tests.
    QSqlQuery q = db.openSelect(
        QStringLiteral("select k_rq,k_lsh,k_hang,k_kmdh,k_dfkm,case when ") + missing.arg(QStringLiteral("p.k_kmdh")) +
            QStringLiteral(" then 1 else 0 end from zw_pz p where p.k_rq >= ? and p.k_rq <= ? and (") +
            missing.arg(QStringLiteral("p.k_kmdh")) + QStringLiteral(" or (p.k_pzzl in ('1','2') and coalesce(p.k_dfkm,'')<>'' and ") +
            missing.arg(QStringLiteral("p.k_dfkm")) + QStringLiteral(")) order by p.k_rq,p.k_lsh,p.k_hang,p.k_id"),
        {year, from, to, year, year});
    QStringList named;
    int count = 0;
    while (q.next()) {
        // Lines past the limit are still counted, so the total can be reported.
        if (++count > kNamedLines)
            continue;
        // Column 5 is 1 when the line's own account is missing, so that account is named first;
        // otherwise only the counter account failed.
        const bool lineAccount = q.value(5).toInt() == 1;
        named << QStringLiteral("%1 流水号%2 第%3行：%4%5")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          lineAccount ? QStringLiteral("科目") : QStringLiteral("对方科目"),
                          (lineAccount ? q.value(3) : q.value(4)).toString());
    }
    if (count == 0)
        return Outcome::success();
    QString text = QStringLiteral("以下凭证行的科目不在%1年的科目表中，不能结帐：\n").arg(year) + named.join(QLatin1Char('\n'));
    // For example, 23 failing lines name the first 20, then add "……共23行".
    if (count > kNamedLines)
        text += QStringLiteral("\n……共%1行").arg(count);
    return Outcome::refuse(text + QStringLiteral("\n请先在科目帐户中增加这些科目，或修改这些凭证。"));
}

} // namespace qv::postingrules
