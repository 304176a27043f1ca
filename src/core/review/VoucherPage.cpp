/*
 * Reads vouchers from zw_pz for the review pages and shapes them for display. vouchersOf lists the
 * distinct date-and-serial keys of a year or a month. load turns one key's lines into a
 * VoucherPage, with account names from that year's chart and header fields from the first line.
 * departmentShares reads a line's rows in zw_pzdept. linesTable and sharesTable turn lines and
 * shares into RowTables, and the two text helpers give the count line and the missing-account
 * warning.
 */
#include "review/VoucherPage.h"

#include "common/Dates.h"
#include "db/SqlConnection.h"

#include <QSqlQuery>

namespace qv::voucherpage {

namespace {

// A stored amount that Money::fromStored cannot read becomes the default Money value instead of
// failing.
Money moneyOf(const QVariant &v) { return Money::fromStored(v).value_or(Money()); }

} // namespace

QList<VoucherKey> vouchersOf(SqlConnection &db, const QString &period)
{
    // A year runs from its first of January to its last day; a month likewise.
    QString from;
    QString to;
    // A four-character period is a whole year. Any other text is read as a month by adding "-01"
    // to it.
    if (period.size() == 4) {
        from = period + QStringLiteral("-01-01");
        to = period + QStringLiteral("-12-31");
    } else {
        const QDate first = dates::fromText(period + QStringLiteral("-01"));
        from = dates::toText(first);
        // One month on from the first day, less one day, is the month's last day, so February ends
        // on the 28th or 29th as the year demands.
        to = dates::toText(first.addMonths(1).addDays(-1));
    }
    QList<VoucherKey> out;
    // distinct because a voucher has one zw_pz row per line. Keys come sorted by date, then
    // serial.
    QSqlQuery q = db.openSelect(QStringLiteral("select distinct k_rq,k_lsh from zw_pz where k_rq>=? and k_rq<=? "
                                               "order by k_rq,k_lsh"),
                                {from, to});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toInt()});
    return out;
}

VoucherPage load(SqlConnection &db, const QString &date, int serial)
{
    VoucherPage page;
    // The voucher's own year picks which chart year the account join reads.
    const QString year = dates::year(date);
    // Every line is shown, also one whose account has left the chart since: a page that
    // dropped such lines would show a voucher that does not balance.
    QSqlQuery q = db.openSelect(
        QStringLiteral("select a.k_id,a.k_zy,a.k_kmdh,b.k_km,b.k_kmdh,a.k_jf,a.k_df,a.k_bm,a.k_pzzl,a.k_kjh,a.k_dfkm,"
                       "a.k_zpl,a.k_zph,a.k_cwfzr,a.k_zz,a.k_fj from zw_pz a left join zw_kmzh b on "
                       "b.k_kmdh=a.k_kmdh and b.k_nian=? where a.k_rq=? and a.k_lsh=? order by a.k_id"),
        {year, date, serial});
    // Set when the join finds no chart row (null b.k_kmdh) for a line that has an account code.
    // Lines with an empty code are not counted.
    bool missing = false;
    while (q.next()) {
        // Header fields come from the first line by k_id only; the same columns on later lines are
        // ignored.
        if (page.lines.isEmpty()) {
            page.date = date;
            page.serial = serial;
            // A kind code that voucherKindFromCode does not know is shown as a receipt.
            page.kind = voucherKindFromCode(q.value(8).toString()).value_or(VoucherKind::Receipt);
            page.kindNumber = q.value(9).toInt();
            page.counterAccount = q.value(10).toString();
            page.chequeType = q.value(11).toString();
            page.chequeNo = q.value(12).toString();
            page.finManager = q.value(13).toString();
            page.maker = q.value(14).toString();
            page.attachments = q.value(15).toString();
        }
        VoucherPageLine l;
        l.lineId = q.value(0).toLongLong();
        l.summary = q.value(1).toString();
        l.accountCode = q.value(2).toString();
        l.accountName = q.value(3).toString();
        missing = missing || (q.value(4).isNull() && !l.accountCode.isEmpty());
        const Money debit = moneyOf(q.value(5));
        const Money credit = moneyOf(q.value(6));
        // Receipt lines show their credit and all others their debit; only transfer lines also
        // fill amount2 with the credit. A transfer line with debit 100 and credit 0 shows 100 and
        // 0. A receipt line with credit 50 shows 50.
        l.amount = page.kind == VoucherKind::Receipt ? credit : debit;
        l.amount2 = page.kind == VoucherKind::Transfer ? credit : Money();
        // Only the exact text "1" in k_bm flags a line as split over departments.
        l.departments = q.value(7).toString() == QLatin1String("1");
        page.lines.append(l);
    }
    // No lines: the page keeps its defaults and an empty lines list, with no warning, which
    // callers can test.
    if (page.lines.isEmpty())
        return page;
    // Transfer vouchers carry no counter account or cheque. For the others, the counter account's
    // full name k_kmqc is read from the voucher year's chart.
    if (page.kind == VoucherKind::Transfer) {
        page.counterAccount.clear();
        page.chequeType.clear();
        page.chequeNo.clear();
    } else {
        page.counterName = db.lookupValue(QStringLiteral("select k_kmqc from zw_kmzh where k_kmdh=? and k_nian=?"),
                                          {page.counterAccount, year});
        if (!page.chequeType.isEmpty())
            page.chequeType = db.lookupValue(QStringLiteral("select k_mc from zw_jsfs where k_dh=?"), {page.chequeType});
    }
    // The warning is added while every line is still kept on the page.
    if (missing)
        page.warning = msgAccountMissing();
    return page;
}

