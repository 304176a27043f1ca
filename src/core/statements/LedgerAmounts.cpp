#include "statements/LedgerAmounts.h"

#include "db/Codes.h"
#include "db/SqlConnection.h"

namespace qv {

Money LedgerAmounts::amountOf(const QVariant &stored)
{
    const std::optional<Money> amount = Money::fromStored(stored);
    if (!amount)
        m_allRead = false;
    return amount.value_or(Money());
}

Money LedgerAmounts::opening(const QString &code)
{
    return amountOf(m_db.lookupVariant(
        QStringLiteral("select k_ye from zw_kmzh where k_kmdh=? and k_nian=? order by k_id limit 1"), {code, m_year}));
}

// The lookups walk the (account, date) index over the year's rows up to the month: "~" sorts
// after every date of the month, and "+k_nian" keeps the planner off the year index.
Money LedgerAmounts::balanceUpTo(const QString &code, bool generalLedger)
{
    static const QString zz =
        QStringLiteral(
            "select k_ye from zw_zz where k_kmdh=? and k_rq>=? and k_rq<? and +k_nian=? and (k_flag=%1 or k_flag=%2) "
            "order by k_rq desc, k_flag desc, id desc limit 1")
            .arg(sql::kYearToDate, sql::kOpening);
    static const QString mxz =
        QStringLiteral(
            "select k_ye from zw_mxz where k_kmdh=? and k_rq>=? and k_rq<? and +k_nian=? and (k_flag=%1 or k_flag=%2) "
            "order by k_rq desc, k_flag desc, id desc limit 1")
            .arg(sql::kYearToDate, sql::kOpening);
    return amountOf(
        m_db.lookupVariant(generalLedger ? zz : mxz, {code, m_year, m_yearMonth + QLatin1Char('~'), m_year}));
}

Money LedgerAmounts::monthAmount(const QString &code)
{
    static const QString zz =
        QStringLiteral("select k_ye from zw_zz where k_kmdh=? and k_rq>=? and k_rq<? and +k_nian=? and k_flag=%1 "
                       "order by k_rq desc, id desc limit 1")
            .arg(sql::kMonthTotal);
    static const QString mxz =
        QStringLiteral("select k_ye from zw_mxz where k_kmdh=? and k_rq>=? and k_rq<? and +k_nian=? and k_flag=%1 "
                       "order by k_rq desc, id desc limit 1")
            .arg(sql::kMonthTotal);
    return amountOf(
        m_db.lookupVariant(isLevel1(code) ? zz : mxz, {code, m_yearMonth, m_yearMonth + QLatin1Char('~'), m_year}));
}

} // namespace qv
