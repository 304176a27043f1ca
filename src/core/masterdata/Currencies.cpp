/*
 * Reads and writes the currency rows of zw_huilv. list and findById share one select and one row
 * reader. add and modify each check the operator's right first, then the input, then write one
 * statement. The stored name is taken from the symbol through nameOf and never from the input.
 * remove checks the right and then canDelete before deleting.
 */
#include "masterdata/Currencies.h"

#include "db/SqlConnection.h"
#include "session/Rights.h"

namespace qv {

namespace {

// The column order here fixes the indexes readCurrency reads, 0 to 4. The trailing space lets a
// where or order clause be appended directly.
const QString kSelect = QStringLiteral("select id,k_bb,k_bf,k_jzhl,k_tzhl from zw_huilv ");

} // namespace

QStringList Currencies::symbols() { return {"RMB", "USD", "GBP", "JPY"}; }

QString Currencies::nameOf(const QString &symbol)
{
    // names runs parallel to symbols() by position, so "GBP" at index 2 gives 英镑. An unknown
    // symbol gives index -1 and an empty name, which check uses to refuse it.
    static const QStringList names = {"人民币", "美元", "英镑", "日元"};
    const qsizetype i = symbols().indexOf(symbol);
    return i < 0 ? QString() : names.at(i);
}

namespace {

// A rate that Money::fromStored cannot read becomes Money(). check refuses that value, so such a
// row cannot be saved back unchanged.
Currency readCurrency(const QSqlQuery &q)
{
    Currency c;
    c.id = q.value(0).toLongLong();
    c.name = q.value(1).toString();
    c.symbol = q.value(2).toString();
    c.bookRate = Money::fromStored(q.value(3)).value_or(Money());
    c.adjustRate = Money::fromStored(q.value(4)).value_or(Money());
    return c;
}

} // namespace

QList<Currency> Currencies::list() const
{
    QList<Currency> out;
    QSqlQuery q = m_db.openSelect(kSelect + QStringLiteral("order by id"));
    while (q.next())
        out << readCurrency(q);
    return out;
}

RowTable Currencies::listTable() const
{
    // Built once on first use. The id column has no caption.
    static const RowLayout<Currency> layout = {
        {{QStringLiteral("id"), QString(), ColumnKind::Integer}, [](const Currency &c) { return QVariant(c.id); }},
        {{QStringLiteral("k_bb"), QStringLiteral("币别")}, [](const Currency &c) { return QVariant(c.name); }},
        {{QStringLiteral("k_bf"), QStringLiteral("币符")}, [](const Currency &c) { return QVariant(c.symbol); }},
        {{QStringLiteral("k_jzhl"), QStringLiteral("记帐汇率"), ColumnKind::Rate},
         [](const Currency &c) { return moneyValue(c.bookRate); }},
        {{QStringLiteral("k_tzhl"), QStringLiteral("调整汇率"), ColumnKind::Rate},
         [](const Currency &c) { return moneyValue(c.adjustRate); }},
    };
    return makeRowTable(layout, list());
}

std::optional<Currency> Currencies::findById(qint64 id) const
{
    QSqlQuery q = m_db.openSelect(kSelect + QStringLiteral("where id=?"), {id});
    if (!q.next())
        return std::nullopt;
    return readCurrency(q);
}

Outcome Currencies::check(const Currency &input, qint64 ownId) const
{
    // The checks run in this order, so the first one that fails decides the message the user sees.
    if (input.bookRate <= Money())
        return Outcome::refuse(QStringLiteral("记帐汇率必须大于0！"));
    if (input.adjustRate <= Money())
        return Outcome::refuse(QStringLiteral("调整汇率必须大于0！"));
    if (nameOf(input.symbol).isEmpty())
        return Outcome::refuse(QStringLiteral("币符只能是 RMB、USD、GBP 或 JPY！"));
    // On modify the row's own id is excepted, so keeping its own symbol is not a duplicate. add
    // passes -1.
    if (m_db.lookupVariant(QStringLiteral("select 1 from zw_huilv where k_bf=? and id<>? limit 1"),
                           {input.symbol, ownId})
            .isValid())
        return Outcome::refuse(QStringLiteral("币符已经存在，不能添加！"));
    return Outcome::success();
}

Outcome Currencies::mayChange() const
{
    return rights::requireWhenNamed(m_db, m_operator, Function::Currencies);
}

Outcome Currencies::add(const Currency &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Outcome checked = check(input, -1);
    if (!checked)
        return checked;
    // Rates are written as Money units. k_bb is filled from the symbol, so the name always follows
    // the symbol.
    m_db.execSql(QStringLiteral("insert into zw_huilv (k_bf,k_bb,k_jzhl,k_tzhl) values (?,?,?,?)"),
                 {input.symbol, nameOf(input.symbol), input.bookRate.units(), input.adjustRate.units()});
    return Outcome::success();
}

Outcome Currencies::modify(qint64 id, const Currency &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Outcome checked = check(input, id);
    if (!checked)
        return checked;
    m_db.execSql(QStringLiteral("update zw_huilv set k_bf=?,k_bb=?,k_jzhl=?,k_tzhl=? where id=?"),
                 {input.symbol, nameOf(input.symbol), input.bookRate.units(), input.adjustRate.units(), id});
    return Outcome::success();
}

Outcome Currencies::canDelete() const
{
    if (m_db.lookupVariant(QStringLiteral("select 1 from zw_pz where k_hl<>0 limit 1")).isValid())
        return Outcome::refuse(QStringLiteral("该外币汇率已发生过业务，不能删除！"));
    return Outcome::success();
}

Outcome Currencies::remove(qint64 id)
{
    // The rights refusal comes before canDelete, so an operator without the right never sees the
    // voucher refusal.
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Outcome allowed = canDelete();
    if (!allowed)
        return allowed;
    m_db.execSql(QStringLiteral("delete from zw_huilv where id=?"), {id});
    return Outcome::success();
}

} // namespace qv