QList<DepartmentShare> departmentShares(SqlConnection &db, qint64 lineId)
{
    QList<DepartmentShare> out;
    // The left join keeps a share whose department is gone, with an empty name. Shares come in
    // descending zw_pzdept id order.
    QSqlQuery q = db.openSelect(QStringLiteral("select a.k_bm,b.k_mc,a.k_je from zw_pzdept a left join zw_dept b on "
                                               "b.k_dh=a.k_bm where a.k_id=? order by a.id desc"),
                                {lineId});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), moneyOf(q.value(2))});
    return out;
}

RowTable linesTable(const VoucherPage &page)
{
    // Built once. k_je2 carries amount2, the department column shows 是 only for flagged lines, and
    // the captionless k_id column comes last.
    static const RowLayout<VoucherPageLine> layout = {
        {{"k_zy", "摘要"}, [](const VoucherPageLine &l) { return QVariant(l.summary); }},
        {{"k_kmdh", "科目代号"}, [](const VoucherPageLine &l) { return QVariant(l.accountCode); }},
        {{"k_km", "科目名称"}, [](const VoucherPageLine &l) { return QVariant(l.accountName); }},
        {{"k_je", "金额", ColumnKind::Money}, [](const VoucherPageLine &l) { return moneyValue(l.amount); }},
        {{"k_je2", "贷方金额", ColumnKind::Money}, [](const VoucherPageLine &l) { return moneyValue(l.amount2); }},
        {{"k_btn", "部门"},
         [](const VoucherPageLine &l) { return QVariant(l.departments ? QStringLiteral("是") : QString()); }},
        {{"k_id", QString(), ColumnKind::Integer}, [](const VoucherPageLine &l) { return QVariant(l.lineId); }},
    };
    return makeRowTable(layout, page.lines);
}

RowTable sharesTable(const QList<DepartmentShare> &shares)
{
    static const RowLayout<DepartmentShare> layout = {
        {{"k_bm", "部门代号"}, [](const DepartmentShare &s) { return QVariant(s.code); }},
        {{"k_mc", "部门名称"}, [](const DepartmentShare &s) { return QVariant(s.name); }},
        {{"k_je", "发生额", ColumnKind::Money}, [](const DepartmentShare &s) { return moneyValue(s.amount); }},
    };
    return makeRowTable(layout, shares);
}

QString countText(int vouchers) { return QStringLiteral("共查到 %1 张符合条件的凭证").arg(vouchers); }

// The same text becomes load's page warning when a line's account is missing from the chart.
QString msgAccountMissing() { return QStringLiteral("凭证不存在，请检查科目帐户是否正确！"); }

} // namespace qv::voucherpage
