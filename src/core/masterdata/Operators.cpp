/*
 * Manages operator rows in zw_user, listing each with its department name. Rights are kept as four
 * strings, one per group of rightsGroups(), with one '0' or '1' per function in that group's
 * order. rightsStrings and ticksOf convert between those strings and the tick lists of the rights
 * tree. add, modify and remove check the operator's right first, then write the row and its
 * change-log entry in one transaction. account and putAccount copy one name's password hash and
 * rights into this database, using an explicit rule for when existing rights may be replaced.
 */
#include "masterdata/Operators.h"

#include "changelog/ChangeLog.h"
#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/PasswordHash.h"
#include "session/Rights.h"

namespace qv {

namespace {

// The left outer join keeps operators whose department code is empty or matches no department;
// their department name reads as an empty string.
const QString kSelect = QStringLiteral(
    "select a.id,a.u_name,a.k_bm,b.k_mc,a.u_mr,a.u_zwcl,a.u_tjbb,a.u_rcgl,a.u_xtsz "
    "from zw_user a left outer join zw_dept b on a.k_bm=b.k_dh ");

// rights gets u_zwcl, u_tjbb, u_rcgl and u_xtsz in that order, the same order as rightsGroups().
Operator readOperator(const QSqlQuery &q)
{
    Operator o;
    o.id = q.value(0).toLongLong();
    o.name = q.value(1).toString();
    o.department = q.value(2).toString();
    o.departmentName = q.value(3).toString();
    o.builtIn = q.value(4).toString() == QLatin1String("1");
    for (int i = 5; i <= 8; ++i)
        o.rights << q.value(i).toString();
    return o;
}

// A trimmed "-1" is stored as an empty department code, the same as a blank entry.
QString departmentCode(const QString &code)
{
    const QString c = code.trimmed();
    return c == QLatin1String("-1") ? QString() : c;
}

} // namespace

const QList<RightsGroup> &Operators::rightsGroups()
{
    // Built once from the four caption and column pairs. Each group's functions are the names of
    // rights::all() whose column matches, so a group's string length equals its function count.
    static const QList<RightsGroup> groups = [] {
        const QList<std::pair<QString, QString>> captions{{QStringLiteral("帐务处理"), QStringLiteral("u_zwcl")},
                                                          {QStringLiteral("统计报表"), QStringLiteral("u_tjbb")},
                                                          {QStringLiteral("日常管理"), QStringLiteral("u_rcgl")},
                                                          {QStringLiteral("系统设置"), QStringLiteral("u_xtsz")}};
        QList<RightsGroup> out;
        for (const auto &[caption, column] : captions) {
            RightsGroup g{caption, column, {}};
            // The table lists each column's rights in position order.
            for (const Right &r : rights::all())
                if (r.column == column)
                    g.functions << r.name;
            out << g;
        }
        return out;
    }();
    return groups;
}

// Missing ticks read as false and extra ticks are ignored. For a group of three functions, ticks
// {true,false} give "100".
QStringList Operators::rightsStrings(const RightTicks &ticks)
{
    QStringList out;
    const QList<RightsGroup> &groups = rightsGroups();
    for (int g = 0; g < groups.size(); ++g) {
        QString s;
        const QList<bool> groupTicks = ticks.value(g);
        for (int f = 0; f < groups.at(g).functions.size(); ++f)
            s += groupTicks.value(f) ? QLatin1Char('1') : QLatin1Char('0');
        out << s;
    }
    return out;
}

// A short or missing string is padded with false, and only '1' counts as ticked. For three
// functions, "1" gives {true,false,false}.
RightTicks Operators::ticksOf(const QStringList &strings)
{
    RightTicks out;
    const QList<RightsGroup> &groups = rightsGroups();
    for (int g = 0; g < groups.size(); ++g) {
        const QString s = strings.value(g);
        QList<bool> groupTicks;
        for (int f = 0; f < groups.at(g).functions.size(); ++f)
            groupTicks << (f < s.size() && s.at(f) == QLatin1Char('1'));
        out << groupTicks;
    }
    return out;
}

RightTicks Operators::allTicks(bool ticked)
{
    RightTicks out;
    for (const RightsGroup &group : rightsGroups())
        out << QList<bool>(group.functions.size(), ticked);
    return out;
}

QList<Operator> Operators::list() const
{
    QList<Operator> out;
    QSqlQuery q = m_db.openSelect(kSelect + QStringLiteral("order by a.id"));
    while (q.next())
        out << readOperator(q);
    return out;
}

RowTable Operators::listTable() const
{
    static const RowLayout<Operator> layout = [] {
        RowLayout<Operator> l = {
            {{QStringLiteral("id"), QString(), ColumnKind::Integer}, [](const Operator &o) { return QVariant(o.id); }},
            {{QStringLiteral("u_name"), QStringLiteral("操作员")}, [](const Operator &o) { return QVariant(o.name); }},
            {{QStringLiteral("k_bm")}, [](const Operator &o) { return QVariant(o.department); }},
            {{QStringLiteral("k_mc"), QStringLiteral("部门")},
             [](const Operator &o) { return QVariant(o.departmentName); }},
            {{QStringLiteral("u_mr")},
             [](const Operator &o) { return QVariant(o.builtIn ? QStringLiteral("1") : QStringLiteral("0")); }},
        };
        const QStringList rightsColumns = {QStringLiteral("u_zwcl"), QStringLiteral("u_tjbb"), QStringLiteral("u_rcgl"),
                                           QStringLiteral("u_xtsz")};
        // Each lambda captures its own index i. An operator with fewer rights strings shows an
        // empty cell for the missing ones.
        for (int i = 0; i < rightsColumns.size(); ++i)
            l.append({{rightsColumns.at(i)}, [i](const Operator &o) { return QVariant(o.rights.value(i)); }});
        return l;
    }();
    return makeRowTable(layout, list());
}

std::optional<Operator> Operators::findById(qint64 id) const
{
    QSqlQuery q = m_db.openSelect(kSelect + QStringLiteral("where a.id=?"), {id});
    if (!q.next())
        return std::nullopt;
    return readOperator(q);
}

QList<ComboItem> Operators::departmentItems() const
{
    return fillCodedCombo(m_db, QStringLiteral("zw_dept"), QStringLiteral("k_mc"), QStringLiteral("-9"),
                          QStringLiteral("id"), QStringLiteral("k_dh"));
}

Outcome Operators::check(const OperatorInput &input, const QString &name, qint64 ownId) const
{
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("用户名称必须填写！"));
    // Both fields are compared after trimming, so two blank fields pass; modify takes that as
    // keeping the stored password.
    if (input.password.trimmed() != input.confirmation.trimmed())
        return Outcome::refuse(QStringLiteral("两次密码输入不一致！"));
    if (m_db.lookupVariant(QStringLiteral("select 1 from zw_user where u_name=? and id<>? limit 1"), {name, ownId})
            .isValid())
        return Outcome::refuse(QStringLiteral("用户名称不能重复！"));
    const Outcome typed = textrules::checkText(name, QStringLiteral("用户名称"), kMaxNameLength);
    if (!typed)
        return typed;
    // An empty department passes; only a non-empty code must exist in zw_dept.
    const QString dept = departmentCode(input.department);
    if (!dept.isEmpty() &&
        !m_db.lookupVariant(QStringLiteral("select 1 from zw_dept where k_dh=? limit 1"), {dept}).isValid())
        return Outcome::refuse(QStringLiteral("所在部门不存在！"));
    return Outcome::success();
}

