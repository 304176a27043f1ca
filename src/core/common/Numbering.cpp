/*
 * Produces the next number for a table column or a voucher series by reading the current maximum
 * through SqlConnection and adding one. plusOne supplies the starting number when nothing is
 * stored and throws DbError when the maximum is not an integer. Table and column names are checked
 * with isPlainIdentifier before they are put into the SQL text, while voucher queries bind the
 * year-month and kind as parameters.
 */
#include "common/Numbering.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"

namespace qv {

namespace {

// The stored maximum plus one, or `whenNone` when there is no maximum. A maximum that is
// not a whole number can only come from foreign data and is reported.
QString plusOne(const QVariant &max, const QString &whenNone, const QString &what)
{
    // max() over no rows is NULL; empty text is also treated as no maximum.
    if (!max.isValid() || max.isNull() || max.toString().isEmpty())
        return whenNone;
    bool ok = false;
    // The value is parsed from text, so an integer stored as text such as "1009" gives "1010".
    const qlonglong value = max.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("%1的最大值“%2”不是整数，无法生成新编号。").arg(what, max.toString()));
    return QString::number(value + 1);
}

QVariant maxOf(SqlConnection &db, const QString &table, const QString &column)
{
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column))
        throw DbError(QStringLiteral("无效的表名或列名：%1.%2").arg(table, column));
    // The names go into the SQL text itself, which is why they were checked above.
    return db.lookupVariant(QStringLiteral("select max(") + column + QStringLiteral(") as sn from ") + table);
}

} // namespace

QString nextSerial(SqlConnection &db, const QString &table, const QString &column)
{
    return plusOne(maxOf(db, table, column), QStringLiteral("1001"), table + QLatin1Char('.') + column);
}

QString nextCatalogSerial(SqlConnection &catalog, const QString &table, const QString &column)
{
    return plusOne(maxOf(catalog, table, column), QStringLiteral("100001"), table + QLatin1Char('.') + column);
}

QString nextVoucherSerial(SqlConnection &db, const QString &yearMonth)
{
    // substr(k_rq,1,7) is the "yyyy-MM" prefix of the stored date, so serials restart at 1 each
    // month.
    return plusOne(db.lookupVariant(QStringLiteral("select max(k_lsh) from zw_pz where substr(k_rq,1,7)=?"),
                                    {yearMonth}),
                   QStringLiteral("1"), QStringLiteral("凭证流水号"));
}

QString nextKindNumber(SqlConnection &db, const QString &yearMonth, const QString &kind)
{
    // The kind is an extra condition, so each kind keeps its own count within the month.
    return plusOne(db.lookupVariant(
                       QStringLiteral("select max(k_kjh) from zw_pz where substr(k_rq,1,7)=? and k_pzzl=?"),
                       {yearMonth, kind}),
                   QStringLiteral("1"), QStringLiteral("凭证会计号"));
}

} // namespace qv
