/*
 * Builds the month's account summary for level-1 accounts in three steps. It takes the year's
 * chart rows whose code has the level-1 length, keeping one row per code. It fills each row's
 * month and year-to-date amounts from the ledger rows that month-end closing wrote for that month.
 * Unless asked for zero rows, it drops every row without a non-zero value. totals() adds up the
 * footer with MoneySum so an overflow is reported instead of wrapping, and table() maps rows to
 * view columns, where an empty value stays blank rather than becoming 0.
 */
#include "books/AccountSummary.h"

#include "books/Closing.h"
#include "db/Codes.h"
#include "db/SqlConnection.h"

#include <QHash>
#include <QSqlQuery>

namespace qv {

bool AccountSummaryRow::hasAmounts() const
{
    // Empty and zero are treated alike, so a row with no opening and a month debit of exactly 0
    // still answers false.
    for (const std::optional<Money> &m :
         {opening, monthDebit, monthCredit, monthNet, yearDebit, yearCredit, yearBalance})
        if (m && !m->isZero())
            return true;
    return false;
}

namespace accountsummary {

namespace {

// An empty amount becomes a null QVariant, so views show a blank cell where the books have no
// value.
QVariant optionalMoney(const std::optional<Money> &m) { return m ? moneyValue(*m) : QVariant(); }

// A stored amount; an unreadable one is refused by the caller through MoneySum.
std::optional<Money> stored(const QVariant &v) { return Money::fromStored(v); }

} // namespace

QList<AccountSummaryRow> query(SqlConnection &db, const CodeLevels &levels, const QString &year,
                               const QString &month, bool withZero)
{
    // Level 1 is the set's own first segment, whatever its length.
    const int length = levels.boundary(1);
    QList<AccountSummaryRow> rows;
    // Maps each code to its position in rows. The ledger loop uses it to find its row, and the
    // chart loop uses it to spot repeated codes.
    QHash<QString, int> index;
    QSqlQuery chart = db.openSelect(QStringLiteral("select k_kmdh,k_km,k_ye from zw_kmzh where k_nian=? and "
                                                   "length(k_kmdh)=? order by k_kmdh,k_id"),
                                    {year, length});
    while (chart.next()) {
        const QString code = chart.value(0).toString();
        // The chart is ordered by code and then k_id, so when a code appears twice its lowest k_id
        // row supplies the name and opening.
        if (index.contains(code))
            continue;
        AccountSummaryRow r;
        r.code = code;
        r.name = chart.value(1).toString();
        // When fromStored gives nothing, the opening stays empty, and totals() then counts it as
        // zero.
        r.opening = stored(chart.value(2));
        index.insert(code, int(rows.size()));
        rows << r;
    }

    // month must be the two-digit "MM" form, so that the range from day 01 to the month's last day
    // compares correctly with the stored day strings.
    const QString ym = year + QLatin1Char('-') + month;
    QSqlQuery ledger = db.openSelect(QStringLiteral("select k_kmdh,k_flag,k_jf,k_df,k_ye from zw_zz where k_rq>=? "
                                                    "and k_rq<=? and k_flag in (%1,%2) and length(k_kmdh)=?")
                                         .arg(sql::kMonthTotal, sql::kYearToDate),
                                     {ym + QStringLiteral("-01"), closing::lastDayOfMonth(ym), length});
    while (ledger.next()) {
        const auto it = index.constFind(ledger.value(0).toString());
        // Ledger rows whose code is not in the year's chart have no row to fill and are skipped.
        if (it == index.constEnd())
            continue;
        AccountSummaryRow &r = rows[*it];
        // The query returns only the two flags, so any row that is not a month total is the
        // year-to-date row. If one code has several rows of the same kind in the month, the last
        // one read wins.
        if (ledger.value(1).toString() == QLatin1Char(code(LedgerRowKind::MonthTotal))) {
            r.monthDebit = stored(ledger.value(2));
            r.monthCredit = stored(ledger.value(3));
            r.monthNet = stored(ledger.value(4));
        } else {
            r.yearDebit = stored(ledger.value(2));
            r.yearCredit = stored(ledger.value(3));
            r.yearBalance = stored(ledger.value(4));
        }
    }
    if (!withZero)
        rows.removeIf([](const AccountSummaryRow &r) { return !r.hasAmounts(); });
    return rows;
}

std::optional<AccountSummaryTotals> totals(const QList<AccountSummaryRow> &rows)
{
    // monthNet and yearBalance are left out on purpose, as balances are not added up in the
    // footer.
    MoneySum opening, monthDebit, monthCredit, yearDebit, yearCredit;
    for (const AccountSummaryRow &r : rows) {
        opening += r.opening.value_or(Money());
        monthDebit += r.monthDebit.value_or(Money());
        monthCredit += r.monthCredit.value_or(Money());
        yearDebit += r.yearDebit.value_or(Money());
        yearCredit += r.yearCredit.value_or(Money());
    }
    // A single out-of-range sum drops the whole footer, not only that column.
    if (!opening.ok() || !monthDebit.ok() || !monthCredit.ok() || !yearDebit.ok() || !yearCredit.ok())
        return std::nullopt;
    return AccountSummaryTotals{*opening.value(), *monthDebit.value(), *monthCredit.value(), *yearDebit.value(),
                                *yearCredit.value()};
}

RowTable table(const QList<AccountSummaryRow> &rows)
{
    using R = AccountSummaryRow;
    // Built once and reused. The order of the entries is the order of the columns.
    static const RowLayout<R> layout = {
        {{"k_kmdh", "科目代号"}, [](const R &r) { return QVariant(r.code); }},
        {{"k_km", "科目名称"}, [](const R &r) { return QVariant(r.name); }},
        {{"qcye", "期初余额", ColumnKind::Money}, [](const R &r) { return optionalMoney(r.opening); }},
        {{"bqjf", "本期借方", ColumnKind::Money}, [](const R &r) { return optionalMoney(r.monthDebit); }},
        {{"bqdf", "本期贷方", ColumnKind::Money}, [](const R &r) { return optionalMoney(r.monthCredit); }},
        {{"bqye", "本期余额", ColumnKind::Money}, [](const R &r) { return optionalMoney(r.monthNet); }},
        {{"ljjf", "累计借方", ColumnKind::Money}, [](const R &r) { return optionalMoney(r.yearDebit); }},
        {{"ljdf", "累计贷方", ColumnKind::Money}, [](const R &r) { return optionalMoney(r.yearCredit); }},
        {{"ljye", "累计余额", ColumnKind::Money}, [](const R &r) { return optionalMoney(r.yearBalance); }},
    };
    return makeRowTable(layout, rows);
}

} // namespace accountsummary
} // namespace qv
