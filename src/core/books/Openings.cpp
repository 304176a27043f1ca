#include "books/Openings.h"

#include "db/Codes.h"
#include "db/SqlConnection.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>

namespace qv::openings {

namespace {

QString firstDay(const QString &year) { return year + QStringLiteral("-01-01"); }
QString lastDay(const QString &year) { return year + QStringLiteral("-12-31"); }
QString nextYearOf(const QString &year) { return QString::number(year.toInt() + 1); }

// The account's direction code as the ledgers write it: '借', '贷', or any other code unchanged.
QString directionText(const QString &column)
{
    return QStringLiteral("CASE %1 WHEN '1' THEN '借' WHEN '2' THEN '贷' ELSE %1 END").arg(column);
}

// A ledger row's movement in the direction its row names (借: debit minus credit, 贷: credit
// minus debit), nothing for any other direction.
QString rowMovement(const QString &debit, const QString &credit)
{
    return QStringLiteral("CASE k_jdfx WHEN '借' THEN %1 - %2 WHEN '贷' THEN %2 - %1 ELSE 0 END").arg(debit, credit);
}

const QString kMxzColumns = QStringLiteral(
    "insert into zw_mxz (k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_zpl,k_zph,k_bb,k_hl,k_jf,k_wbjf,k_df,k_wbdf,"
    "k_ye,k_wbye,k_dfkm,k_jdfx,k_flag) ");
const QString kZzColumns =
    QStringLiteral("insert into zw_zz (k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) ");

// Makes the opening rows of one ledger table agree with the chart, in place: rows of accounts
// gone from the chart go, missing rows are added, changed balances are updated. Rows that
// already agree keep their identity, so a ledger whose chart did not change stays as it was.
int syncOpeningRows(SqlConnection &db, const QString &table, const QString &year, int levelOneLength)
{
    // The general ledger holds level-1 accounts only.
    const bool general = table == QLatin1String("zw_zz");
    const QString inLedger = general ? QStringLiteral(" and length(c.k_kmdh)=?") : QString();
    QVariantList chartParams{year};
    if (general)
        chartParams << levelOneLength;
    const QVariantList rowParams{year, firstDay(year)};
    const QString chartRow = QStringLiteral("select %1 from zw_kmzh c where c.k_nian=? and c.k_kmdh=") + table +
                             QStringLiteral(".k_kmdh") + inLedger;
    const QString wb = general ? QString() : QStringLiteral(",k_wbye=(") + chartRow.arg("c.k_wbye") + ")";
    const QString wbDiffers =
        general ? QString() : QStringLiteral(" or coalesce(c.k_wbye,0)<>coalesce(") + table + QStringLiteral(".k_wbye,0)");
    int changed =
        db.execCount(QStringLiteral("update ") + table + QStringLiteral(" set k_ye=(") + chartRow.arg("c.k_ye") + ")" +
                         wb + QStringLiteral(",k_jdfx=(") + chartRow.arg(directionText("c.k_jdfx")) +
                         QStringLiteral(") where k_flag=%1 and k_nian=? and k_rq=? and exists (").arg(sql::kOpening) +
                         chartRow.arg("1") + QStringLiteral(" and (coalesce(c.k_ye,0)<>coalesce(") + table +
                         QStringLiteral(".k_ye,0)") + wbDiffers + QStringLiteral(" or ") + directionText("c.k_jdfx") +
                         QStringLiteral("<>") + table + QStringLiteral(".k_jdfx))"),
                     chartParams + chartParams + (general ? QVariantList{} : chartParams) + rowParams + chartParams);
    changed += db.execCount(
        QStringLiteral("delete from ") + table +
            QStringLiteral(" where k_flag=%1 and k_nian=? and k_rq=? and not exists (").arg(sql::kOpening) +
            chartRow.arg("1") + ")",
        rowParams + chartParams);
    const QString missing = QStringLiteral(" from zw_kmzh c where c.k_nian=?") + inLedger +
                            QStringLiteral(" and not exists (select 1 from ") + table +
                            QStringLiteral(" s where s.k_flag=%1 and s.k_nian=? and s.k_rq=? and s.k_kmdh=c.k_kmdh) "
                                           "order by c.k_kmdh")
                                .arg(sql::kOpening);
    if (general)
        changed +=
            db.execCount(kZzColumns +
                             (QStringLiteral("select c.k_nian,?,c.k_kmdh,'','上年结转',0,0,c.k_ye,%1,") + sql::kOpening)
                                 .arg(directionText("c.k_jdfx")) +
                             missing,
                         QVariantList{firstDay(year)} + chartParams + rowParams);
    else
        changed += db.execCount(kMxzColumns +
                                    (QStringLiteral("select c.k_nian,?,c.k_kmdh,'','上年结转','','','',0,0,0,0,0,"
                                                    "c.k_ye,c.k_wbye,'',%1,") +
                                     sql::kOpening)
                                        .arg(directionText("c.k_jdfx")) +
                                    missing,
                                QVariantList{firstDay(year)} + chartParams + rowParams);
    return changed;
}

// Every year-to-date balance of the year from its account's opening row and its own sums.
void recomputeYearToDate(SqlConnection &db, const QString &year)
{
    const QString opening = QStringLiteral("(select coalesce(sum(s.%1),0) from %2 s where s.k_flag=") + sql::kOpening +
                            QStringLiteral(" and s.k_rq=? "
                                           "and s.k_kmdh=%2.k_kmdh)");
    const QVariantList range{firstDay(year), lastDay(year)};
    // Any other direction keeps the opening in the detail ledger and 0 in the general ledger,
    // as closing writes them.
    db.execSql((QStringLiteral("update zw_mxz set k_ye=%1 + %2, k_wbye=%3 + %4 where k_flag=") + sql::kYearToDate +
                QStringLiteral(" and k_rq >= ? and k_rq <= ?"))
                   .arg(opening.arg("k_ye", "zw_mxz"), rowMovement("k_jf", "k_df"), opening.arg("k_wbye", "zw_mxz"),
                        rowMovement("k_wbjf", "k_wbdf")),
               QVariantList{firstDay(year), firstDay(year)} + range);
    db.execSql((QStringLiteral("update zw_zz set k_ye=CASE WHEN k_jdfx IN ('借','贷') THEN %1 + %2 ELSE 0 END "
                               "where k_flag=") +
                sql::kYearToDate + QStringLiteral(" and k_rq >= ? and k_rq <= ?"))
                   .arg(opening.arg("k_ye", "zw_zz"), rowMovement("k_jf", "k_df")),
               QVariantList{firstDay(year)} + range);
}

// The running day balances of cash and bank accounts from the year on. Each account's chain
// starts where closing starts it: from its latest day total before the year (in any earlier
// year), else from its opening row, else from 0, and runs on through every later day total.
void recomputeDayBalances(SqlConnection &db, const QString &year)
{
    const QString start = QStringLiteral("coalesce((select s.%1 from zw_mxz s where s.k_flag=") + sql::kDayTotal +
                          QStringLiteral(" and s.k_kmdh=a.k_kmdh and s.k_rq < ? "
                                         "order by s.k_rq desc, s.id desc limit 1), "
                                         "(select s.%1 from zw_mxz s where s.k_flag=") +
                          sql::kOpening +
                          QStringLiteral(" and s.k_kmdh=a.k_kmdh and s.k_rq <= a.first "
                                         "order by s.k_rq desc, s.id desc limit 1), 0)");
    const QString running = QStringLiteral("st.%1 + sum(%2) over (partition by d.k_kmdh order by d.k_rq, d.id "
                                           "rows between unbounded preceding and current row)");
    db.execFixed(QStringLiteral("drop table if exists temp.opening_days"));
    db.execSql((QStringLiteral("create temp table opening_days as select d.id,%1 as ye,%2 as wbye from zw_mxz d "
                               "join (select a.k_kmdh,%3 as ye,%4 as wbye from (select k_kmdh,min(k_rq) as first "
                               "from zw_mxz where k_flag=") +
                sql::kDayTotal +
                QStringLiteral(" and k_rq >= ? group by k_kmdh) a) st "
                               "on st.k_kmdh=d.k_kmdh where d.k_flag=") +
                sql::kDayTotal + QStringLiteral(" and d.k_rq >= ?"))
                   .arg(running.arg("ye", QStringLiteral("CASE d.k_jdfx WHEN '借' THEN d.k_jf - d.k_df WHEN '贷' "
                                                         "THEN d.k_df - d.k_jf ELSE 0 END")),
                        running.arg("wbye", QStringLiteral("CASE d.k_jdfx WHEN '借' THEN d.k_wbjf - d.k_wbdf WHEN '贷' "
                                                           "THEN d.k_wbdf - d.k_wbjf ELSE 0 END")),
                        start.arg("k_ye"), start.arg("k_wbye")),
               {firstDay(year), firstDay(year), firstDay(year), firstDay(year)});
    db.execFixed(QStringLiteral("update zw_mxz set k_ye=(select r.ye from temp.opening_days r where r.id=zw_mxz.id),"
                                "k_wbye=(select r.wbye from temp.opening_days r where r.id=zw_mxz.id) "
                                "where id in (select id from temp.opening_days)"));
    db.execFixed(QStringLiteral("drop table temp.opening_days"));
}

// The closing balance of every account of the closed year, into temp.year_close: its opening
// balance plus the year's movement of the account and every account under it, in its own
// direction (a parent posted only through its sub-accounts keeps its balance).
void collectClosingBalances(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    QStringList ancestors;
    QVariantList params;
    for (int level = 1; level <= 5; ++level) {
        ancestors << QStringLiteral("union all select substr(k_kmdh,1,?),jf,df,wbjf,wbdf from agg "
                                    "where length(k_kmdh) > ?");
        params << levels.boundary(level) << levels.boundary(level);
    }
    const QString balance = QStringLiteral("CASE a.k_jdfx WHEN '1' THEN coalesce(a.%1,0) + coalesce(r.%2,0) - "
                                           "coalesce(r.%3,0) WHEN '2' THEN coalesce(a.%1,0) + coalesce(r.%3,0) - "
                                           "coalesce(r.%2,0) ELSE coalesce(a.%1,0) END");
    // Month totals are dated on the month's last day: the twelve days are looked up by date
    // rather than the year's rows read for their kind.
    QVariantList monthEnds;
    QStringList marks;
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year.toInt(), month, 1);
        monthEnds << first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        marks << QStringLiteral("?");
    }
    db.execFixed(QStringLiteral("drop table if exists temp.year_close"));
    db.execSql(
        (QStringLiteral("create temp table year_close as "
                        "with agg as (select k_kmdh,sum(k_jf) as jf,sum(k_df) as df,sum(k_wbjf) as wbjf,"
                        "sum(k_wbdf) as wbdf from zw_mxz where k_flag=") +
         sql::kMonthTotal +
         QStringLiteral(" and k_rq in (%1) group by k_kmdh), "
                        "movement as (select code,sum(jf) as jf,sum(df) as df,sum(wbjf) as wbjf,sum(wbdf) as wbdf "
                        "from (select k_kmdh as code,jf,df,wbjf,wbdf from agg %2) x group by code) "
                        "select a.k_kmdh,%3 as ye,%4 as wbye from zw_kmzh a left join movement r "
                        "on r.code=a.k_kmdh where a.k_nian=?"))
            .arg(marks.join(QLatin1Char(',')), ancestors.join(QLatin1Char(' ')), balance.arg("k_ye", "jf", "df"),
                 balance.arg("k_wbye", "wbjf", "wbdf")),
        monthEnds + params + QVariantList{year});
}

} // namespace

