/*
 * Copies a set's books between two open connections, table by table, and then checks the copy.
 * tablesOf picks the layout tables and the change log that exist in the source. layoutOf gives
 * each table's columns and amount columns, and presentColumns trims them to those the source
 * actually holds. copyBooks rebuilds each table on the target, inserts every source row with its
 * values unchanged and stamps the source's layout version. It then compares row counts and amount
 * sums on both sides and throws on any difference.
 */
#include "sets/BooksCopy.h"

#include "changelog/ChangeLog.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/ServerSession.h"
#include "db/SqlConnection.h"

#include <QSqlQuery>

namespace qv::bookscopy {

namespace {

// The columns of a table and which of them hold amounts. The change log is not part of the
// layout's list: its columns are its own.
struct Layout {
    QStringList columns;
    QStringList amounts;
};

// The change log's columns are listed by hand. Every other table takes its columns from
// schema::table, and its Money columns are also kept as amounts.
Layout layoutOf(const QString &table)
{
    Layout out;
    if (table == changelog::kTable) {
        out.columns = {QStringLiteral("id"),    QStringLiteral("rz_sj"), QStringLiteral("rz_czy"),
                       QStringLiteral("rz_lx"), QStringLiteral("rz_dx"), QStringLiteral("rz_nr")};
        return out;
    }
    for (const schema::Column &c : schema::table(table).columns) {
        out.columns << c.name;
        if (c.type == schema::ColumnType::Money)
            out.amounts << c.name;
    }
    return out;
}

// The columns of the layout that the books open on `db` have (books of an earlier release
// may lack a newer one: the copy then takes the column's default).
QStringList presentColumns(SqlConnection &db, const QString &table, const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns)
        if (db.columnExists(table, c))
            out << c;
    return out;
}

} // namespace

QStringList tablesOf(SqlConnection &db)
{
    QStringList out;
    for (const QString &name : schema::fullCreationOrder() + QStringList{changelog::kTable})
        if (db.tableExists(name))
            out << name;
    return out;
}

QList<TableFigures> figures(SqlConnection &db, const QStringList &tables)
{
    QList<TableFigures> out;
    for (const QString &table : tables) {
        TableFigures f;
        f.table = table;
        const QStringList amounts = presentColumns(db, table, layoutOf(table).amounts);
        // With amount columns a and b the query becomes "select
        // count(*),coalesce(sum(a),0),coalesce(sum(b),0) from t". The coalesce makes an empty
        // table sum to 0 instead of null, so two empty tables compare equal.
        QString sql = QStringLiteral("select count(*)");
        for (const QString &a : amounts)
            sql += QStringLiteral(",coalesce(sum(") + a + QStringLiteral("),0)");
        QSqlQuery q = db.openSelect(sql + QStringLiteral(" from ") + table);
        // If no row comes back, f keeps 0 rows and no sums.
        if (q.next()) {
            f.rows = q.value(0).toLongLong();
            for (int i = 0; i < amounts.size(); ++i)
                f.sums << q.value(i + 1).toLongLong();
        }
        out << f;
    }
    return out;
}

void copyBooks(SqlConnection &source, SqlConnection &target)
{
    // Books of a newer layout would lose what this release does not know of them.
    const int version = schema::layoutVersion(source);
    if (const QString newer = schema::newerLayoutRefusal(source, QStringLiteral("帐套 %1").arg(source.filePath()));
        !newer.isEmpty())
        throw DbError(newer);
    const QStringList tables = tablesOf(source);
    for (const QString &table : tables) {
        if (table == changelog::kTable) {
            // The change log is dropped and rebuilt, not just emptied, so its columns come from
            // changelog::ensureTable.
            target.dropTableIfExists(table);
            changelog::ensureTable(target);
        } else {
            schema::createTable(target, table);
            // createTable may leave an existing table with its rows, so the delete empties it
            // before the copy.
            target.execSql(QStringLiteral("delete from ") + table);
        }
        const QStringList columns = presentColumns(source, table, layoutOf(table).columns);
        // A table with none of its layout's columns present stays created but empty.
        if (columns.isEmpty())
            continue;
        const QString list = columns.join(QLatin1Char(','));
        QString marks = QStringLiteral("?");
        for (int i = 1; i < columns.size(); ++i)
            marks += QStringLiteral(",?");
        const QString insert =
            QStringLiteral("insert into ") + table + QStringLiteral(" (") + list + QStringLiteral(") values (") + marks + QLatin1Char(')');
        // Rows are read, and so inserted, in order of the first column, the identity that
        // continueIdentity then carries on from.
        QSqlQuery rows = source.openSelect(QStringLiteral("select ") + list + QStringLiteral(" from ") + table +
                                           QStringLiteral(" order by ") + columns.first());
        QVariantList values;
        values.reserve(columns.size());
        while (rows.next()) {
            values.clear();
            for (int i = 0; i < columns.size(); ++i)
                values << rows.value(i);
            target.execSql(insert, values);
        }
        // New rows go on from the highest identity copied.
        if (target.isServer())
            server::continueIdentity(target, table, columns.first());
    }
    schema::setLayoutVersion(target, version);
    schema::gatherStatistics(target);
    const QList<TableFigures> want = figures(source, tables);
    const QList<TableFigures> got = figures(target, tables);
    for (int i = 0; i < want.size(); ++i)
        if (!(want.at(i) == got.value(i)))
            throw DbError(QStringLiteral("复制后的数据表 %1 与原帐套不一致（行数或金额合计不同），没有写入任何内容。")
                              .arg(want.at(i).table));
}

} // namespace qv::bookscopy
