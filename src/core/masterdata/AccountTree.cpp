/*
 * Keeps the derived columns of the chart table zw_kmzh in step, and finds a year's first cash and
 * bank accounts. fullNameFrom is the shared core: given a code-to-name map, it joins the names of
 * the ancestors it finds, in the order CodeLevels::ancestorsOf lists them, and then adds the
 * account's own name. buildFullName fills that map with one query per ancestor for a single
 * account. syncFullNames fills it from one pass over the whole year. The four first-account
 * lookups all go through firstOfKind.
 */
#include "masterdata/AccountTree.h"

#include "common/CodeLevels.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"

#include <QHash>
#include <QSqlQuery>

namespace qv::accounttree {

namespace {

// Ancestors missing from the map add nothing. For example, if ancestorsOf lists 1002 (银行存款) then
// 100201 (工行), the name 活期 gives 银行存款-工行-活期. With no ancestor found, the result is the name alone.
QString fullNameFrom(const QHash<QString, QString> &names, const CodeLevels &levels, const QString &code,
                     const QString &name)
{
    QString full;
    for (const QString &ancestor : levels.ancestorsOf(code)) {
        const auto it = names.constFind(ancestor);
        if (it != names.constEnd())
            full += it.value() + QLatin1Char('-');
    }
    return full + name;
}

// Only level-1 rows count, meaning rows whose code length equals the first level boundary, with
// the given k_zhzl and year. The lowest code wins, then the lowest k_id. `name` selects k_km
// instead of k_kmdh.
QString firstOfKind(SqlConnection &db, const CodeLevels &levels, const QString &year, int kind, bool name)
{
    return db.lookupValue(QStringLiteral("select ") + (name ? QStringLiteral("k_km") : QStringLiteral("k_kmdh")) +
                              QStringLiteral(" from zw_kmzh where k_zhzl=? and k_nian=? and length(k_kmdh)=? "
                                             "order by k_kmdh,k_id limit 1"),
                          {kind, year, levels.boundary(1)});
}

} // namespace

void updateParentCode(SqlConnection &db, const CodeLevels &levels, const QString &code)
{
    db.execSql(QStringLiteral("update zw_kmzh set k_pkmdh=? where k_kmdh=?"), {levels.parentOf(code), code});
}

QString buildFullName(SqlConnection &db, const CodeLevels &levels, const QString &year, const QString &code,
                      const QString &name)
{
    QHash<QString, QString> names;
    for (const QString &ancestor : levels.ancestorsOf(code)) {
        QSqlQuery q = db.openSelect(QStringLiteral("select k_km from zw_kmzh where k_kmdh=? and k_nian=? limit 1"),
                                    {ancestor, year});
        if (q.next())
            names.insert(ancestor, q.value(0).toString());
    }
    const QString full = fullNameFrom(names, levels, code, name);
    db.execSql(QStringLiteral("update zw_kmzh set k_kmqc=? where k_kmdh=? and k_nian=?"), {full, code, year});
    return full;
}

void syncFullNames(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    Transaction tx(db);
    // Level-1 accounts keep this plain name as their full name, because only codes longer than the
    // first boundary are rewritten below.
    db.execSql(QStringLiteral("update zw_kmzh set k_kmqc=k_km where k_nian=?"), {year});
    QHash<QString, QString> names;
    QList<QPair<QString, QString>> deeper;
    {
        QSqlQuery q = db.openSelect(QStringLiteral("select k_kmdh,k_km from zw_kmzh where k_nian=? order by k_kmdh,k_id"),
                                    {year});
        while (q.next()) {
            const QString code = q.value(0).toString();
            const QString name = q.value(1).toString();
            // When a code repeats within the year, the row with the lowest k_id comes first in
            // this order and supplies the ancestor name.
            if (!names.contains(code))
                names.insert(code, name);
            if (code.size() > levels.boundary(1))
                deeper.append({code, name});
        }
    }
    for (const auto &[code, name] : deeper)
        db.execSql(QStringLiteral("update zw_kmzh set k_kmqc=? where k_kmdh=? and k_nian=?"),
                   {fullNameFrom(names, levels, code, name), code, year});
    tx.commit();
}

QString firstCashCode(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    return firstOfKind(db, levels, year, 1, false);
}
QString firstCashName(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    return firstOfKind(db, levels, year, 1, true);
}
QString firstBankCode(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    return firstOfKind(db, levels, year, 2, false);
}
QString firstBankName(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    return firstOfKind(db, levels, year, 2, true);
}

} // namespace qv::accounttree
