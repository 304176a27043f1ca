/*
 * Fills combo boxes from a table: each item pairs a display text with a code. Table, column and
 * order names are put into the SQL text itself, so every one is checked first. Only the filter's
 * values are bound as parameters. The public fill functions differ in the extra leading or
 * trailing item and in whether the text is "code-name".
 */
#include "common/ComboItems.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"

#include <QSqlQuery>

namespace qv {

namespace {

// Throws DbError at the first rejected name, before any SQL is built or run.
void requireIdentifiers(std::initializer_list<QString> names)
{
    for (const QString &name : names)
        if (!isPlainIdentifier(name))
            throw DbError(QStringLiteral("无效的表名或列名：%1").arg(name));
}

// The filter clause is appended after the table name as it is, so it must begin with its own
// keyword. Its params bind in order.
QList<ComboItem> readItems(SqlConnection &db, const QString &table, const QString &nameColumn,
                           const SqlFilter &filter, const QString &orderColumn, const QString &codeColumn,
                           bool codeAndName)
{
    requireIdentifiers({table, nameColumn, orderColumn, codeColumn});
    QString sql = QStringLiteral("select ") + nameColumn + QLatin1Char(',') + codeColumn + QStringLiteral(" from ") +
                  table;
    if (!filter.clause.isEmpty())
        sql += QLatin1Char(' ') + filter.clause;
    sql += QStringLiteral(" order by ") + orderColumn;
    QList<ComboItem> out;
    QSqlQuery q = db.openSelect(sql, filter.params);
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QString code = q.value(1).toString();
        // With codeAndName, code "01" and name "现金" give the text "01-现金".
        out.append({codeAndName ? code + QLatin1Char('-') + name : name, code});
    }
    return out;
}

} // namespace

QList<ComboItem> fillCodedCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                const QString &firstItem, const QString &orderColumn, const QString &codeColumn)
{
    QList<ComboItem> out;
    // "-9" asks for a blank first item. Any other non-empty text becomes a first item with code
    // "-1", and an empty text adds none.
    if (firstItem == QLatin1String("-9"))
        out.append({QString(), QStringLiteral("-1")});
    else if (!firstItem.isEmpty())
        out.append({firstItem, QStringLiteral("-1")});
    out += readItems(db, table, nameColumn, {}, orderColumn, codeColumn, false);
    return out;
}

QList<ComboItem> fillFilteredCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                   const QString &trailingItem, const SqlFilter &filter,
                                   const QString &orderColumn, const QString &codeColumn)
{
    QList<ComboItem> out = readItems(db, table, nameColumn, filter, orderColumn, codeColumn, false);
    // The trailing item is added only when a filter is in use and the item is not empty. Its code
    // is "-1".
    if (!filter.clause.isEmpty() && !trailingItem.isEmpty())
        out.append({trailingItem, QStringLiteral("-1")});
    return out;
}

QList<ComboItem> fillCodeNameCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                   const QString &trailingItem, const SqlFilter &filter,
                                   const QString &orderColumn, const QString &codeColumn)
{
    QList<ComboItem> out = readItems(db, table, nameColumn, filter, orderColumn, codeColumn, true);
    if (!filter.clause.isEmpty() && !trailingItem.isEmpty())
        out.append({trailingItem, QStringLiteral("-1")});
    return out;
}

QList<ComboItem> fillCatalogCombo(SqlConnection &catalog, const QString &table, const QString &nameColumn,
                                  const QString &orderColumn, const QString &codeColumn)
{
    // Reads from whichever connection is passed in, with no filter and no extra item.
    return readItems(catalog, table, nameColumn, {}, orderColumn, codeColumn, false);
}

// Every item here has an empty code. The first item comes first, then the blank, then the names in
// order.
QList<ComboItem> fillPlainCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                const QString &firstItem, bool withBlank, const QString &orderColumn)
{
    requireIdentifiers({table, nameColumn, orderColumn});
    QList<ComboItem> out;
    if (!firstItem.isEmpty())
        out.append({firstItem, QString()});
    if (withBlank)
        out.append({QString(), QString()});
    QSqlQuery q = db.openSelect(QStringLiteral("select ") + nameColumn + QStringLiteral(" from ") + table +
                                QStringLiteral(" order by ") + orderColumn);
    while (q.next())
        out.append({q.value(0).toString(), QString()});
    return out;
}

} // namespace qv
