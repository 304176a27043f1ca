/*
 * Reads and writes the zw_ysb budget rows, one per year and account, and derives a budget's
 * completion percent. Reads attach the account's name from that year's chart through kColumns.
 * Every write is allowed by rights::require and passes check(). It then runs store() in an
 * immediate transaction together with its change-log record. setAll and importTable check every
 * row before opening the transaction, so a refusal stores nothing. table() lays rows out under the
 * same headers importTable looks for.
 */
#include "statements/Budgets.h"

#include "changelog/ChangeLog.h"
#include "db/RowReader.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/Rights.h"

#include <QRegularExpression>
#include <QSet>

namespace qv::budgets {

namespace {

// The account's name in the chart of the year; a chart may hold a code twice, its first row names it.
const QString kColumns = QStringLiteral(
    "select a.k_nian,a.k_kmdh,(select b.k_km from zw_kmzh b where b.k_kmdh=a.k_kmdh and b.k_nian=a.k_nian "
    "order by b.k_id limit 1),a.k_hdys,a.k_yss from zw_ysb a ");

// Columns are read in kColumns order: year, code, chart name, approved amount, planned amount.
Budget readBudget(RowReader &q)
{
    return Budget{q.text(0), q.text(1), q.text(2), q.money(3), q.money(4)};
}

bool validYear(const QString &year)
{
    // The pattern is anchored at both ends: "2024" passes, but "24", "20245" and " 2024" do not.
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    return fourDigits.match(year).hasMatch();
}

// The checks of one budget; the account must be in the chart of the year.
Outcome check(SqlConnection &db, const QString &year, const QString &account, Money approved, Money planned)
{
    if (!validYear(year))
        return Outcome::refuse(QStringLiteral("年度不正确！"));
    // An empty code is refused without a query; any other code needs at least one zw_kmzh row for
    // that year.
    if (account.isEmpty() ||
        db.lookupValue(QStringLiteral("select count(*) from zw_kmzh where k_kmdh=? and k_nian=?"), {account, year}).toInt() == 0)
        return Outcome::refuse(QStringLiteral("科目代号“%1”在%2年度不存在！").arg(account, year));
    if (!Money::inRange(approved.units()) || !Money::inRange(planned.units()))
        return Outcome::refuse(Money::outOfRangeMessage());
    return Outcome::success();
}

// Writes one budget inside the caller's transaction.
void store(SqlConnection &db, const QString &year, const QString &account, Money approved, Money planned)
{
    // Deleting first replaces any existing row for the pair, so at most one budget per year and
    // account is kept. When both amounts are zero, the delete alone removes the budget.
    db.execSql(QStringLiteral("delete from zw_ysb where k_nian=? and k_kmdh=?"), {year, account});
    if (approved.isZero() && planned.isZero())
        return;
    db.execSql(QStringLiteral("insert into zw_ysb (k_nian,k_kmdh,k_hdys,k_yss) values (?,?,?,?)"),
               {year, account, approved.units(), planned.units()});
}

QString describe(const QString &year, const QString &account, Money approved, Money planned)
{
    return QStringLiteral("%1年 %2 核定预算数%3 预算数%4").arg(year, account, approved.toFixed2(), planned.toFixed2());
}

} // namespace

QList<Budget> list(SqlConnection &db, const QString &year)
{
    QList<Budget> out;
    // The year is bound twice: with "" the first test holds for every row, so every year is
    // listed; otherwise only that year is listed.
    RowReader q(db, kColumns + QStringLiteral("where (?='' or a.k_nian=?) order by a.k_nian,a.k_kmdh"), {year, year});
    while (q.next())
        out << readBudget(q);
    return out;
}

std::optional<Budget> find(SqlConnection &db, const QString &year, const QString &account)
{
    RowReader q(db, kColumns + QStringLiteral("where a.k_nian=? and a.k_kmdh=?"), {year, account});
    if (!q.next())
        return std::nullopt;
    return readBudget(q);
}

QList<Budget> forStatement(SqlConnection &db, const QString &year)
{
    QList<Budget> stored = list(db, year);
    QList<Budget> out;
    QSet<QString> listed;
    // Template rows are read in id order; only codes of the form K<account> become account rows.
    RowReader q(db, QStringLiteral("select zc_bh from zw_yjsbmodel order by id"));
    while (q.next()) {
        const QString code = q.text(0).trimmed();
        // Skipped are codes not starting with K, a bare "K", and any account an earlier template
        // row already listed, so each account appears once.
        if (!code.startsWith(QLatin1Char('K')) || code.size() < 2 || listed.contains(code.mid(1)))
            continue;
        Budget b;
        b.year = year;
        b.account = code.mid(1);
        b.name = db.lookupValue(QStringLiteral("select k_km from zw_kmzh where k_kmdh=? and k_nian=? order by k_id limit 1"),
                                {b.account, year});
        // A stored budget for the account replaces the whole entry, name included. Without one,
        // the entry keeps zero amounts and the chart's name.
        for (const Budget &s : std::as_const(stored))
            if (s.account == b.account)
                b = s;
        listed << b.account;
        out << b;
    }
    // Budgets for accounts the template does not name follow, in list()'s order.
    for (const Budget &s : std::as_const(stored))
        if (!listed.contains(s.account))
            out << s;
    return out;
}

Outcome set(SqlConnection &db, const QString &operatorName, const QString &year, const QString &account,
            Money approved, Money planned)
{
    if (const Outcome allowed = rights::require(db, operatorName, Function::Budget); !allowed.ok)
        return allowed;
    // The trimmed code is what gets checked, stored and logged.
    const Outcome checked = check(db, year, account.trimmed(), approved, planned);
    if (!checked)
        return checked;
    Transaction tx(db, Transaction::Immediate);
    // before is read inside the transaction, so the logged old value is the one being replaced; it
    // is "无" when there was none.
    const std::optional<Budget> before = find(db, year, account.trimmed());
    store(db, year, account.trimmed(), approved, planned);
    changelog::record(db, operatorName, changelog::Kind::BudgetChanged, year + QStringLiteral("年 ") + account.trimmed(),
                      (before ? describe(year, before->account, before->approved, before->planned) : QStringLiteral("无")) +
                          QStringLiteral(" → ") + describe(year, account.trimmed(), approved, planned));
    tx.commit();
    return Outcome::success(QStringLiteral("预算已保存！"));
}

Outcome setAll(SqlConnection &db, const QString &operatorName, const QString &year, const QList<Budget> &budgets)
{
    if (const Outcome allowed = rights::require(db, operatorName, Function::Budget); !allowed.ok)
        return allowed;
    for (const Budget &b : budgets) {
        // An account row of the template without any budget may be missing from the chart.
        if (b.approved.isZero() && b.planned.isZero() && validYear(year))
            continue;
        // A zero row is passed over only when the year is valid. With an invalid year it still
        // reaches check, so the year is refused even when every row is zero.
        const Outcome checked = check(db, year, b.account.trimmed(), b.approved, b.planned);
        if (!checked)
            return checked;
    }
    Transaction tx(db, Transaction::Immediate);
    for (const Budget &b : budgets) {
        const std::optional<Budget> before = find(db, year, b.account.trimmed());
        // Unchanged rows are neither written nor logged. For example, stored 100/80 and given
        // 100/80 is skipped, while given 0/0 against a stored row is written, which removes that
        // row.
        const bool same = before ? before->approved == b.approved && before->planned == b.planned
                                 : b.approved.isZero() && b.planned.isZero();
        if (same)
            continue;
        store(db, year, b.account.trimmed(), b.approved, b.planned);
        changelog::record(db, operatorName, changelog::Kind::BudgetChanged, year + QStringLiteral("年 ") + b.account.trimmed(),
                          describe(year, b.account.trimmed(), b.approved, b.planned));
    }
    tx.commit();
    return Outcome::success(QStringLiteral("预算已保存！"));
}

Outcome importTable(SqlConnection &db, const QString &operatorName, const ImportTable &table)
{
    if (const Outcome allowed = rights::require(db, operatorName, Function::Budget); !allowed.ok)
        return allowed;
    const int yearColumn = table.column(QStringLiteral("年度"));
    const int accountColumn = table.column(QStringLiteral("科目代号"));
    const int approvedColumn = table.column(QStringLiteral("核定预算数"));
    const int plannedColumn = table.column(QStringLiteral("预算数"));
    // Only 预算数 may be missing; a negative index means the header was not found.
    if (yearColumn < 0 || accountColumn < 0 || approvedColumn < 0)
        return Outcome::refuse(QStringLiteral("预算表必须有“年度”、“科目代号”和“核定预算数”三列！"));
    struct Read {
        QString year, account;
        Money approved, planned;
    };
    QList<Read> read;
    QSet<QString> seen;
    for (int i = 0; i < table.rows.size(); ++i) {
        const QVariantList &row = table.rows.at(i);
        // Data row 0 is named 第2行.
        const QString where = QStringLiteral("第%1行：").arg(i + 2); // the header is the first row
        // A column that a short row lacks reads as an empty QVariant instead of indexing past the
        // row.
        auto cell = [&row](int c) { return c >= 0 && c < row.size() ? row.at(c) : QVariant(); };
        Read r;
        r.year = importcells::cellText(cell(yearColumn));
        r.account = importcells::cellText(cell(accountColumn));
        // Rows with neither a year nor an account are taken as blank and never reach check.
        if (r.year.isEmpty() && r.account.isEmpty())
            continue;
        const std::optional<Money> approved = importcells::cellMoney(cell(approvedColumn));
        const std::optional<Money> planned =
            plannedColumn < 0 ? approved : importcells::cellMoney(cell(plannedColumn));
        // An amount cellMoney cannot read refuses the whole import, naming the row.
        if (!approved || !planned)
            return Outcome::refuse(where + QStringLiteral("预算金额不正确！"));
        r.approved = *approved;
        r.planned = plannedColumn < 0 ? *approved : *planned;
        const Outcome checked = check(db, r.year, r.account, r.approved, r.planned);
        if (!checked)
            return Outcome::refuse(where + checked.message);
        // Duplicates are keyed on year|account, for example 2024|101. A second row with that key
        // refuses the import.
        const QString key = r.year + QLatin1Char('|') + r.account;
        if (seen.contains(key))
            return Outcome::refuse(where + QStringLiteral("%1年度的科目“%2”重复！").arg(r.year, r.account));
        seen << key;
        read << r;
    }
    // Nothing is written before every row has passed; a single change-log record gives the count
    // of rows stored.
    Transaction tx(db, Transaction::Immediate);
    for (const Read &r : read)
        store(db, r.year, r.account, r.approved, r.planned);
    changelog::record(db, operatorName, changelog::Kind::BudgetsImported, QStringLiteral("预算"),
                      QStringLiteral("%1条").arg(read.size()));
    tx.commit();
    return Outcome::success(QStringLiteral("预算导入成功，共%1条！").arg(read.size()));
}

RowTable table(const QList<Budget> &budgets)
{
    using R = Budget;
    // The layout is built once and maps each Budget field to a column named by its zw_ysb field
    // and header; the two amounts are typed as money.
    static const RowLayout<R> layout = {
        {{"k_nian", "年度"}, [](const R &r) { return QVariant(r.year); }},
        {{"k_kmdh", "科目代号"}, [](const R &r) { return QVariant(r.account); }},
        {{"k_km", "科目名称"}, [](const R &r) { return QVariant(r.name); }},
        {{"k_hdys", "核定预算数", ColumnKind::Money}, [](const R &r) { return moneyValue(r.approved); }},
        {{"k_yss", "预算数", ColumnKind::Money}, [](const R &r) { return moneyValue(r.planned); }},
    };
    return makeRowTable(layout, budgets);
}

std::optional<Money> completion(Money actual, Money approved)
{
    // A zero approved budget gives nothing, which avoids a division by zero.
    if (approved.isZero())
        return std::nullopt;
    // actual ÷ approved × 100, to the stored four decimals, rounded half away from zero.
    const __int128 num = static_cast<__int128>(actual.units()) * 100 * Money::kScale;
    const __int128 den = approved.units();
    __int128 q = num / den;
    const __int128 rem = num % den;
    const __int128 absRem2 = (rem < 0 ? -rem : rem) * 2;
    const __int128 absDen = den < 0 ? -den : den;
    // Division truncates toward zero, so a remainder of at least half steps one unit away from
    // zero. For example, num −7 and den 2 give q −3 and rem −1; since 2 ≥ 2 and the signs differ,
    // q becomes −4.
    if (absRem2 >= absDen)
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    // A tiny approved budget could give a percentage beyond any amount: keep it in range.
    const __int128 limit = Money::kMaxUnits;
    // The quotient is clamped to ±Money::kMaxUnits before it is narrowed to qint64.
    return Money::fromUnits(static_cast<qint64>(q > limit ? limit : (q < -limit ? -limit : q)));
}

} // namespace qv::budgets