bool ledgersOpened(SqlConnection &db, const QString &year)
{
    return db
        .lookupVariant(
            QStringLiteral("select 1 from zw_mxz where k_flag=%1 and k_rq=? and k_nian=? limit 1").arg(sql::kOpening),
            {firstDay(year), year})
        .isValid();
}

bool nextYearExists(SqlConnection &db, const QString &year)
{
    return db.lookupVariant(QStringLiteral("select 1 from zw_kmzh where k_nian=? limit 1"), {nextYearOf(year)})
        .isValid();
}

void buildOpeningRows(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    db.execSql(QStringLiteral("delete from zw_mxz where k_nian=? and k_flag=%1").arg(sql::kOpening), {year});
    db.execSql(QStringLiteral("delete from zw_zz where k_nian=? and k_flag=%1").arg(sql::kOpening), {year});
    syncOpeningRows(db, QStringLiteral("zw_mxz"), year, levels.boundary(1));
    syncOpeningRows(db, QStringLiteral("zw_zz"), year, levels.boundary(1));
}

bool followChart(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    if (!ledgersOpened(db, year))
        return false;
    const int changed = syncOpeningRows(db, QStringLiteral("zw_mxz"), year, levels.boundary(1)) +
                        syncOpeningRows(db, QStringLiteral("zw_zz"), year, levels.boundary(1));
    if (changed == 0)
        return false;
    recomputeYearToDate(db, year);
    recomputeDayBalances(db, year);
    return true;
}

