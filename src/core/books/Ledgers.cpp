#include "books/Ledgers.h"

#include "books/Closing.h"
#include "db/Codes.h"
#include "db/DbError.h"
#include "db/RowReader.h"
#include "db/SqlConnection.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>

namespace qv::ledgers {

namespace {

struct Range {
    QString first;
    QString last;
};

Range rangeOf(const LedgerPeriod &period)
{
    if (period.month.isEmpty())
        return {period.year + QStringLiteral("-01-01"), period.year + QStringLiteral("-12-31")};
    const QString ym = period.year + QLatin1Char('-') + period.month;
    return {ym + QStringLiteral("-01"), closing::lastDayOfMonth(ym)};
}

// Columns read by readRows, in this order; general-ledger queries put empty texts and zeros
// in the columns zw_zz does not have.
const QString kDetailColumns = QStringLiteral(
    "a.id,a.k_nian,a.k_rq,a.k_kmdh,b.k_km,a.k_pzzh,a.k_zy,a.k_zpl,a.k_zph,a.k_bb,a.k_hl,a.k_jf,a.k_wbjf,"
    "a.k_df,a.k_wbdf,a.k_ye,a.k_wbye,a.k_dfkm,a.k_jdfx,a.k_flag");
const QString kGeneralColumns = QStringLiteral(
    "a.id,a.k_nian,a.k_rq,a.k_kmdh,b.k_km,a.k_pzzh,a.k_zy,'','','',0,a.k_jf,0,a.k_df,0,a.k_ye,0,'',a.k_jdfx,a.k_flag");

QList<LedgerRow> readRows(SqlConnection &db, const QString &sql, const QVariantList &params, qsizetype expected = 0)
{
    QList<LedgerRow> rows;
    rows.reserve(expected);
    RowReader q(db, sql, params);
    while (q.next()) {
        LedgerRow &r = rows.emplace_back();
        r.id = q.integer(0);
        r.year = q.text(1);
        r.date = q.text(2);
        r.account = q.text(3);
        r.accountName = q.text(4);
        r.voucherText = q.text(5);
        r.summary = q.text(6);
        r.settlement = q.text(7);
        r.chequeNo = q.text(8);
        r.currency = q.text(9);
        r.rate = q.money(10);
        r.debit = q.money(11);
        r.foreignDebit = q.money(12);
        r.credit = q.money(13);
        r.foreignCredit = q.money(14);
        r.balance = q.money(15);
        r.foreignBalance = q.money(16);
        r.counterAccount = q.text(17);
        r.direction = q.text(18);
        r.kind = q.text(19);
    }
    return rows;
}

QList<LedgerAccount> readAccounts(SqlConnection &db, const QString &sql, const QVariantList &params)
{
    QList<LedgerAccount> out;
    QSqlQuery q = db.openSelect(sql, params);
    while (q.next())
        out << LedgerAccount{q.value(0).toString(), q.value(0).toString() + QLatin1Char('-') + q.value(1).toString()};
    return out;
}

const QString kCashOrBank = QStringLiteral("b.k_zhzl in (1,2)");
const QString kNotCashOrBank = QStringLiteral("b.k_zhzl not in (1,2)");

// The rows of zw_mxz in the period, of one account or of every account of the year's chart
// whose book kind passes the filter, in the given order.
QList<LedgerRow> detailRows(SqlConnection &db, const LedgerPeriod &period, const QString &account,
                            const QString &kindFilter, const QString &order)
{
    const Range r = rangeOf(period);
    if (account.isEmpty())
        return readRows(db,
                        QStringLiteral("select ") + kDetailColumns +
                            QStringLiteral(" from zw_mxz a join zw_kmzh b on b.k_kmdh=a.k_kmdh and b.k_nian=? where ") +
                            kindFilter + QStringLiteral(" and a.k_rq >= ? and a.k_rq <= ? order by a.k_kmdh,") + order,
                        {period.year, r.first, r.last});
    // One account: its name and kind are read once, not joined to every row.
    QSqlQuery b = db.openSelect(QStringLiteral("select b.k_km from zw_kmzh b where b.k_nian=? and b.k_kmdh=? and ") +
                                    kindFilter,
                                {period.year, account});
    if (!b.next())
        return {};
    const QString name = b.value(0).toString();
    QString columns = kDetailColumns;
    columns.replace(QStringLiteral("b.k_km"), QStringLiteral("''"));
    const QString where = QStringLiteral(" from zw_mxz a where a.k_kmdh=? and a.k_rq >= ? and a.k_rq <= ?");
    const QVariantList params{account, r.first, r.last};
    // Counted first on the account's index, so a year of rows is one block, never regrown.
    const qsizetype count = db.lookupValue(QStringLiteral("select count(*)") + where, params).toLongLong();
    QList<LedgerRow> rows =
        readRows(db, QStringLiteral("select ") + columns + where + QStringLiteral(" order by ") + order, params, count);
    for (LedgerRow &row : rows)
        row.accountName = name;
    return rows;
}


// The ledger tables and the row kind that moves their balances: postings in the detail ledger
// (and the journal), month totals in the general ledger, which has no postings.
struct Book {
    const char *table;
    const char *movement;
    bool foreign; // whether the table has foreign-currency amounts
};
const Book kDetailBook{"zw_mxz", "0", true};
const Book kGeneralBook{"zw_zz", "3", false};

// The side each account's balance stands on by the chart of the year: credit for "2".
QHash<QString, bool> creditSides(SqlConnection &db, const QString &year, const QString &account)
{
    QHash<QString, bool> sides;
    RowReader q(db,
                account.isEmpty()
                    ? QStringLiteral("select k_kmdh,k_jdfx from zw_kmzh where k_nian=?")
                    : QStringLiteral("select k_kmdh,k_jdfx from zw_kmzh where k_nian=? and k_kmdh=?"),
                account.isEmpty() ? QVariantList{year} : QVariantList{year, account});
    while (q.next())
        sides.insert(q.text(0), q.text(1) == QLatin1String("2"));
    return sides;
}

// Each account's balances before the first day of the period, in the account's own direction:
// the year's opening rows and the movements from 1 January up to the day before. A period
// starting on 1 January has nothing before it; its opening rows are among its own rows.
struct Balances {
    Money amount;
    Money foreign;
};

QHash<QString, Balances> balancesBefore(SqlConnection &db, const Book &book, const QString &year, const Range &period,
                                        const QString &account, const QHash<QString, bool> &creditSide)
{
    QHash<QString, Balances> out;
    const QString jan1 = year + QStringLiteral("-01-01");
    if (period.first <= jan1)
        return out;
    // Opening balance, debits and credits of one pair of columns; zw_zz has no foreign ones.
    const QString sums = QStringLiteral("sum(case when k_flag=") + sql::kOpening +
                         QStringLiteral(" then %1 else 0 end),sum(case when k_flag=") + sql::kOpening +
                         QStringLiteral(" then 0 else %2 end),sum(case when k_flag=") + sql::kOpening +
                         QStringLiteral(" then 0 else %3 end)");
    QString sql = QStringLiteral("select k_kmdh,") +
                  sums.arg(QStringLiteral("k_ye"), QStringLiteral("k_jf"), QStringLiteral("k_df")) + QLatin1Char(',') +
                  (book.foreign ? sums.arg(QStringLiteral("k_wbye"), QStringLiteral("k_wbjf"), QStringLiteral("k_wbdf"))
                                : QStringLiteral("0,0,0")) +
                  QStringLiteral(" from %1 where k_rq >= ? and k_rq < ? and (k_flag=").arg(QLatin1String(book.table)) +
                  sql::kOpening + QStringLiteral(" or k_flag=?)");
    QVariantList params{jan1, period.first, QLatin1String(book.movement)};
    if (!account.isEmpty()) {
        sql += QStringLiteral(" and k_kmdh=?");
        params << account;
    }
    RowReader q(db, sql + QStringLiteral(" group by k_kmdh"), params);
    while (q.next()) {
        const bool credit = creditSide.value(q.text(0));
        auto balance = [&](int first) {
            MoneySum sum(q.money(first));
            (sum += q.money(credit ? first + 2 : first + 1)) -= q.money(credit ? first + 1 : first + 2);
            if (!sum.ok())
                throw DbError(Money::outOfRangeMessage());
            return *sum.value();
        };
        out.insert(q.text(0), Balances{balance(1), balance(4)});
    }
    return out;
}

// Fills in the balances after every row, account by account (the rows come grouped by account).
void runBalances(QList<LedgerRow> &rows, const Book &book, const QHash<QString, bool> &creditSide,
                 const QHash<QString, Balances> &before)
{
    const QLatin1String movement(book.movement);
    bool credit = false;
    MoneySum run;
    MoneySum foreign;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        LedgerRow &r = rows[i];
        if (i == 0 || r.account != rows.at(i - 1).account) {
            credit = creditSide.value(r.account);
            const Balances start = before.value(r.account);
            run = MoneySum(start.amount);
            foreign = MoneySum(start.foreign);
        }
        if (r.kind == QLatin1String("1")) {
            run += r.balance;
            foreign += r.foreignBalance;
        } else if (r.kind == movement) {
            (run += credit ? r.credit : r.debit) -= credit ? r.debit : r.credit;
            (foreign += credit ? r.foreignCredit : r.foreignDebit) -= credit ? r.foreignDebit : r.foreignCredit;
        }
        if (!run.ok() || !foreign.ok())
            throw DbError(Money::outOfRangeMessage());
        const Money b = *run.value();
        const QString own = credit ? QStringLiteral("贷") : QStringLiteral("借");
        const QString other = credit ? QStringLiteral("借") : QStringLiteral("贷");
        r.runningBalance = b.isNegative() ? -b : b;
        r.balanceSide = b.isZero() ? QStringLiteral("平") : b.isNegative() ? other : own;
        r.runningForeignBalance = b.isNegative() ? -*foreign.value() : *foreign.value();
    }
}

// The rows of a book with the balance after each filled in.
QList<LedgerRow> withBalances(SqlConnection &db, QList<LedgerRow> rows, const Book &book, const LedgerPeriod &period,
                              const QString &account)
{
    if (rows.isEmpty())
        return rows;
    const QHash<QString, bool> sides = creditSides(db, period.year, account);
    runBalances(rows, book, sides, balancesBefore(db, book, period.year, rangeOf(period), account, sides));
    return rows;
}

// On each date of an account: the year's opening first, then the postings, the day total, the
// month total and the year to date. Rows read in date-then-written order are mostly in this
// order already; only dates out of it are sorted, so a year is not sorted row by row.
void putInLedgerOrder(QList<LedgerRow> &rows)
{
    auto rank = [](const LedgerRow &r) {
        const char16_t kind = r.kind.isEmpty() ? u'\0' : r.kind.front().unicode();
        return kind == u'1' ? u'\0' : kind;
    };
    auto byKind = [&](const LedgerRow &a, const LedgerRow &b) { return rank(a) < rank(b); };
    for (auto first = rows.begin(); first != rows.end();) {
        auto last = first + 1;
        bool sorted = true;
        while (last != rows.end() && last->date == first->date && last->account == first->account) {
            sorted = sorted && !byKind(*last, *(last - 1));
            ++last;
        }
        if (!sorted)
            std::stable_sort(first, last, byKind);
        first = last;
    }
}

} // namespace

