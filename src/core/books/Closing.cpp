#include "books/Closing.h"

#include "books/Openings.h"
#include "books/PostingRules.h"
#include "books/YearEnd.h"

#include "changelog/ChangeLog.h"
#include "db/Codes.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"
#include "session/Rights.h"

#include <QDate>
#include <QVariantList>

namespace qv::closing {

namespace {

// The account's direction code as the ledgers write it: '借', '贷', or any other code unchanged.
QString directionText(const QString &column)
{
    return QStringLiteral("CASE %1 WHEN '1' THEN '借' WHEN '2' THEN '贷' ELSE %1 END").arg(column);
}

// A movement in the account's own direction: debit minus credit for 借, credit minus debit for 贷,
// nothing for any other direction code.
QString netInDirection(const QString &direction, const QString &debit, const QString &credit,
                       const QString &otherwise = QStringLiteral("0"))
{
    return QStringLiteral("CASE %1 WHEN '1' THEN (%2) - (%3) WHEN '2' THEN (%3) - (%2) ELSE %4 END")
        .arg(direction, debit, credit, otherwise);
}

// A balance in the account's own direction: the opening balance plus the movement; for any
// other direction code the value given as otherwise.
QString balanceInDirection(const QString &direction, const QString &opening, const QString &debit,
                           const QString &credit, const QString &otherwise)
{
    return QStringLiteral("CASE %1 WHEN '1' THEN %2 + (%3) - (%4) WHEN '2' THEN %2 + (%4) - (%3) ELSE %5 END")
        .arg(direction, opening, debit, credit, otherwise);
}

const QString kMxzColumns = QStringLiteral(
    "insert into zw_mxz (k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_zpl,k_zph,k_bb,k_hl,k_jf,k_wbjf,k_df,k_wbdf,"
    "k_ye,k_wbye,k_dfkm,k_jdfx,k_flag) ");
const QString kZzColumns =
    QStringLiteral("insert into zw_zz (k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) ");

struct Month {
    QString first; // "yyyy-MM-01"
    QString last;  // the month's last day
};

Month monthOf(const BooksPeriod &period)
{
    return {period.month() + QStringLiteral("-01"), lastDayOfMonth(period.month())};
}

bool exists(SqlConnection &db, const QString &sql, const QVariantList &params)
{
    return db.lookupVariant(sql, params).isValid();
}

// The latest month after the working month that holds posted vouchers, empty when none.
QString laterClosedMonth(SqlConnection &db, const Month &m)
{
    return db
        .lookupValue(QStringLiteral("select max(k_rq) from zw_pz where k_rq > ? and k_gzfh=%1").arg(sql::kYes),
                     {m.last})
        .left(7);
}

QString nextYear(const BooksPeriod &period) { return QString::number(period.year.toInt() + 1); }

Outcome refuseTakeLaterBackFirst(const QString &later)
{
    return Outcome::refuse(QStringLiteral("%1 已经结帐，请先反结帐 %1！").arg(later));
}

// One detail row per voucher line whose account is in the year's chart, and for receipt and
// payment vouchers one more for the counter account with debit and credit swapped; a
// voucher's rows stay together, in date and serial order. The vouchers of the month lead the
// join, so their date-and-serial index gives the order without a sort; within a line the pair
// (line, counter account) comes from the inner loop over x in its own order.
void insertPostingRows(SqlConnection &db, const BooksPeriod &period, const Month &m)
{
    const int l1 = period.levels.boundary(1);
    // An empty code (no cash or no bank account in the chart) is bound as NULL, which no
    // counter account matches.
    auto codeOrNull = [](const QString &code) { return code.isEmpty() ? QVariant() : QVariant(code); };
    const QVariant cash = codeOrNull(accounttree::firstCashCode(db, period.levels, period.year));
    const QVariant bank = codeOrNull(accounttree::firstBankCode(db, period.levels, period.year));
    const QString serial = QStringLiteral("CAST(p.k_lsh AS TEXT)");
    // The counter account's level-1 code decides between cash (现) and bank (银).
    const QString byCounter = QStringLiteral("CASE substr(p.k_dfkm,1,?) WHEN ? THEN '%1' || %3 WHEN ? THEN '%2' || %3 END");
    const QString numberText =
        QStringLiteral("CASE p.k_pzzl WHEN '3' THEN '转-' || %1 WHEN '1' THEN %2 WHEN '2' THEN %3 END")
            .arg(serial, byCounter.arg(QStringLiteral("现收-"), QStringLiteral("银收-"), serial),
                 byCounter.arg(QStringLiteral("现付-"), QStringLiteral("银付-"), serial));
    const QString pick = QStringLiteral("CASE x.part WHEN 0 THEN p.%1 ELSE p.%2 END");
    // Each row carries the side of its own account, the counter account's row included (the
    // cash or bank account of a receipt stands on the debit side whatever the line's account).
    // A counter account missing from the chart takes the side of its movement. The counter
    // accounts' sides are joined once (one row per code), not looked up again for every line.
    const QString side =
        QStringLiteral("CASE x.part WHEN 0 THEN %1 ELSE coalesce(%2, CASE WHEN p.k_df <> 0 THEN '借' ELSE '贷' END) "
                       "END")
            .arg(directionText(QStringLiteral("b.k_jdfx")), directionText(QStringLiteral("c.k_jdfx")));
    const QString sql =
        kMxzColumns +
        (QStringLiteral("select p.k_nian,p.k_rq,%1,%2,p.k_zy,p.k_zpl,p.k_zph,p.k_bb,p.k_hl,%3,%4,%5,%6,0,0,%7,%8,") +
         sql::kPosting +
         QStringLiteral(" "
                        "from zw_pz p cross join (select 0 as part union all select 1 as part) x "
                        "cross join zw_kmzh b "
                        "left join (select k_kmdh,max(k_jdfx) as k_jdfx from zw_kmzh where k_nian=? group by k_kmdh) c "
                        "on c.k_kmdh=p.k_dfkm "
                        "where b.k_kmdh=p.k_kmdh and b.k_nian=? and p.k_rq >= ? and p.k_rq <= ? and "
                        "(x.part=0 or (p.k_pzzl in ('1','2') and p.k_dfkm <> '')) "
                        "order by p.k_rq,p.k_lsh,p.k_id"))
            .arg(pick.arg("k_kmdh", "k_dfkm"), numberText, pick.arg("k_jf", "k_df"), pick.arg("k_wbjf", "k_wbdf"),
                 pick.arg("k_df", "k_jf"), pick.arg("k_wbdf", "k_wbjf"), pick.arg("k_dfkm", "k_kmdh"), side);
    db.execSql(sql, {l1, cash, bank, l1, cash, bank, period.year, period.year, m.first, m.last});
}

// Day totals of cash and bank accounts with the running balance after each day: it continues
// from the account's latest day total before the month (in an earlier year too), else from its
// latest opening row up to the month, else from 0.
void insertDayTotals(SqlConnection &db, const BooksPeriod &period, const Month &m)
{
    const QString startOf = QStringLiteral("coalesce((select s.%1 from zw_mxz s where s.k_flag=") + sql::kDayTotal +
                            QStringLiteral(" and s.k_kmdh=b.k_kmdh and s.k_rq < ? "
                                           "order by s.k_rq desc, s.id desc limit 1), "
                                           "(select s.%1 from zw_mxz s where s.k_flag=") +
                            sql::kOpening +
                            QStringLiteral(" and s.k_kmdh=b.k_kmdh and s.k_rq <= ? "
                                           "order by s.k_rq desc, s.id desc limit 1), 0)");
    const QString running = QStringLiteral("st.%1 + sum(%2) over (partition by d.k_kmdh order by d.k_rq "
                                           "rows between unbounded preceding and current row)");
    const QString sql =
        kMxzColumns +
        (QStringLiteral("select d.nian,d.k_rq,d.k_kmdh,'','本日合计','','','',0,d.jf,d.wbjf,d.df,d.wbdf,%1,%2,'',%3,") +
         sql::kDayTotal +
         QStringLiteral(
             " "
             "from (select c.k_kmdh,c.k_rq,c.nian,c.jf,c.wbjf,c.df,c.wbdf,b.k_jdfx as dir from work.closing_days c "
             "join zw_kmzh b on b.k_kmdh=c.k_kmdh and b.k_nian=? where b.k_zhzl in (1,2)) d "
             "join (select b.k_kmdh,%4 as ye,%5 as wbye from zw_kmzh b where b.k_nian=? and b.k_zhzl in (1,2)) st "
             "on st.k_kmdh=d.k_kmdh order by d.k_kmdh,d.k_rq"))
            .arg(running.arg(QStringLiteral("ye"), netInDirection("d.dir", "d.jf", "d.df")),
                 running.arg(QStringLiteral("wbye"), netInDirection("d.dir", "d.wbjf", "d.wbdf")),
                 directionText(QStringLiteral("d.dir")), startOf.arg(QStringLiteral("k_ye")),
                 startOf.arg(QStringLiteral("k_wbye")));
    db.execSql(sql, {period.year, m.first, m.last, m.first, m.last, period.year});
}

// The day sums of every account over the posting rows just written (their identities follow
// `before`, the highest identity before them), kept in the connection's working table for the
// month totals, the general ledger and the day totals, so the month's rows are read and grouped
// once. They are read by identity: the account index would give the grouping order but walk
// every year. The table is made once per connection and emptied at each closing: a table made
// and dropped at every closing costs a server more than the rows it holds.
void collectDaySums(SqlConnection &db, qint64 before)
{
    db.execFixed(QStringLiteral("create table if not exists work.closing_days (k_kmdh text,k_rq text,nian text,"
                                "jf bigint,wbjf bigint,df bigint,wbdf bigint)"));
    db.execFixed(QStringLiteral("delete from work.closing_days"));
    db.execSql(QStringLiteral("insert into work.closing_days (k_kmdh,k_rq,nian,jf,wbjf,df,wbdf) "
                              "select k_kmdh,k_rq,max(k_nian),sum(k_jf),sum(k_wbjf),sum(k_df),sum(k_wbdf) "
                              "from zw_mxz not indexed where id > ? and k_flag=%1 group by k_kmdh,k_rq")
                   .arg(sql::kPosting),
               {before});
}

// The month's sums of every account with posting rows, as a WITH clause.
QString monthSums()
{
    return QStringLiteral("with s as (select k_kmdh,max(nian) as nian,sum(jf) as jf,sum(wbjf) as wbjf,"
                          "sum(df) as df,sum(wbdf) as wbdf from work.closing_days group by k_kmdh) ");
}

// Month totals (LedgerRowKind::MonthTotal, the net movement as balance) and year to date
// (LedgerRowKind::YearToDate, the balance at the end of the month) of every account with
// detail rows in the month.
void insertDetailTotals(SqlConnection &db, const BooksPeriod &period, const Month &m)
{
    db.execSql(monthSums() + kMxzColumns +
                   (QStringLiteral("select s.nian,?,s.k_kmdh,'','本月合计','','','',0,s.jf,s.wbjf,s.df,s.wbdf,%1,%2,'',"
                                   "%3,") +
                    sql::kMonthTotal +
                    QStringLiteral(" from s join zw_kmzh b on b.k_kmdh=s.k_kmdh and b.k_nian=? order by s.k_kmdh"))
                       .arg(netInDirection("b.k_jdfx", "s.jf", "s.df"), netInDirection("b.k_jdfx", "s.wbjf", "s.wbdf"),
                            directionText(QStringLiteral("b.k_jdfx"))),
               {m.last, period.year});
    // The year to date is the account's latest year-to-date row of an earlier month of the year
    // (the earlier months are closed) plus this month's total.
    const QString sum = QStringLiteral("t.%1 + coalesce(p.%1,0)");
    db.execSql(kMxzColumns +
                   (QStringLiteral("select t.k_nian,?,t.k_kmdh,'','本年累计','','','',0,%1,%2,%3,%4,%5,%6,'',%7,") +
                    sql::kYearToDate +
                    QStringLiteral(" "
                                   "from zw_mxz t join zw_kmzh b on b.k_kmdh=t.k_kmdh and b.k_nian=? "
                                   "left join zw_mxz p on p.id=(select s.id from zw_mxz s where s.k_kmdh=t.k_kmdh and "
                                   "s.k_flag=") +
                    sql::kYearToDate +
                    QStringLiteral(" and s.k_rq >= ? and s.k_rq < ? order by s.k_rq desc,s.id desc limit 1) "
                                   "left join (select k_kmdh,sum(k_ye) as ye,sum(k_wbye) as wbye from zw_mxz "
                                   "where k_flag=") +
                    sql::kOpening +
                    QStringLiteral(" and k_rq=? group by k_kmdh) o on o.k_kmdh=t.k_kmdh "
                                   "where t.k_flag=") +
                    sql::kMonthTotal + QStringLiteral(" and t.k_rq=? order by t.k_kmdh"))
                       .arg(sum.arg("k_jf"), sum.arg("k_wbjf"), sum.arg("k_df"), sum.arg("k_wbdf"))
                       .arg(balanceInDirection("b.k_jdfx", "coalesce(o.ye,0)", sum.arg("k_jf"), sum.arg("k_df"),
                                               "coalesce(o.ye,0)"),
                            balanceInDirection("b.k_jdfx", "coalesce(o.wbye,0)", sum.arg("k_wbjf"), sum.arg("k_wbdf"),
                                               "coalesce(o.wbye,0)"),
                            directionText(QStringLiteral("b.k_jdfx"))),
               {m.last, period.year, period.year + QStringLiteral("-01-01"), m.first,
                period.year + QStringLiteral("-01-01"), m.last});
}

// General-ledger month totals and year to date of every level-1 account over the detail rows
// of all accounts under it.
void insertGeneralTotals(SqlConnection &db, const BooksPeriod &period, const Month &m)
{
    const int l1 = period.levels.boundary(1);
    db.execSql(
        monthSums() + kZzColumns +
            (QStringLiteral("select max(m.nian),?,b.k_kmdh,'','本月合计',sum(m.jf),sum(m.df),%1,%2,") +
             sql::kMonthTotal +
             QStringLiteral(" from s m "
                            "join zw_kmzh b on b.k_kmdh=substr(m.k_kmdh,1,?) and b.k_nian=? and "
                            "length(b.k_kmdh)=? group by b.k_kmdh,b.k_jdfx order by b.k_kmdh"))
                .arg(netInDirection("b.k_jdfx", "sum(m.jf)", "sum(m.df)"), directionText(QStringLiteral("b.k_jdfx"))),
        {m.last, l1, period.year, l1});
    db.execSql(kZzColumns +
                   (QStringLiteral("select max(t.k_nian),?,t.k_kmdh,'','本年累计',sum(t.k_jf),sum(t.k_df),"
                                   "%1,%2,") +
                    sql::kYearToDate +
                    QStringLiteral(" from zw_zz t join zw_kmzh b on b.k_kmdh=t.k_kmdh and "
                                   "b.k_nian=? left join (select k_kmdh,sum(k_ye) as ye from zw_zz "
                                   "where k_flag=") +
                    sql::kOpening +
                    QStringLiteral(" and k_nian=? group by k_kmdh) o on o.k_kmdh=t.k_kmdh "
                                   "where t.k_flag=") +
                    sql::kMonthTotal +
                    QStringLiteral(" and t.k_rq >= ? and t.k_rq <= ? and t.k_kmdh in "
                                   "(select c.k_kmdh from zw_zz c where c.k_flag=") +
                    sql::kMonthTotal +
                    QStringLiteral(" and c.k_rq=?) "
                                   "group by t.k_kmdh,b.k_jdfx,o.ye order by t.k_kmdh"))
                       .arg(balanceInDirection("b.k_jdfx", "coalesce(o.ye,0)", "sum(t.k_jf)", "sum(t.k_df)", "0"),
                            directionText(QStringLiteral("b.k_jdfx"))),
               {m.last, period.year, period.year, period.year + QStringLiteral("-01-01"), m.last, m.last});
}

void report(const ProgressFn &progress, const QString &text)
{
    if (progress)
        progress(text);
}

Outcome takeBack(SqlConnection &db, const BooksPeriod &period, Function right, changelog::Kind kind,
                 const QString &notClosed, const QString &doneMessage)
{
    const Outcome allowed = rights::require(db, period.operatorName, right);
    if (!allowed.ok)
        return allowed;
    const Month m = monthOf(period);
    Transaction tx(db, Transaction::Immediate);
    if (!exists(
            db,
            QStringLiteral("select 1 from zw_pz where k_rq >= ? and k_rq <= ? and k_gzfh=%1 limit 1").arg(sql::kYes),
            {m.first, m.last}))
        return Outcome::refuse(notClosed);
    const QString later = laterClosedMonth(db, m);
    if (!later.isEmpty())
        return refuseTakeLaterBackFirst(later);
    const int lines =
        db.execCount(QStringLiteral("update zw_pz set k_gzfh=%1,k_byjz=%1 where k_rq >= ? and k_rq <= ?").arg(sql::kNo),
                     {m.first, m.last});
    db.execSql(QStringLiteral("delete from zw_mxz where k_rq >= ? and k_rq <= ?"), {m.first, m.last});
    db.execSql(QStringLiteral("delete from zw_zz where k_rq >= ? and k_rq <= ?"), {m.first, m.last});
    changelog::record(db, period.operatorName, kind, period.month(), QStringLiteral("%1行凭证恢复为未登帐").arg(lines));
    tx.commit();
    return Outcome::success(doneMessage);
}

} // namespace

QString lastDayOfMonth(const QString &yearMonth)
{
    const QDate first = QDate::fromString(yearMonth + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

Outcome closeMonth(SqlConnection &db, const BooksPeriod &period, const ProgressFn &progress)
{
    const Outcome allowed = rights::require(db, period.operatorName, Function::MonthClosing);
    if (!allowed.ok)
        return allowed;
    const Month m = monthOf(period);
    // The write lock is taken before the checks, so nothing can change between them and the work.
    Transaction tx(db, Transaction::Immediate);
    const QString inMonth = QStringLiteral(" from zw_pz where k_rq >= ? and k_rq <= ?");
    if (!exists(db, QStringLiteral("select 1") + inMonth + QStringLiteral(" limit 1"), {m.first, m.last}))
        return Outcome::refuse(QStringLiteral("本月没有发生凭证，不需结帐！"));
    if (exists(db, QStringLiteral("select 1") + inMonth + QStringLiteral(" and k_fhf=%1 limit 1").arg(sql::kNo),
               {m.first, m.last}))
        return Outcome::refuse(QStringLiteral("还有没有审核的凭证，不能结帐！"));
    if (!exists(db, QStringLiteral("select 1") + inMonth + QStringLiteral(" and k_gzfh=%1 limit 1").arg(sql::kNo),
                {m.first, m.last}))
        return Outcome::refuse(QStringLiteral("本月凭证已结帐！"));
    // Year-to-date sums and running balances build on the months before: they must be closed,
    // and no later month may be closed on top of this one.
    const QString earlier =
        db.lookupValue(
              QStringLiteral("select k_rq from zw_pz where k_gzfh=%1 and k_rq < ? order by k_rq limit 1").arg(sql::kNo),
              {m.first})
            .left(7);
    if (!earlier.isEmpty())
        return Outcome::refuse(QStringLiteral("%1 还有没结帐的凭证，请先结帐 %1！").arg(earlier));
    const QString later = laterClosedMonth(db, m);
    if (!later.isEmpty())
        return refuseTakeLaterBackFirst(later);
    const Outcome accounts = postingrules::checkLineAccounts(db, period.year, m.first, m.last);
    if (!accounts)
        return accounts;

    db.execSql(QStringLiteral("delete from zw_mxz where k_rq >= ? and k_rq <= ?"), {m.first, m.last});
    db.execSql(QStringLiteral("delete from zw_zz where k_rq >= ? and k_rq <= ?"), {m.first, m.last});

    report(progress, QStringLiteral("正在筛选数据...."));
    // The opening rows follow the chart at every closing, so an opening balance changed by any
    // way is never left behind in the ledgers.
    if (!openings::ledgersOpened(db, period.year))
        openings::buildOpeningRows(db, period.levels, period.year);
    else
        openings::followChart(db, period.levels, period.year);
    // Identities only grow: the posting rows written next are those after `before`.
    const qint64 before = db.lookupVariant(QStringLiteral("select coalesce(max(id),0) from zw_mxz")).toLongLong();
    insertPostingRows(db, period, m);
    collectDaySums(db, before);

    report(progress, QStringLiteral("正在汇总明细帐数据...."));
    insertDetailTotals(db, period, m);
    report(progress, QStringLiteral("正在计算总帐数据...."));
    insertGeneralTotals(db, period, m);
    report(progress, QStringLiteral("正在更新本日余额...."));
    insertDayTotals(db, period, m);
    report(progress, QStringLiteral("正在更新余额...."));

    const int lines = db.execCount(
        QStringLiteral("update zw_pz set k_gzfh=%1,k_byjz=%1 where k_rq >= ? and k_rq <= ?").arg(sql::kYes),
        {m.first, m.last});
    // December closed again after the next year was made: the next year opens where this one
    // now closes, in the same transaction.
    const bool carried = period.month().mid(5, 2) == QLatin1String("12") && openings::nextYearExists(db, period.year);
    if (carried)
        openings::carryIntoNextYear(db, period.levels, period.year);
    changelog::record(db, period.operatorName, changelog::Kind::MonthClosed, period.month(),
                      QStringLiteral("%1行凭证登帐").arg(lines) +
                          (carried ? QStringLiteral("，%1年年初余额随之更新").arg(nextYear(period)) : QString()));
    tx.commit();
    report(progress, QStringLiteral("本月结帐完成。"));
    if (carried)
        return Outcome::success(QStringLiteral("本月结帐完成！\n%1年度帐套已经存在，其年初余额已随本年的期末余额更新。")
                                    .arg(nextYear(period)));
    return Outcome::success(QStringLiteral("本月结帐完成！"));
}

Outcome reopenMonth(SqlConnection &db, const BooksPeriod &period)
{
    return takeBack(db, period, Function::MonthClosing, changelog::Kind::MonthReopened, QStringLiteral("本月还没有结帐，不需反结帐！"),
                    QStringLiteral("本月反结帐完成！"));
}

Outcome undoPosting(SqlConnection &db, const BooksPeriod &period)
{
    return takeBack(db, period, Function::UndoPosting, changelog::Kind::PostingUndone, QStringLiteral("本月凭证还没有登帐，不需恢复！"),
                    QStringLiteral("凭证状态恢复完成！"));
}

Outcome checkNewYear(SqlConnection &db, const BooksPeriod &period)
{
    // A working date in the wrong year must not touch the next year's chart.
    if (!exists(db, QStringLiteral("select 1 from zw_kmzh where k_nian=? limit 1"), {period.year}))
        return Outcome::refuse(QStringLiteral("%1年度没有科目帐户，不能生成新年度帐套！").arg(period.year));
    // Books of older releases may mark a closed line with only one of the two marks.
    if (exists(db, QStringLiteral("select 1 from zw_pz where k_byjz=%1 and k_gzfh=%1 and k_nian=? limit 1").arg(sql::kNo),
               {period.year}))
        return Outcome::refuse(QStringLiteral("还有没结帐的凭证，不能生成新年度帐套！"));
    // The new year opens at the closing balances of December. Every voucher of the year is
    // closed by now, so a December with vouchers is closed; a December without any cannot be
    // closed at all ("不需结帐") and counts as closed once the working month has reached it.
    const QString december = period.year + QStringLiteral("-12");
    if (period.month() < december &&
        !exists(db, QStringLiteral("select 1 from zw_pz where k_rq >= ? and k_rq <= ? limit 1"),
                {december + QStringLiteral("-01"), december + QStringLiteral("-31")}))
        return Outcome::refuse(QStringLiteral("%1年12月还没有结帐，不能生成新年度帐套！").arg(period.year));
    return Outcome::success();
}

Outcome generateNewYear(SqlConnection &db, const BooksPeriod &period, const ProgressFn &progress,
                        IncomeBalances incomeBalances)
{
    const Outcome mayClose = rights::require(db, period.operatorName, Function::MonthClosing);
    if (!mayClose.ok)
        return mayClose;
    Transaction tx(db, Transaction::Immediate);
    const Outcome allowed = checkNewYear(db, period);
    if (!allowed.ok)
        return allowed;
    if (incomeBalances == IncomeBalances::Refuse) {
        const Outcome carried = yearend::checkIncomeCleared(db, period);
        if (!carried.ok)
            return carried;
    }
    report(progress, QStringLiteral("正在生成新年度帐套...."));
    const QString next = nextYear(period);
    const bool again = openings::nextYearExists(db, period.year);
    report(progress, QStringLiteral("正在更新余额...."));
    openings::followChart(db, period.levels, period.year);
    openings::carryIntoNextYear(db, period.levels, period.year);

    for (const char *table : {"zw_pztmp", "zw_pzdepttmp", "zw_pztmpcx", "zw_pzdepttmpcx"})
        schema::createTable(db, QString::fromLatin1(table));
    changelog::record(db, period.operatorName, changelog::Kind::NewYear, next,
                      again ? QStringLiteral("%1年科目余额重新结转为%2年年初数（%2年新增的科目保留）").arg(period.year, next)
                            : QStringLiteral("%1年科目余额结转为%2年年初数").arg(period.year, next));
    tx.commit();
    report(progress, QStringLiteral("生成新年度帐套完成。"));
    return Outcome::success(QStringLiteral("生成新年度帐套完成！"));
}

} // namespace qv::closing