Outcome Operators::mayChange() const
{
    return rights::requireWhenNamed(m_db, m_operator, Function::Users);
}

Outcome Operators::add(const OperatorInput &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    // The name is trimmed and put through sanitizePassword once, so the check, the insert and the
    // log all use the same value.
    const QString name = sanitizePassword(input.name.trimmed());
    const Outcome checked = check(input, name, -1);
    if (!checked)
        return checked;
    // One string per group, so indexes 0 to 3 are always present.
    const QStringList rights = rightsStrings(input.rights);
    Transaction tx(m_db);
    // A new row gets empty u_cnsw and u_fzgn and u_mr '0', so it is never built-in and canDelete
    // allows deleting it.
    m_db.execSql(QStringLiteral("insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_tjbb,u_rcgl,u_xtsz,u_cnsw,u_fzgn,"
                                "u_mr) values (?,?,?,?,?,?,?,'','','0')"),
                 {name, PasswordHash::hash(sanitizePassword(input.password.trimmed())),
                  departmentCode(input.department), rights.at(0), rights.at(1), rights.at(2), rights.at(3)});
    QStringList detail{QStringLiteral("部门：%1").arg(departmentCode(input.department))};
    for (int g = 0; g < rightsGroups().size(); ++g)
        detail << QStringLiteral("%1：%2").arg(rightsGroups().at(g).caption, rights.at(g));
    changelog::record(m_db, m_operator, changelog::Kind::OperatorAdded, name, detail.join(QStringLiteral("；")));
    tx.commit();
    return Outcome::success();
}

