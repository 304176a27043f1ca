/*
 * Keeps the settlement methods of zw_jsfs: reads them as SettlementMethod values or as a RowTable,
 * and adds, updates and deletes them. Every change first passes mayChange, which applies the
 * rights check when an operator was named. Then add and modify trim and sanitise the input, and
 * check validates those sanitised values before one SQL statement runs. Deletion is also refused
 * while any zw_pz line carries the method's code in k_zpl.
 */
#include "masterdata/SettlementMethods.h"

#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/SqlConnection.h"
#include "session/Rights.h"

namespace qv {

QList<SettlementMethod> SettlementMethods::list() const
{
    QList<SettlementMethod> out;
    QSqlQuery q = m_db.openSelect(QStringLiteral("select id,k_dh,k_mc from zw_jsfs order by id"));
    while (q.next())
        out << SettlementMethod{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

RowTable SettlementMethods::listTable() const
{
    // Built once on first call: an integer id column with no caption, then code and name.
    static const RowLayout<SettlementMethod> layout = {
        {{QStringLiteral("id"), QString(), ColumnKind::Integer},
         [](const SettlementMethod &m) { return QVariant(m.id); }},
        {{QStringLiteral("k_dh"), QStringLiteral("代号")}, [](const SettlementMethod &m) { return QVariant(m.code); }},
        {{QStringLiteral("k_mc"), QStringLiteral("名称")}, [](const SettlementMethod &m) { return QVariant(m.name); }},
    };
    return makeRowTable(layout, list());
}

std::optional<SettlementMethod> SettlementMethods::findById(qint64 id) const
{
    QSqlQuery q = m_db.openSelect(QStringLiteral("select id,k_dh,k_mc from zw_jsfs where id=?"), {id});
    if (!q.next())
        return std::nullopt;
    return SettlementMethod{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
}

Outcome SettlementMethods::check(const QString &code, const QString &name, qint64 ownId) const
{
    if (code.isEmpty())
        return Outcome::refuse(QStringLiteral("结算方式代号必须填写！"));
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("结算方式名称必须填写！"));
    // The duplicate test skips the row being edited by id. add passes -1, so any existing row with
    // the code counts. Modifying row 7 with a code only row 7 holds passes.
    if (m_db.lookupVariant(QStringLiteral("select 1 from zw_jsfs where k_dh=? and id<>? limit 1"), {code, ownId})
            .isValid())
        return Outcome::refuse(QStringLiteral("结算方式代号不能重复！"));
    // The length test comes after the duplicate test, so an overlong code that already exists gets
    // the duplicate message. "AB" that is not stored gets the one-character message, since
    // kMaxCodeLength is 1.
    if (code.size() > kMaxCodeLength)
        return Outcome::refuse(QStringLiteral("结算方式代号只能是一个字符！"));
    const Outcome nameCheck = textrules::checkText(name, QStringLiteral("结算方式名称"), kMaxNameLength);
    if (!nameCheck)
        return nameCheck;
    return Outcome::success();
}

Outcome SettlementMethods::mayChange() const
{
    // Passes the operator given to the constructor and this table's function to the shared rights
    // rule.
    return rights::requireWhenNamed(m_db, m_operator, Function::SettlementMethods);
}

Outcome SettlementMethods::add(const SettlementMethod &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    // Trimming comes before sanitising, and check sees the sanitised text. So the empty, duplicate
    // and length tests judge exactly what gets stored.
    const QString code = sanitizeText(input.code.trimmed());
    const QString name = sanitizeText(input.name.trimmed());
    const Outcome checked = check(code, name, -1);
    if (!checked)
        return checked;
    m_db.execSql(QStringLiteral("insert into zw_jsfs (k_dh,k_mc) values (?,?)"), {code, name});
    return Outcome::success();
}

Outcome SettlementMethods::modify(qint64 id, const SettlementMethod &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const QString code = sanitizeText(input.code.trimmed());
    const QString name = sanitizeText(input.name.trimmed());
    const Outcome checked = check(code, name, id);
    if (!checked)
        return checked;
    m_db.execSql(QStringLiteral("update zw_jsfs set k_dh=?,k_mc=? where id=?"), {code, name, id});
    return Outcome::success();
}

Outcome SettlementMethods::canDelete(qint64 id) const
{
    // An unknown id leaves stored empty and allows the deletion; remove then deletes no row.
    const std::optional<SettlementMethod> stored = findById(id);
    // No year filter, so a use in any stored voucher line blocks deletion.
    if (stored && m_db.lookupVariant(QStringLiteral("select 1 from zw_pz where k_zpl=? limit 1"), {stored->code})
                      .isValid())
        return Outcome::refuse(QStringLiteral("该结算方式已发生过业务，不能删除！"));
    return Outcome::success();
}

Outcome SettlementMethods::remove(qint64 id)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    // The rights check runs before the usage check, so an operator without the right gets the
    // rights refusal even for a method in use.
    const Outcome allowed = canDelete(id);
    if (!allowed)
        return allowed;
    m_db.execSql(QStringLiteral("delete from zw_jsfs where id=?"), {id});
    return Outcome::success();
}

} // namespace qv
