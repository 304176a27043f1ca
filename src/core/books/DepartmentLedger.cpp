/*
 * Lists the department split rows (zw_pzdept) of a year or month, each with its voucher line's
 * data, and sums them per department, with row tables for display. query builds one SQL statement
 * from the period and optional department prefix and maps each result row to a
 * DepartmentLedgerRow. table and subtotalTable turn rows into RowTables through fixed static
 * layouts. subtotals works only on rows already read, so it always follows query.
 */
#include "books/DepartmentLedger.h"

#include "books/Closing.h"
#include "db/SqlConnection.h"

#include <QSqlQuery>
#include <map>

namespace qv::departmentledger {

QList<DepartmentLedgerRow> query(SqlConnection &db, const QString &year, const QString &month,
                                 const QString &department)
{
    // An empty month spans the whole year; otherwise the range runs from day 01 of "yyyy-MM" to
    // the last day that closing::lastDayOfMonth gives for it.
    const QString ym = year + QLatin1Char('-') + month;
    const QString first = month.isEmpty() ? year + QStringLiteral("-01-01") : ym + QStringLiteral("-01");
    const QString last = month.isEmpty() ? year + QStringLiteral("-12-31") : closing::lastDayOfMonth(ym);
    // Departments and accounts are joined outside: a split keeps its row when its department
    // was deleted or its account is missing from the year's chart. The split rows drive the
    // join (far fewer than the voucher lines), each finding its line by key.
    QString sql = QStringLiteral(
        "select b.k_bm,d.k_mc,a.k_kmdh,c.k_km,a.k_rq,a.k_zy,a.k_pzzl,a.k_lsh,b.k_jdfx,b.k_je "
        "from zw_pzdept b cross join zw_pz a on a.k_id=b.k_id "
        "left join zw_kmzh c on c.k_kmdh=a.k_kmdh and c.k_nian=? "
        "left join zw_dept d on d.k_dh=b.k_bm "
        "where a.k_rq>=? and a.k_rq<=? and a.k_nian=?");
    // The parameters follow the placeholders in order: the chart year of the account join, the
    // first and last dates, then the voucher line's year.
    QVariantList params{year, first, last, year};
    if (!department.isEmpty()) {
        // A prefix match on the code's first N characters, N being the department's length, so
        // "01" selects "01", "0101" and "0102" but not "1".
        sql += QStringLiteral(" and substr(b.k_bm,1,?)=?");
        params << department.size() << department;
    }
    // b.id as second key keeps the splits of one voucher line in their stored order under the
    // newest-first line order.
    sql += QStringLiteral(" order by a.k_id desc,b.id");

    QList<DepartmentLedgerRow> rows;
    QSqlQuery q = db.openSelect(sql, params);
    while (q.next()) {
        DepartmentLedgerRow r;
        r.department = q.value(0).toString();
        // A null name can only come from the left join finding no zw_dept row for the code.
        r.departmentName = q.value(1).isNull() ? r.department + QStringLiteral("（已删除）") : q.value(1).toString();
        r.account = q.value(2).toString();
        r.accountName = q.value(3).toString();
        r.date = q.value(4).toString();
        r.summary = q.value(5).toString();
        const QString kind = q.value(6).toString();
        r.serial = q.value(7).toInt();
        // A kind other than "1", "2" or "3" leaves voucherText empty, while serial is still
        // filled.
        const QString prefix = kind == QLatin1String("1")   ? QStringLiteral("收-")
                               : kind == QLatin1String("2") ? QStringLiteral("付-")
                               : kind == QLatin1String("3") ? QStringLiteral("转-")
                                                            : QString();
        if (!prefix.isEmpty())
            r.voucherText = prefix + QString::number(r.serial);
        const QString side = q.value(8).toString();
        // An amount that Money::fromStored cannot read counts as zero instead of failing the
        // query.
        const Money amount = Money::fromStored(q.value(9)).value_or(Money());
        // Only side "1" fills debit and only "2" fills credit, so each row has at most one
        // non-zero side.
        if (side == QLatin1String("1"))
            r.debit = amount;
        else if (side == QLatin1String("2"))
            r.credit = amount;
        rows << r;
    }
    return rows;
}

RowTable table(const QList<DepartmentLedgerRow> &rows)
{
    using R = DepartmentLedgerRow;
    // Built once on first use and shared by every call; the column order here is the order of the
    // RowTable.
    static const RowLayout<R> layout = {
        {{"k_mc", "部门名称"}, [](const R &r) { return QVariant(r.departmentName); }},
        {{"k_kmdh", "科目代号"}, [](const R &r) { return QVariant(r.account); }},
        {{"k_km", "科目名称"}, [](const R &r) { return QVariant(r.accountName); }},
        {{"k_rq", "发生日期", ColumnKind::Date}, [](const R &r) { return QVariant(r.date); }},
        {{"k_zy", "摘要"}, [](const R &r) { return QVariant(r.summary); }},
        {{"pzzh", "凭证字号"}, [](const R &r) { return QVariant(r.voucherText); }},
        {{"jfje", "借方金额", ColumnKind::Money}, [](const R &r) { return moneyValue(r.debit); }},
        {{"dfje", "贷方金额", ColumnKind::Money}, [](const R &r) { return moneyValue(r.credit); }},
        {{"k_bm"}, [](const R &r) { return QVariant(r.department); }},
        {{"k_lsh", QString(), ColumnKind::Integer}, [](const R &r) { return QVariant(qint64(r.serial)); }},
    };
    return makeRowTable(layout, rows);
}

std::optional<QList<DepartmentSubtotal>> subtotals(const QList<DepartmentLedgerRow> &rows)
{
    // Running totals of one department; MoneySum keeps track of whether a sum has left the range
    // of amounts.
    struct Sums {
        QString name;
        int rows = 0;
        MoneySum debit, credit;
    };
    std::map<QString, Sums> byDepartment; // ordered by code
    for (const DepartmentLedgerRow &r : rows) {
        // operator[] creates the entry on a department's first row; the name is overwritten by
        // each later row with the same code.
        Sums &s = byDepartment[r.department];
        s.name = r.departmentName;
        ++s.rows;
        s.debit += r.debit;
        s.credit += r.credit;
    }
    QList<DepartmentSubtotal> out;
    for (const auto &[code, s] : byDepartment) {
        // One overflowing department makes the whole result empty, not a partial list.
        if (!s.debit.ok() || !s.credit.ok())
            return std::nullopt;
        // ok() was checked just above, so both value() results hold a Money.
        out << DepartmentSubtotal{code, s.name, s.rows, *s.debit.value(), *s.credit.value()};
    }
    return out;
}

RowTable subtotalTable(const QList<DepartmentSubtotal> &subtotals)
{
    using R = DepartmentSubtotal;
    // Built once and shared, like the detail layout; the rows column is the count of split rows
    // summed per department.
    static const RowLayout<R> layout = {
        {{"k_bm", "部门代号"}, [](const R &r) { return QVariant(r.department); }},
        {{"k_mc", "部门名称"}, [](const R &r) { return QVariant(r.departmentName); }},
        {{"rows", "记录数", ColumnKind::Integer}, [](const R &r) { return QVariant(qint64(r.rows)); }},
        {{"jfje", "借方小计", ColumnKind::Money}, [](const R &r) { return moneyValue(r.debit); }},
        {{"dfje", "贷方小计", ColumnKind::Money}, [](const R &r) { return moneyValue(r.credit); }},
    };
    return makeRowTable(layout, subtotals);
}

} // namespace qv::departmentledger