Outcome Operators::modify(qint64 id, const OperatorInput &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const QString name = sanitizePassword(input.name.trimmed());
    const Outcome checked = check(input, name, id);
    if (!checked)
        return checked;
    const QStringList rights = rightsStrings(input.rights);
    const QString password = input.password.trimmed();
    // Read before the update so the log can show each old value next to the new one.
    const std::optional<Operator> before = findById(id);
    Transaction tx(m_db);
    // One statement either way: the password column only when a new password was typed.
    if (password.isEmpty())
        m_db.execSql(QStringLiteral("update zw_user set u_name=?,k_bm=?,u_zwcl=?,u_tjbb=?,u_rcgl=?,u_xtsz=?,"
                                    "u_cnsw='',u_fzgn='' where id=?"),
                     {name, departmentCode(input.department), rights.at(0), rights.at(1), rights.at(2),
                      rights.at(3), id});
    else
        m_db.execSql(QStringLiteral("update zw_user set u_name=?,u_pwd=?,k_bm=?,u_zwcl=?,u_tjbb=?,u_rcgl=?,"
                                    "u_xtsz=?,u_cnsw='',u_fzgn='' where id=?"),
                     {name, PasswordHash::hash(sanitizePassword(password)), departmentCode(input.department),
                      rights.at(0), rights.at(1), rights.at(2), rights.at(3), id});
    // If the row was already gone, no log entry is written.
    if (before) {
        QStringList detail{changelog::beforeAfter(QStringLiteral("名称"), before->name, name),
                           changelog::beforeAfter(QStringLiteral("部门"), before->department,
                                                  departmentCode(input.department))};
        for (int g = 0; g < rightsGroups().size(); ++g)
            detail << changelog::beforeAfter(rightsGroups().at(g).caption, before->rights.value(g), rights.at(g));
        if (!password.isEmpty())
            detail << QStringLiteral("密码已更改");
        // Empty entries are dropped, so when nothing changed the log records 无改动.
        detail.removeAll(QString());
        changelog::record(m_db, m_operator, changelog::Kind::OperatorModified, name,
                          detail.isEmpty() ? QStringLiteral("无改动") : detail.join(QStringLiteral("；")));
    }
    tx.commit();
    return Outcome::success();
}

Outcome Operators::canDelete(qint64 id) const
{
    // Only a row whose u_mr is exactly "1" is refused; a missing id passes.
    if (m_db.lookupValue(QStringLiteral("select u_mr from zw_user where id=?"), {id}) == QLatin1String("1"))
        return Outcome::refuse(QStringLiteral("该操作员是系统默认操作员，不能删除！"));
    return Outcome::success();
}

Outcome Operators::remove(qint64 id)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Outcome allowed = canDelete(id);
    if (!allowed)
        return allowed;
    // Read before the delete, because the log entry needs the name.
    const std::optional<Operator> before = findById(id);
    Transaction tx(m_db);
    m_db.execSql(QStringLiteral("delete from zw_user where id=?"), {id});
    if (before)
        changelog::record(m_db, m_operator, changelog::Kind::OperatorDeleted, before->name);
    tx.commit();
    return Outcome::success();
}

