/*
 * Reads the amounts a statement needs from one year's chart of accounts (zw_kmzh) and ledgers
 * (zw_zz for level-1 codes, zw_mxz below them) with single-row lookups. Every stored value passes
 * through amountOf, which clears m_allRead once one cannot be read. yearAmount and monthAmount
 * both add transferTakenBack, which reads the closed year-end transfer's lines into
 * m_transferLines on its first December call and reuses them for every later code.
 */
#include "statements/LedgerAmounts.h"

#include "books/YearEnd.h"
#include "db/Codes.h"
#include "db/SqlConnection.h"

#include <QSqlQuery>

namespace qv {

// An unreadable value reads as 0, and m_allRead stays false from then on, since nothing sets it
// back.
Money LedgerAmounts::amountOf(const QVariant &stored)
{
    const std::optional<Money> amount = Money::fromStored(stored);
    if (!amount)
        m_allRead = false;
    return amount.value_or(Money());
}

Money LedgerAmounts::opening(const QString &code)
{
    // If the chart lists a code twice in the year, the row with the lowest k_id wins.
    return amountOf(m_db.lookupVariant(
        QStringLiteral("select k_ye from zw_kmzh where k_kmdh=? and k_nian=? order by k_id limit 1"), {code, m_year}));
}

// The lookups walk the (account, date) index over the year's rows up to the month: "~" sorts
// after every date of the month, and "+k_nian" keeps the planner off the year index.
Money LedgerAmounts::balanceUpTo(const QString &code, bool generalLedger)
{
    // Static, so the text with the two flag values is formatted once and then reused.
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
    // The lower bound is the bare year: with year "2024" and month "2024-05", rows dated from the
    // first of January through the end of May qualify, and the newest by date, then flag, then id
    // is taken.
    return amountOf(
        m_db.lookupVariant(generalLedger ? zz : mxz, {code, m_year, m_yearMonth + QLatin1Char('~'), m_year}));
}

Money LedgerAmounts::yearAmount(const QString &code)
{
    // Level-1 codes read the general ledger; longer codes read the detail ledger.
    return balanceUpTo(code, isLevel1(code)) + transferTakenBack(code);
}

Money LedgerAmounts::transferTakenBack(const QString &code)
{
    // Only December of the statement's year is adjusted, and only when the transfer is excluded.
    // With year "2024", only "2024-12" reaches the lookup below.
    if (m_transfer == YearEndTransfer::Counts || m_yearMonth != m_year + QStringLiteral("-12"))
        return Money();
    // Loaded on the first call that gets past the check above. Every later code reuses the map.
    if (!m_transferLines) {
        m_transferLines.emplace();
        QSqlQuery q = m_db.openSelect(
            QStringLiteral("select k_kmdh,k_jf,k_df from zw_pz where k_rq=? and k_pzzl=? and k_zy=? and k_gzfh=%1")
                .arg(sql::kYes),
            {m_year + QStringLiteral("-12-31"), QString(QChar::fromLatin1(qv::code(VoucherKindCode::Transfer))),
             yearend::kTransferSummary});
        // Several lines on one account add into one entry.
        while (q.next())
            (*m_transferLines)[q.value(0).toString()] += amountOf(q.value(1)) - amountOf(q.value(2));
    }
    // Without closed transfer lines, every code gets 0 without a chart lookup.
    if (m_transferLines->isEmpty())
        return Money();
    Money debitMinusCredit;
    // A prefix match, so code "403" also gathers "40301" to "40307".
    for (auto it = m_transferLines->cbegin(); it != m_transferLines->cend(); ++it)
        if (it.key().startsWith(code))
            debitMinusCredit += it.value();
    if (debitMinusCredit.isZero())
        return Money();
    // Any answer other than the debit-side code counts as credit-side. Example: an expense account
    // that the transfer credited by 500 gives −500, and taking it back returns +500.
    const bool debitSide =
        m_db.lookupValue(QStringLiteral("select k_jdfx from zw_kmzh where k_kmdh=? and k_nian=? order by k_id limit 1"),
                         {code, m_year}) == QString(QChar::fromLatin1(qv::code(BalanceSide::Debit)));
    // The transfer moved a debit-side balance by debit minus credit; taking it back reverses that.
    return debitSide ? -debitMinusCredit : debitMinusCredit;
}

Money LedgerAmounts::monthAmount(const QString &code)
{
    // Unlike balanceUpTo, only month-total rows count, and the range starts at the month itself
    // ("2024-05" up to "2024-05~").
    static const QString zz =
        QStringLiteral("select k_ye from zw_zz where k_kmdh=? and k_rq>=? and k_rq<? and +k_nian=? and k_flag=%1 "
                       "order by k_rq desc, id desc limit 1")
            .arg(sql::kMonthTotal);
    static const QString mxz =
        QStringLiteral("select k_ye from zw_mxz where k_kmdh=? and k_rq>=? and k_rq<? and +k_nian=? and k_flag=%1 "
                       "order by k_rq desc, id desc limit 1")
            .arg(sql::kMonthTotal);
    // In December, the month's movement also gets the transfer taken back, just as the year amount
    // does.
    return amountOf(m_db.lookupVariant(isLevel1(code) ? zz : mxz,
                                       {code, m_yearMonth, m_yearMonth + QLatin1Char('~'), m_year})) +
           transferTakenBack(code);
}

} // namespace qv