QList<LedgerRow> generalLedger(SqlConnection &db, const LedgerPeriod &period, const QString &account)
{
    const Range r = rangeOf(period);
    QVariantList params{period.year, r.first, r.last};
    QString sql = QStringLiteral("select ") + kGeneralColumns +
                  QStringLiteral(" from zw_zz a join zw_kmzh b on b.k_kmdh=a.k_kmdh and b.k_nian=? "
                                 "where a.k_rq >= ? and a.k_rq <= ?");
    if (!account.isEmpty()) {
        sql += QStringLiteral(" and a.k_kmdh=?");
        params << account;
    }
    return withBalances(db, readRows(db, sql + QStringLiteral(" order by a.k_kmdh,a.k_rq,a.id"), params), kGeneralBook,
                        period, account);
}

QList<LedgerAccount> generalLedgerAccounts(SqlConnection &db, const LedgerPeriod &period)
{
    const Range r = rangeOf(period);
    return readAccounts(db,
                        QStringLiteral("select b.k_kmdh,b.k_km from zw_kmzh b where b.k_nian=? and exists "
                                       "(select 1 from zw_zz a where a.k_kmdh=b.k_kmdh and a.k_rq >= ? and "
                                       "a.k_rq <= ?) order by b.k_kmdh"),
                        {period.year, r.first, r.last});
}