void carryIntoNextYear(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    const QString next = nextYearOf(year);
    collectClosingBalances(db, levels, year);
    db.execSql(QStringLiteral(
                   "insert into zw_kmzh (k_kmdh,k_km,k_mx,k_kmlx,k_zhzl,k_jzlx,k_jdfx,k_tdxq,k_bb,k_hl,k_jh,k_wbjh,"
                   "k_jf,k_wbjf,k_df,k_wbdf,k_ye,k_wbye,k_rb,k_yb,k_nian,k_mxzdh,k_zzdh,k_mjf,k_gbf,k_bm,k_jm,k_pkmdh,"
                   "k_kmqc) select a.k_kmdh,a.k_km,a.k_mx,a.k_kmlx,a.k_zhzl,a.k_jzlx,a.k_jdfx,a.k_tdxq,a.k_bb,0,0,0,0,0,"
                   "0,0,0,0,a.k_rb,a.k_yb,?,a.k_mxzdh,a.k_zzdh,a.k_mjf,a.k_gbf,a.k_bm,a.k_jm,a.k_pkmdh,a.k_kmqc "
                   "from zw_kmzh a where a.k_nian=? and not exists (select 1 from zw_kmzh n where n.k_nian=? and "
                   "n.k_kmdh=a.k_kmdh) order by a.k_kmdh"),
               {next, year, next});
    // A sub-account added to the next year only had its opening balance rolled up into every
    // carried account above it when it was entered; those roll-ups stay. Only the topmost
    // added account of a branch counts: its balance already holds those of its own sub-accounts.
    QString parentOf = QStringLiteral("CASE length(d.k_kmdh)");
    QVariantList parentParams;
    for (int level = 2; level <= 6; ++level) {
        parentOf += QStringLiteral(" WHEN ? THEN substr(d.k_kmdh,1,?)");
        parentParams << levels.boundary(level) << levels.boundary(level - 1);
    }
    parentOf += QStringLiteral(" END");
    const QString added = QStringLiteral(
        "(select coalesce(sum(d.%1),0) from zw_kmzh d where d.k_nian=? and length(d.k_kmdh) > length(zw_kmzh.k_kmdh) "
        "and substr(d.k_kmdh,1,length(zw_kmzh.k_kmdh))=zw_kmzh.k_kmdh and "
        "not exists (select 1 from temp.year_close y where y.k_kmdh=d.k_kmdh) and "
        "%2 in (select y.k_kmdh from temp.year_close y))");
    const QString closing = QStringLiteral("(select c.%1 from temp.year_close c where c.k_kmdh=zw_kmzh.k_kmdh)");
    db.execSql(QStringLiteral("update zw_kmzh set k_ye=%1 + %2, k_wbye=%3 + %4 where k_nian=? and "
                              "k_kmdh in (select k_kmdh from temp.year_close)")
                   .arg(closing.arg("ye"), added.arg("k_ye", parentOf), closing.arg("wbye"),
                        added.arg("k_wbye", parentOf)),
               QVariantList{next} + parentParams + QVariantList{next} + parentParams + QVariantList{next});
    db.execFixed(QStringLiteral("drop table temp.year_close"));
    followChart(db, levels, next);
}

} // namespace qv::openings
