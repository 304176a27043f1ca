/*
 * Keeps the department tree in zw_dept. Codes are digits, two per level, and k_mjf is "2" on a
 * department that has sub-departments. check validates trimmed, sanitised input in a fixed order.
 * add, modify and remove write the row and then correct the k_mjf of the parents involved, all
 * inside one transaction committed at the end. hasChildren is the single test behind both the leaf
 * flags and the refusals to recode or delete.
 */
#include "masterdata/Departments.h"

#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/Codes.h"
#include "db/SqlConnection.h"
#include "session/Rights.h"
#include "db/Transaction.h"

namespace qv {

namespace {

// leaf is false only for "2"; any other k_mjf, empty or null included, counts as a leaf.
Department readDepartment(const QSqlQuery &q)
{
    Department d;
    d.id = q.value(0).toLongLong();
    d.code = q.value(1).toString();
    d.name = q.value(2).toString();
    d.shortName = q.value(3).toString();
    d.leaf = q.value(4).toString() != QLatin1String("2");
    return d;
}

// Empty text passes, but check refuses an empty code before calling this.
bool isDigits(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

// "0102" gives "01" and "01" gives an empty string. A three-digit code such as "012" gives "0".
// Codes under two digits are refused, so "0" never exists and check refuses "012" as not built
// level by level.
QString Departments::parentOf(const QString &code) { return code.size() > 2 ? code.left(code.size() - 2) : QString(); }

QList<Department> Departments::list() const
{
    QList<Department> out;
    QSqlQuery q = m_db.openSelect(QStringLiteral("select id,k_dh,k_mc,k_jc,k_mjf from zw_dept order by k_dh"));
    while (q.next())
        out << readDepartment(q);
    return out;
}

RowTable Departments::listTable() const
{
    static const RowLayout<Department> layout = {
        {{QStringLiteral("id"), QString(), ColumnKind::Integer}, [](const Department &d) { return QVariant(d.id); }},
        {{QStringLiteral("k_dh"), QStringLiteral("代号")}, [](const Department &d) { return QVariant(d.code); }},
        {{QStringLiteral("k_mc"), QStringLiteral("名称")}, [](const Department &d) { return QVariant(d.name); }},
        {{QStringLiteral("k_jc"), QStringLiteral("简称")}, [](const Department &d) { return QVariant(d.shortName); }},
        {{QStringLiteral("k_mjf")},
         [](const Department &d) { return QVariant(d.leaf ? QStringLiteral("1") : QStringLiteral("2")); }},
    };
    return makeRowTable(layout, list());
}

std::optional<Department> Departments::findById(qint64 id) const
{
    QSqlQuery q = m_db.openSelect(QStringLiteral("select id,k_dh,k_mc,k_jc,k_mjf from zw_dept where id=?"), {id});
    if (!q.next())
        return std::nullopt;
    return readDepartment(q);
}

std::optional<Department> Departments::find(const QString &code) const
{
    QSqlQuery q = m_db.openSelect(
        QStringLiteral("select id,k_dh,k_mc,k_jc,k_mjf from zw_dept where k_dh=? order by id limit 1"), {code});
    if (!q.next())
        return std::nullopt;
    return readDepartment(q);
}

// The strict > leaves out the code itself, and the substr test keeps only codes that truly start
// with it. For "01", the code "0101" matches while "01" and "02" do not.
bool Departments::hasChildren(const QString &code) const
{
    // Longer codes that start with this one, as a range the code index serves.
    return m_db.lookupVariant(QStringLiteral("select 1 from zw_dept where k_dh>? and k_dh<? "
                                             "and substr(k_dh,1,length(?))=? limit 1"),
                              {code, code + QChar(0xFFFF), code, code})
        .isValid();
}

// ownId is -1 on add and the row's id on modify, so only a modified row may keep its own code.
Outcome Departments::check(const Cleaned &c, qint64 ownId) const
{
    if (c.code.isEmpty())
        return Outcome::refuse(QStringLiteral("单位代号必须填写！"));
    if (c.name.isEmpty())
        return Outcome::refuse(QStringLiteral("单位名称必须填写！"));
    if (!isDigits(c.code))
        return Outcome::refuse(QStringLiteral("部门代号只能输入数字！"));
    if (c.code.size() < 2)
        return Outcome::refuse(QStringLiteral("单位代号长度不能小于2！"));
    if (c.code.size() > kMaxCodeLength)
        return Outcome::refuse(QStringLiteral("部门代号不能超过%1位！").arg(kMaxCodeLength));
    const QString parent = parentOf(c.code);
    // Only the direct parent is looked up; the parent's own parent was checked when the parent was
    // created.
    if (!parent.isEmpty() && !find(parent))
        return Outcome::refuse(QStringLiteral("单位必须逐级建立！"));
    if (m_db.lookupVariant(QStringLiteral("select 1 from zw_dept where k_dh=? and id<>? limit 1"), {c.code, ownId})
            .isValid())
        return Outcome::refuse(QStringLiteral("单位代号不能重复！"));
    // Name and short name are measured with textrules::characterCount, not QString::size, against
    // the same limit.
    if (!textrules::isSingleLine(c.name) || !textrules::isSingleLine(c.shortName))
        return Outcome::refuse(QStringLiteral("部门名称和简称不能含有换行或控制字符！"));
    if (textrules::characterCount(c.name) > kMaxNameLength || textrules::characterCount(c.shortName) > kMaxNameLength)
        return Outcome::refuse(QStringLiteral("部门名称和简称不能超过%1个字！").arg(kMaxNameLength));
    return Outcome::success();
}

// An empty code does nothing, so passing the parent of a first-level code is harmless. Otherwise
// the flag is recomputed from the rows that exist right now.
void Departments::updateLeafFlag(const QString &code)
{
    if (code.isEmpty())
        return;
    m_db.execSql(QStringLiteral("update zw_dept set k_mjf=? where k_dh=?"),
                 {hasChildren(code) ? QStringLiteral("2") : QStringLiteral("1"), code});
}

Outcome Departments::mayChange() const
{
    return rights::requireWhenNamed(m_db, m_operator, Function::Departments);
}

Outcome Departments::add(const Department &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Cleaned c{sanitizeText(input.code.trimmed()), sanitizeText(input.name.trimmed()),
                    sanitizeText(input.shortName.trimmed())};
    const Outcome checked = check(c, -1);
    if (!checked)
        return checked;
    // The insert and the parent's flag change are committed together at tx.commit().
    Transaction tx(m_db);
    m_db.execSql(QStringLiteral("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values (?,?,?,%1)").arg(sql::kYes),
                 {c.code, c.name, c.shortName});
    // The parent is marked as having sub-departments whether or not it already was.
    const QString parent = parentOf(c.code);
    if (!parent.isEmpty())
        m_db.execSql(QStringLiteral("update zw_dept set k_mjf=%1 where k_dh=?").arg(sql::kNo), {parent});
    tx.commit();
    return Outcome::success();
}

Outcome Departments::modify(qint64 id, const Department &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const std::optional<Department> stored = findById(id);
    // A row deleted since the window opened is refused rather than re-created.
    if (!stored)
        return Outcome::refuse(QStringLiteral("该部门已不存在！"));
    const Cleaned c{sanitizeText(input.code.trimmed()), sanitizeText(input.name.trimmed()),
                    sanitizeText(input.shortName.trimmed())};
    const Outcome checked = check(c, id);
    if (!checked)
        return checked;
    const bool recoded = c.code != stored->code;
    // Sub-department codes begin with the old code, so recoding a parent would leave them under a
    // code that no longer exists.
    if (recoded && hasChildren(stored->code))
        return Outcome::refuse(QStringLiteral("该部门有下级部门，不能修改部门代号！"));
    Transaction tx(m_db);
    m_db.execSql(QStringLiteral("update zw_dept set k_dh=?,k_mc=?,k_jc=? where id=?"),
                 {c.code, c.name, c.shortName, id});
    if (recoded) {
        // Runs after the update, so hasChildren sees the row under its new code. The old parent is
        // recomputed because it may now have no sub-departments left.
        updateLeafFlag(c.code);
        updateLeafFlag(parentOf(stored->code));
    }
    // Runs even when the code is unchanged; it then sets the flag the parent already carries.
    const QString parent = parentOf(c.code);
    if (!parent.isEmpty())
        m_db.execSql(QStringLiteral("update zw_dept set k_mjf=%1 where k_dh=?").arg(sql::kNo), {parent});
    tx.commit();
    return Outcome::success();
}

Outcome Departments::canDelete(qint64 id) const
{
    const std::optional<Department> stored = findById(id);
    // A missing id is not refused here; remove treats it as already done.
    if (stored && hasChildren(stored->code))
        return Outcome::refuse(QStringLiteral("该部门有下级部门，不能删除！"));
    return Outcome::success();
}

Outcome Departments::remove(qint64 id)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const std::optional<Department> stored = findById(id);
    if (!stored)
        return Outcome::success();
    const Outcome allowed = canDelete(id);
    if (!allowed)
        return allowed;
    Transaction tx(m_db);
    m_db.execSql(QStringLiteral("delete from zw_dept where id=?"), {id});
    // Runs after the delete, so the removed row no longer counts as the parent's child.
    updateLeafFlag(parentOf(stored->code));
    tx.commit();
    return Outcome::success();
}

} // namespace qv
