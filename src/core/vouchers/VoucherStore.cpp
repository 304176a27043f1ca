/*
 * Read-only queries over zw_pz, where each voucher is the set of lines sharing one k_rq and one
 * k_lsh. They give a month's voucher list, a voucher's kind, and its printed lines, total and
 * counter account. Header facts are read from the voucher's first line by k_id, and account names
 * come from the zw_kmzh chart of the voucher's own year.
 */
#include "vouchers/VoucherStore.h"

#include "common/Dates.h"
#include "db/RowReader.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"

namespace qv::voucherstore {

QList<VoucherListRow> listMonth(SqlConnection &db, const QString &yearMonth)
{
    QList<VoucherListRow> out;
    // Lines are grouped per voucher for the month whose year-month prefix matches the first seven
    // characters of k_rq. The counter account and summary come from each voucher's first line by
    // k_id; kind, kind number, maker and review mark are the minimum over its lines.
    QSqlQuery q = db.openSelect(
        QStringLiteral("select k_rq,k_lsh,min(k_pzzl),min(k_kjh),count(*),sum(k_jf),sum(k_df),"
                       "(select b.k_dfkm from zw_pz b where b.k_rq=a.k_rq and b.k_lsh=a.k_lsh order by b.k_id limit 1),"
                       "(select b.k_zy from zw_pz b where b.k_rq=a.k_rq and b.k_lsh=a.k_lsh order by b.k_id limit 1),"
                       "min(k_zz),min(k_fhf) "
                       "from zw_pz a where substr(k_rq,1,7)=? group by k_rq,k_lsh order by k_rq,k_lsh"),
        {yearMonth});
    while (q.next()) {
        VoucherListRow r;
        r.date = q.value(0).toString();
        r.serial = q.value(1).toInt();
        // An unknown kind code is listed as a receipt.
        r.kind = voucherKindFromCode(q.value(2).toString()).value_or(VoucherKind::Receipt);
        r.kindNumber = q.value(3).toInt();
        r.lines = q.value(4).toInt();
        // A sum that cannot be read as money lists as zero.
        r.debitTotal = Money::fromStored(q.value(5)).value_or(Money());
        r.creditTotal = Money::fromStored(q.value(6)).value_or(Money());
        r.counterAccount = q.value(7).toString();
        r.firstSummary = q.value(8).toString();
        r.maker = q.value(9).toString();
        // The review mark is the minimum of k_fhf over the lines, so the voucher shows reviewed
        // only when that minimum is "1".
        r.reviewed = q.value(10).toString() == QLatin1String("1");
        out << r;
    }
    return out;
}

std::optional<VoucherKind> kindOf(SqlConnection &db, const QString &date, int serial)
{
    const QVariant kind =
        db.lookupVariant(QStringLiteral("select k_pzzl from zw_pz where k_rq=? and k_lsh=? order by k_id limit 1"),
                         {date, serial});
    // No stored line means no voucher; otherwise the result is whatever voucherKindFromCode makes
    // of the first line's code.
    if (!kind.isValid())
        return std::nullopt;
    return voucherKindFromCode(kind.toString());
}

RowTable printLines(SqlConnection &db, const QString &date, int serial)
{
    // The columns and their kinds come from the table's declaration, so an amount is an
    // amount because zw_pz declares it so.
    QList<RowColumn> columns;
    QStringList selected;
    for (const schema::Column &c : schema::table(QStringLiteral("zw_pz")).columns) {
        // Money columns become Money, identity and integer columns become Integer, and every other
        // column becomes Text.
        const ColumnKind kind = c.type == schema::ColumnType::Money ? ColumnKind::Money
                                : c.type == schema::ColumnType::Identity || c.type == schema::ColumnType::Integer
                                    ? ColumnKind::Integer
                                    : ColumnKind::Text;
        columns << RowColumn{c.name, QString(), kind};
        selected << QStringLiteral("a.") + c.name;
    }
    // The extra last column carries the account's full name, or the line's account code when that
    // year's chart lacks the account.
    columns << RowColumn{QStringLiteral("k_kmqc"), QString(), ColumnKind::Text};
    RowTable table(columns);
    // The select lists the same columns in the same order, so the value at index i fills column i
    // of the table.
    QSqlQuery q = db.openSelect(QStringLiteral("select ") + selected.join(QLatin1Char(',')) +
                                    QStringLiteral(",coalesce(b.k_kmqc,a.k_kmdh) from zw_pz a left join zw_kmzh b "
                                                   "on b.k_kmdh=a.k_kmdh and b.k_nian=? where a.k_lsh=? and a.k_rq=? "
                                                   "order by a.k_id"),
                                {dates::year(date), serial, date});
    while (q.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            // A stored value that is no amount shows as an empty cell, as in the ledgers.
            row << (columns.at(i).kind == ColumnKind::Money && !v.isNull()
                        ? moneyValue(Money::fromStored(v).value_or(Money()))
                        : v);
        }
        table.addRow(std::move(row));
    }
    return table;
}

Money printTotal(SqlConnection &db, const QString &date, int serial, VoucherKind kind)
{
    // A receipt totals its credits; every other kind totals its debits, and a voucher with no
    // lines gives zero.
    const QString column = kind == VoucherKind::Receipt ? QStringLiteral("k_df") : QStringLiteral("k_jf");
    return Money::fromStored(db.lookupVariant(QStringLiteral("select coalesce(sum(") + column +
                                                  QStringLiteral("),0) from zw_pz where k_lsh=? and k_rq=?"),
                                              {serial, date}))
        .value_or(Money());
}

QString counterAccountName(SqlConnection &db, const QString &date, int serial)
{
    RowReader q(db,
                QStringLiteral("select a.k_dfkm,b.k_km from zw_pz a,zw_kmzh b where a.k_dfkm=b.k_kmdh and "
                               "a.k_lsh=? and a.k_rq=? and b.k_nian=? order by a.k_id limit 1"),
                {serial, date, dates::year(date)});
    // The inner join yields "code--name" from the first line whose counter account is in the chart
    // of the voucher's year, or an empty string when no line qualifies.
    return q.next() ? q.text(0) + QStringLiteral("--") + q.text(1) : QString();
}

} // namespace qv::voucherstore