namespace {

// This column order fixes the indexes in account() and the placeholders in putAccount.
const QString kAccountColumns = QStringLiteral("u_pwd,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz");
// The positions in OperatorAccount::rights of the rights the program reads (the groups of the
// rights tree, in its order); u_cnsw and u_fzgn are copied as they are but grant nothing.
const int kReadRights[] = {0, 3, 4, 5};

// kReadRights has one entry per group, so g maps group 0 to rights[0] (u_zwcl) and groups 1 to 3
// to rights[3], [4] and [5] (u_tjbb, u_rcgl, u_xtsz).
QString rightsDetail(const OperatorAccount &account)
{
    QStringList detail;
    for (int g = 0; g < Operators::rightsGroups().size(); ++g)
        detail << QStringLiteral("%1：%2").arg(Operators::rightsGroups().at(g).caption,
                                              account.rights.value(kReadRights[g]));
    return detail.join(QStringLiteral("；"));
}

} // namespace

// When several rows share the name, the one with the lowest id is returned. rights then holds six
// strings in kAccountColumns order after u_pwd.
std::optional<OperatorAccount> Operators::account(const QString &name) const
{
    QSqlQuery q = m_db.openSelect(QStringLiteral("select ") + kAccountColumns +
                                      QStringLiteral(" from zw_user where u_name=? order by id"),
                                  {name});
    if (!q.next())
        return std::nullopt;
    OperatorAccount account{name, q.value(0).toString(), {}};
    for (int i = 1; i <= 6; ++i)
        account.rights << q.value(i).toString();
    return account;
}

AccountPut Operators::putAccount(const OperatorAccount &account, const QString &from, bool replace)
{
    // The transaction is opened in immediate mode before the lookup, so the existence test and the
    // write happen inside one transaction.
    Transaction tx(m_db, Transaction::Immediate);
    const std::optional<OperatorAccount> before = this->account(account.name);
    // The values are the hash, the six rights strings and the name, matching both the insert's
    // first eight placeholders and the update's placeholders.
    QVariantList values{account.storedPassword};
    for (int i = 0; i < 6; ++i)
        values << account.rights.value(i);
    values << account.name;
    if (!before) {
        // A new name is stored with an empty department and u_mr '0'.
        m_db.execSql(QStringLiteral("insert into zw_user (u_pwd,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_name,k_bm,"
                                    "u_mr) values (?,?,?,?,?,?,?,?,'','0')"),
                     values);
        changelog::record(m_db, m_operator, changelog::Kind::OperatorAdded, account.name,
                          QStringLiteral("从%1复制（密码与权限）；").arg(from) + rightsDetail(account));
        tx.commit();
        return AccountPut::Added;
    }
    bool sameRights = true;
    // Only the four rights the program reads are compared; differences in u_cnsw or u_fzgn do not
    // count as changed rights.
    for (int i : kReadRights)
        sameRights = sameRights && before->rights.value(i) == account.rights.value(i);
    if (!sameRights && !replace)
        return AccountPut::Refused;
    const bool samePassword = before->storedPassword == account.storedPassword;
    // Unchanged also requires all six strings to be equal, so a difference only in u_cnsw or
    // u_fzgn still leads to an update.
    if (sameRights && samePassword && before->rights == account.rights)
        return AccountPut::Unchanged;
    // Every row of the name: the login reads the first, the rights check any of them.
    m_db.execSql(QStringLiteral("update zw_user set u_pwd=?,u_zwcl=?,u_cnsw=?,u_fzgn=?,u_tjbb=?,u_rcgl=?,u_xtsz=? "
                                "where u_name=?"),
                 values);
    QString detail = QStringLiteral("从%1复制").arg(from);
    if (!sameRights)
        detail += QStringLiteral("；权限由（%1）改为（%2）").arg(rightsDetail(*before), rightsDetail(account));
    if (!samePassword)
        detail += QStringLiteral("；密码已更改");
    changelog::record(m_db, m_operator, changelog::Kind::OperatorModified, account.name, detail);
    tx.commit();
    // Updated means the read rights stayed the same and only the password or the unread strings
    // changed. Replaced means the read rights were overwritten with replace set.
    return sameRights ? AccountPut::Updated : AccountPut::Replaced;
}

} // namespace qv