QList<LedgerRow> detailLedger(SqlConnection &db, const LedgerPeriod &period, const QString &account)
{
    QList<LedgerRow> rows = detailRows(db, period, account, kNotCashOrBank, QStringLiteral("a.k_rq,a.id"));
    putInLedgerOrder(rows);
    return withBalances(db, std::move(rows), kDetailBook, period, account);
}

QList<LedgerAccount> detailLedgerAccounts(SqlConnection &db, const LedgerPeriod &period)
{
    const Range r = rangeOf(period);
    return readAccounts(db,
                        QStringLiteral("select b.k_kmdh,b.k_km from zw_kmzh b where b.k_nian=? and ") +
                            kNotCashOrBank +
                            QStringLiteral(" and exists (select 1 from zw_mxz a where a.k_kmdh=b.k_kmdh and "
                                           "a.k_rq >= ? and a.k_rq <= ?) order by b.k_kmdh"),
                        {period.year, r.first, r.last});
}

QList<LedgerRow> journal(SqlConnection &db, const LedgerPeriod &period, const QString &account)
{
    // Read in the account index's order (date, then as written), then each day's rows in the
    // order of ledger paper without the engine sorting the year.
    QList<LedgerRow> rows = detailRows(db, period, account, kCashOrBank, QStringLiteral("a.k_rq,a.id"));
    putInLedgerOrder(rows);
    return withBalances(db, std::move(rows), kDetailBook, period, account);
}

QList<LedgerAccount> journalAccounts(SqlConnection &db, const QString &year)
{
    return readAccounts(db,
                        QStringLiteral("select b.k_kmdh,b.k_km from zw_kmzh b where b.k_nian=? and ") + kCashOrBank +
                            QStringLiteral(" order by b.k_id"),
                        {year});
}

std::optional<VoucherRef> voucherOf(const LedgerRow &row)
{
    const int dash = row.voucherText.indexOf(QLatin1Char('-'));
    if (row.voucherText.isEmpty() || dash < 0)
        return std::nullopt;
    bool ok = false;
    const int serial = row.voucherText.mid(dash + 1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return VoucherRef{row.date, serial};
}

Outcome checkJournal(const QList<LedgerAccount> &accounts, const QString &year, const QString &account)
{
    if (accounts.isEmpty())
        return Outcome::refuse(QStringLiteral("会计科目不正确，请检查科目帐户信息！"));
    if (!account.isEmpty() &&
        std::none_of(accounts.begin(), accounts.end(), [&](const LedgerAccount &a) { return a.code == account; }))
        return Outcome::refuse(QStringLiteral("科目“%1”不是%2年度的现金或银行科目。").arg(account, year));
    return Outcome::success();
}

} // namespace qv::ledgers
