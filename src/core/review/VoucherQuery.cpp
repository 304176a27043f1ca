/*
 * Lists, reviews and deletes stored vouchers held as lines in zw_pz, where one date and serial
 * make one voucher. A filter becomes a parametrised select through linesOf, which both query and
 * emptyListNote use, so the two always apply the same conditions. query reads each line, takes
 * account names from per-year maps loaded once, sums the four amount columns, and then reorders
 * the ascending rows into voucher groups, newest first. The review and delete functions check the
 * operator's right first, then read the stored state again inside one transaction, change the
 * lines, write a changelog row and commit.
 */
#include "review/VoucherQuery.h"

#include "changelog/ChangeLog.h"
#include "common/Dates.h"
#include "common/LikePattern.h"
#include "common/QuickHash.h"
#include "common/TextSanitizer.h"
#include "db/Codes.h"
#include "db/RowReader.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/Rights.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_map>

namespace qv {

// Only the flag decides the text. The three flags are true only when the stored field is exactly
// "1".
QString VoucherQueryRow::reviewedText() const { return reviewed ? QStringLiteral("已复核") : QStringLiteral("未复核"); }
QString VoucherQueryRow::postedText() const { return posted ? QStringLiteral("已过帐") : QStringLiteral("未过帐"); }
QString VoucherQueryRow::bookedText() const { return booked ? QStringLiteral("已登帐") : QStringLiteral("未登帐"); }

// Member by member: a year of rows is turned round with it. A member added to the row must be
// added here too; the size check below fails the build until it is.
static_assert(sizeof(void *) != 8 || sizeof(VoucherQueryRow) == 440,
              "swap(VoucherQueryRow&, VoucherQueryRow&) must swap every member");
// Strings are exchanged with their own swap; scalars and Money go through the `using std::swap`
// lookup. std::reverse in query calls this for every row it moves, so a member left out here would
// stay behind while the rest of its row moved. The static_assert above catches that on 64-bit
// builds.
void swap(VoucherQueryRow &a, VoucherQueryRow &b) noexcept
{
    using std::swap;
    swap(a.lineId, b.lineId);
    a.date.swap(b.date);
    swap(a.serial, b.serial);
    swap(a.kindNumber, b.kindNumber);
    swap(a.lineNo, b.lineNo);
    a.kindCode.swap(b.kindCode);
    a.kindText.swap(b.kindText);
    a.summary.swap(b.summary);
    a.accountCode.swap(b.accountCode);
    a.accountName.swap(b.accountName);
    swap(a.debit, b.debit);
    swap(a.credit, b.credit);
    a.counterAccount.swap(b.counterAccount);
    swap(a.rate, b.rate);
    swap(a.foreignDebit, b.foreignDebit);
    swap(a.foreignCredit, b.foreignCredit);
    a.attachments.swap(b.attachments);
    swap(a.reviewed, b.reviewed);
    swap(a.posted, b.posted);
    swap(a.booked, b.booked);
    a.finManager.swap(b.finManager);
    a.bookkeeper.swap(b.bookkeeper);
    a.cashier.swap(b.cashier);
    a.reviewer.swap(b.reviewer);
    a.maker.swap(b.maker);
    swap(a.departments, b.departments);
    a.chequeType.swap(b.chequeType);
    a.chequeNo.swap(b.chequeNo);
}

namespace voucherquery {

namespace {

// How many vouchers a batch review names in its log row.
constexpr int kLoggedVouchers = 30;

// The account's name comes from the chart of the voucher's own year; a line whose account
// has left the chart since is listed all the same (with an empty name), so that it can
// still be found, reviewed and deleted. Names are read once per query rather than joined to
// every line; the chart is joined only to search its names and mnemonics.
const QString kColumns = QStringLiteral(
    "select a.k_id,a.k_rq,a.k_lsh,a.k_kjh,a.k_hang,a.k_pzzl,a.k_zy,a.k_kmdh,a.k_nian,a.k_jf,a.k_df,a.k_dfkm,a.k_hl,"
    "a.k_wbjf,a.k_wbdf,a.k_fj,a.k_fhf,a.k_gzfh,a.k_byjz,a.k_cwfzr,a.k_jz,a.k_cn,a.k_fh,a.k_zz,a.k_bm,a.k_zpl,"
    "a.k_zph");
// The chart is joined on both code and year, so searched names and mnemonics come from the
// voucher's own year. A left join keeps lines whose account has no chart row.
const QString kChartJoin = QStringLiteral(" left join zw_kmzh b on b.k_kmdh=a.k_kmdh and b.k_nian=a.k_nian");
// Dates are compared as text, which orders correctly only because every date is stored as
// "yyyy-MM-dd".
const QString kDateRange = QStringLiteral(" where a.k_rq>=? and a.k_rq<=?");

// Looked up for every line: keyed by the quick hash of the code.
using ChartNames = std::unordered_map<QString, QString, QuickTextHash>;
// Account names by year, then by code, for the years of the date range.
using AccountNames = QHash<QString, ChartNames>;

// The years are bounded by text comparison of the years of from and to. When a code appears twice
// in one year, insert_or_assign keeps whichever row was read last.
AccountNames accountNames(SqlConnection &db, const QString &from, const QString &to)
{
    AccountNames names;
    QSqlQuery q = db.openSelect(QStringLiteral("select k_nian,k_kmdh,k_km from zw_kmzh where k_nian>=? and k_nian<=?"),
                                {dates::year(from), dates::year(to)});
    while (q.next())
        names[q.value(0).toString()].insert_or_assign(q.value(1).toString(), q.value(2).toString());
    return names;
}

// The account names of one year's chart, looked up once for a run of lines of that year.
class ChartOfYear {
public:
    explicit ChartOfYear(const AccountNames &names) : m_names(names) {}
    // Lines arrive ordered by date, so runs of lines share a year. The map for a year is looked up
    // only when the year changes, and the pointer is kept. A year with no chart rows points at the
    // empty m_none, so every code in it yields an empty name.
    QString nameOf(const QString &year, const QString &code)
    {
        if (!m_chart || year != m_year) {
            const auto chart = m_names.constFind(year);
            m_chart = chart == m_names.cend() ? &m_none : &*chart;
            m_year = year;
        }
        const auto name = m_chart->find(code);
        return name == m_chart->end() ? QString() : name->second;
    }

private:
    // The ChartOfYear holds only a reference, so the AccountNames must outlive it. In query, names
    // is declared before chart for this reason.
    const AccountNames &m_names;
    const ChartNames m_none;
    const ChartNames *m_chart = nullptr;
    QString m_year;
};

// A code other than "1", "2" or "3" gives an empty kind text.
QString kindTextOf(const QString &code)
{
    if (code == QLatin1String("1")) return QStringLiteral("收款");
    if (code == QLatin1String("2")) return QStringLiteral("付款");
    if (code == QLatin1String("3")) return QStringLiteral("转帐");
    return QString();
}

bool voucherExists(SqlConnection &db, const QString &date, int serial)
{
    return db.lookupVariant(QStringLiteral("select k_id from zw_pz where k_rq=? and k_lsh=? limit 1"), {date, serial})
        .isValid();
}

// The condition is spliced into the SQL as text, while date and serial are bound. The callers here
// pass only conditions built from constants in this file.
bool anyLine(SqlConnection &db, const QString &condition, const QString &date, int serial)
{
    return db
        .lookupVariant(QStringLiteral("select k_id from zw_pz where k_rq=? and k_lsh=? and (") + condition +
                           QStringLiteral(") limit 1"),
                       {date, serial})
        .isValid();
}

// A line counts as closed when either its posting flag or its booking flag equals sql::kYes.
const QString kPostedCondition = QStringLiteral("k_gzfh=%1 or k_byjz=%1").arg(sql::kYes);

} // namespace

namespace {

// What follows the columns of a select of the filter's lines: the tables and the conditions,
// every value bound in `params`.
QString linesOf(const VoucherFilter &filter, QVariantList &params)
{
    // The order of params must match the order of the ? marks. The two date placeholders come
    // first because kDateRange precedes the search conditions in the SQL.
    params = {filter.from, filter.to};
    // The text is looked for as sanitised (how names and codes are stored) and as typed (a
    // summary keeps the characters it was keyed with); both only ever as bound values.
    const QString typed = filter.text.trimmed();
    QStringList keys;
    if (!typed.isEmpty())
        keys << sanitizeText(typed);
    // The typed text is added as a second key only when sanitising changed it. Identical text
    // gives one key and four bound patterns; different text gives two keys and eight.
    if (!typed.isEmpty() && typed != keys.first())
        keys << typed;
    QStringList conditions;
    for (const QString &key : keys) {
        // A key the sanitiser emptied adds no condition. Without this, an empty contains-pattern
        // would match every line.
        if (key.isEmpty())
            continue;
        conditions << QStringLiteral("a.k_zy like ? escape '\\' or a.k_kmdh like ? escape '\\' or "
                                     "b.k_km like ? escape '\\' or b.k_jm like ? escape '\\'");
        // The same pattern is bound four times, once for each ? in the condition above.
        const QString pattern = likeContains(key);
        params << pattern << pattern << pattern << pattern;
    }
    QString sql = QStringLiteral(" from zw_pz a");
    // The chart is joined only when there is text to search, because displayed names come from
    // accountNames instead.
    sql += conditions.isEmpty() ? kDateRange : kChartJoin + kDateRange;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" and (") + conditions.join(QStringLiteral(" or ")) + QLatin1Char(')');
    // Unless posted lines are asked for, only lines whose k_gzfh equals sql::kNo are kept. k_byjz
    // is not tested here.
    if (!filter.posted)
        sql += QStringLiteral(" and a.k_gzfh=%1").arg(sql::kNo);
    // Kind 0, or any value outside 1..3, adds no condition. The kind is bound as its text code,
    // the form k_pzzl is compared with.
    if (filter.kind >= 1 && filter.kind <= 3) {
        sql += QStringLiteral(" and a.k_pzzl=?");
        params << QString::number(filter.kind);
    }
    return sql;
}

} // namespace

// Builds the select, reads every row into result.rows while summing, and then regroups the rows in
// place. The totals are set only when all four sums stayed in range.
VoucherQueryResult query(SqlConnection &db, const VoucherFilter &filter)
{
    QVariantList params;
    QString sql = kColumns + linesOf(filter, params);
    // The date-and-serial index gives the rows in ascending order without a sort; the list
    // shows vouchers newest first with each voucher's lines in entry order, so the groups are
    // turned round below rather than sorted by the engine: in place, as a second list of a
    // month's lines costs more in fresh memory than the turning itself.
    sql += QStringLiteral(" order by a.k_rq,a.k_lsh,a.k_id");

    VoucherQueryResult result;
    // Names are read once for every chart year of the range, before any line is read.
    const AccountNames names = accountNames(db, filter.from, filter.to);
    QList<VoucherQueryRow> &rows = result.rows;
    MoneySum debit, credit, foreignDebit, foreignCredit;
    ChartOfYear chart(names);
    RowReader q(db, sql, params);
    while (q.next()) {
        // Each row is built in place at the end of the list and filled field by field from the
        // column indexes of kColumns.
        VoucherQueryRow &r = rows.emplace_back();
        r.lineId = q.integer(0);
        r.date = q.text(1);
        r.serial = q.toInt(2);
        r.kindNumber = q.toInt(3);
        r.lineNo = q.toInt(4);
        r.kindCode = q.text(5);
        r.kindText = kindTextOf(r.kindCode);
        r.summary = q.text(6);
        r.accountCode = q.text(7);
        // The year is taken from the line's own k_nian (column 8), not derived from its date.
        r.accountName = chart.nameOf(q.text(8), r.accountCode);
        r.debit = q.money(9);
        r.credit = q.money(10);
        r.counterAccount = q.text(11);
        r.rate = q.money(12);
        r.foreignDebit = q.money(13);
        r.foreignCredit = q.money(14);
        r.attachments = q.text(15);
        r.reviewed = q.textIs(16, "1");
        r.posted = q.textIs(17, "1");
        r.booked = q.textIs(18, "1");
        r.finManager = q.text(19);
        r.bookkeeper = q.text(20);
        r.cashier = q.text(21);
        r.reviewer = q.text(22);
        r.maker = q.text(23);
        r.departments = q.textIs(24, "1");
        r.chequeType = q.text(25);
        r.chequeNo = q.text(26);
        debit += r.debit;
        credit += r.credit;
        foreignDebit += r.foreignDebit;
        foreignCredit += r.foreignCredit;
    }
    // If any one sum left the range of amounts, none of the four totals is set; all stay at their
    // default and the outcome carries the refusal.
    if (debit.ok() && credit.ok() && foreignDebit.ok() && foreignCredit.ok()) {
        result.debitTotal = *debit.value();
        result.creditTotal = *credit.value();
        result.foreignDebitTotal = *foreignDebit.value();
        result.foreignCreditTotal = *foreignCredit.value();
    } else {
        result.outcome = Outcome::refuse(Money::outOfRangeMessage());
    }
    // Newest voucher first with its lines backwards, then each voucher's lines turned back.
    std::reverse(rows.begin(), rows.end());
    const qsizetype n = rows.size();
    for (qsizetype begin = 0, end = 0; begin < n; begin = end) {
        end = begin + 1;
        // A group is a run of equal serial and date. The lines of a voucher are adjacent because
        // the select ordered them by date and serial.
        while (end < n && rows.at(end).serial == rows.at(begin).serial && rows.at(end).date == rows.at(begin).date)
            ++end;
        std::reverse(rows.begin() + begin, rows.begin() + end);
    }
    return result;
}

// Returns nothing when posted lines are already included. Otherwise it reruns the same filter with
// posted lines allowed and asks whether even one line matches.
QString emptyListNote(SqlConnection &db, const VoucherFilter &filter)
{
    if (filter.posted)
        return {};
    VoucherFilter withPosted = filter;
    withPosted.posted = true;
    QVariantList params;
    const QString lines = linesOf(withPosted, params);
    if (!db.lookupVariant(QStringLiteral("select a.k_id") + lines + QStringLiteral(" limit 1"), params).isValid())
        return {};
    // The "yyyy-MM" prefixes of from and to decide between the one-month wording and the
    // date-range wording.
    const bool oneMonth = filter.from.left(7) == filter.to.left(7);
    return (oneMonth ? QStringLiteral("本月凭证已登帐") : QStringLiteral("所选日期内的凭证已登帐")) +
           QStringLiteral("，勾选“查看已登帐凭证”可查看");
}

// Vouchers appear in order of their first listed line. Later lines of the same date and serial are
// skipped through the set.
QList<VoucherKey> listedVouchers(const QList<VoucherQueryRow> &rows)
{
    QList<VoucherKey> out;
    QSet<QPair<QString, int>> seen;
    for (const VoucherQueryRow &r : rows) {
        if (seen.contains({r.date, r.serial}))
            continue;
        seen.insert({r.date, r.serial});
        out.append({r.date, r.serial});
    }
    return out;
}

// w is the working date. ThisMonth ends on the day before the next month's start, for example the
// 29th in a leap-year February. LastSevenDays spans eight days, w-7 through w inclusive.
std::pair<QDate, QDate> shortcutRange(DateShortcut shortcut, const QDate &w, const QDate &today)
{
    const QDate monthStart(w.year(), w.month(), 1);
    const QDate previousStart = monthStart.addMonths(-1);
    switch (shortcut) {
    case DateShortcut::Today: return {w, w};
    case DateShortcut::Yesterday: return {w.addDays(-1), w.addDays(-1)};
    case DateShortcut::DayBeforeYesterday: return {w.addDays(-2), w.addDays(-2)};
    case DateShortcut::LastSevenDays: return {w.addDays(-7), w};
    case DateShortcut::LastMonth: return {previousStart, w};
    case DateShortcut::ThisMonth: return {monthStart, monthStart.addMonths(1).addDays(-1)};
    case DateShortcut::PreviousMonth: return {previousStart, monthStart.addDays(-1)};
    case DateShortcut::AllTime: return {QDate(2010, 1, 1), today};
    }
    // Reached only for a value outside the enum's cases, which yields the working day alone.
    return {w, w};
}

VoucherFilter defaultFilter(const QString &workDate)
{
    // ThisMonth does not use today, so an invalid QDate is passed for it.
    const auto [from, to] = shortcutRange(DateShortcut::ThisMonth, dates::fromText(workDate), QDate());
    VoucherFilter f;
    f.from = dates::toText(from);
    f.to = dates::toText(to);
    return f;
}

QString reviewQuestion() { return QStringLiteral("您的操作将审核当前查询中的凭证，\r\n\r\n确认审核吗？"); }

QString unreviewQuestion()
{
    return QStringLiteral("您的操作将取消当前查询中已审核的凭证，\r\n\r\n只能取消审核未登帐的凭证，\r\n\r\n确认取消审核吗？");
}

// Each voucher is checked and changed at most once. Only lines that still hold the starting mark
// and are neither posted nor booked are updated, and all of this happens in one transaction that
// is committed after the log row is written.
BatchReviewResult setCheck(SqlConnection &db, const QString &operatorName, const QList<VoucherQueryRow> &listed,
                           bool review)
{
    BatchReviewResult r;
    const Outcome allowed = rights::requireVoucherList(db, operatorName, Function::VoucherReview);
    if (!allowed.ok) {
        r.message = allowed.message;
        return r;
    }
    // mark is the k_fhf value a line must hold before the change, and flag is the value it
    // receives. Reviewing turns "2" into "1"; unreviewing turns "1" into "2" and clears the
    // reviewer.
    const QString mark = review ? QStringLiteral("2") : QStringLiteral("1");
    const QString flag = review ? QStringLiteral("1") : QStringLiteral("2");
    const QString reviewer = review ? operatorName : QString();
    // The state is read again inside the transaction: what counts is the stored voucher, not
    // the mark the list showed when it was opened.
    const QString open =
        QStringLiteral(" where k_rq=? and k_lsh=? and k_fhf=? and k_gzfh=%1 and k_byjz=%1").arg(sql::kNo);
    const QString countSql = QStringLiteral("select count(*) from zw_pz") + open;
    const QString updateSql = QStringLiteral("update zw_pz set k_fhf=?,k_fh=?") + open;

    Transaction tx(db, Transaction::Immediate);
    QSet<QPair<QString, int>> seen;
    QStringList changed;
    for (const VoucherQueryRow &row : listed) {
        const QPair<QString, int> voucher{row.date, row.serial};
        // listed carries one row per line, so a voucher comes up once for each of its lines. Only
        // its first occurrence is handled.
        if (seen.contains(voucher))
            continue;
        seen.insert(voucher);
        const int lines = db.lookupVariant(countSql, {row.date, row.serial, mark}).toInt();
        // A voucher with no line still open to the change is neither updated nor counted. This
        // covers a voucher that is already marked, closed, or deleted since it was listed.
        if (lines == 0)
            continue;
        db.execSql(updateSql, {flag, reviewer, row.date, row.serial, mark});
        ++r.vouchers;
        r.lines += lines;
        // At most kLoggedVouchers vouchers are named. For example, 45 changed vouchers log 30
        // names followed by " 等".
        if (changed.size() < kLoggedVouchers)
            changed << changelog::voucherObject(row.date, row.serial);
    }
    if (r.vouchers > 0) {
        // One row for the whole batch: a year's review would otherwise flood the log.
        QString detail = changed.join(QStringLiteral("、"));
        if (r.vouchers > changed.size())
            detail += QStringLiteral(" 等");
        changelog::record(db, operatorName,
                          review ? changelog::Kind::VoucherReviewed : changelog::Kind::VoucherUnreviewed,
                          QStringLiteral("%1张凭证").arg(r.vouchers), detail);
    }
    tx.commit();

    if (r.vouchers == 0)
        r.message = review ? QStringLiteral("审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n否则不能进行审核操作。\r\n\r\n"
                                            "没有符合条件的凭证信息！")
                           : QStringLiteral("取消审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n否则不能进行取消审核操作。"
                                            "\r\n\r\n没有符合条件的凭证信息！");
    else
        r.message = review ? QStringLiteral("审核完毕，共审核%1张凭证。").arg(r.vouchers)
                           : QStringLiteral("取消审核完毕，共取消审核%1张凭证。").arg(r.vouchers);
    return r;
}

// The caption follows the current line's mark only. The toggle is disabled once the line is posted
// or booked.
ReviewToggle toggleFor(const VoucherQueryRow &current)
{
    ReviewToggle t;
    t.caption = current.reviewed ? QStringLiteral("取消审核(W)") : QStringLiteral("审核(W)");
    t.enabled = !current.posted && !current.booked;
    return t;
}

// The checks run in a fixed order: right, existence, closed state, current mark. The first one
// that fails decides the refusal text.
Outcome setVoucherReview(SqlConnection &db, const QString &operatorName, const QString &date, int serial, bool review)
{
    const Outcome allowed = rights::requireVoucherList(db, operatorName, Function::VoucherReview);
    if (!allowed.ok)
        return allowed;
    Transaction tx(db, Transaction::Immediate);
    if (!voucherExists(db, date, serial))
        return Outcome::refuse(msgNoVoucher(date, serial));
    if (anyLine(db, kPostedCondition, date, serial))
        return Outcome::refuse(review ? QStringLiteral("审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n否则不能进行审核操作。")
                                      : QStringLiteral("取消审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n"
                                                       "否则不能进行取消审核操作。"));
    const QString mark = review ? QStringLiteral("2") : QStringLiteral("1");
    // A null k_fhf is compared as sql::kNo. Only one line needs to carry the starting mark for the
    // voucher to qualify.
    if (!db.lookupVariant(QStringLiteral("select k_id from zw_pz where k_rq=? and k_lsh=? and coalesce(k_fhf,%1)=? "
                                         "limit 1")
                              .arg(sql::kNo),
                          {date, serial, mark})
             .isValid())
        return Outcome::refuse(review ? QStringLiteral("该凭证已经审核！") : QStringLiteral("该凭证尚未审核！"));
    // The update has no mark condition, so every line of the voucher ends up with the same mark.
    db.execSql(QStringLiteral("update zw_pz set k_fhf=?,k_fh=? where k_rq=? and k_lsh=?"),
               {review ? QStringLiteral("1") : QStringLiteral("2"), review ? operatorName : QString(), date, serial});
    // The description is read after the update, inside the same transaction.
    changelog::record(db, operatorName, review ? changelog::Kind::VoucherReviewed : changelog::Kind::VoucherUnreviewed,
                      changelog::voucherObject(date, serial), changelog::describeVoucher(db, date, serial));
    tx.commit();
    return Outcome::success(QStringLiteral("操作成功！"));
}

// This asks for the opposite of the mark the row showed. setVoucherReview checks the stored state
// again, so a row shown before someone else's change gets a refusal instead.
Outcome toggleReview(SqlConnection &db, const QString &operatorName, const VoucherQueryRow &current)
{
    return setVoucherReview(db, operatorName, current.date, current.serial, !current.reviewed);
}

QString deleteQuestion() { return QStringLiteral("您确定要删除该凭证吗？"); }

QString msgNoVoucher(const QString &date, int serial)
{
    return QStringLiteral("没有找到日期为%1、流水号为%2的凭证！").arg(date).arg(serial);
}
QString msgReviewedNotDeletable() { return QStringLiteral("已审核的凭证不能删除！"); }
QString msgOtherMakersVoucher()
{
    return QStringLiteral("只有制证人本人才能删除凭证，\r\n\r\n不能删除其他人的凭证！");
}
QString msgPostedNotDeletable() { return QStringLiteral("已登帐的凭证不能删除！"); }

// The order of the checks fixes which message the window shows when more than one applies.
Outcome canDelete(SqlConnection &db, const QString &operatorName, const QString &date, int serial)
{
    if (!voucherExists(db, date, serial))
        return Outcome::refuse(msgNoVoucher(date, serial));
    if (anyLine(db, QStringLiteral("k_fhf=%1").arg(sql::kYes), date, serial))
        return Outcome::refuse(msgReviewedNotDeletable());
    if (anyLine(db, kPostedCondition, date, serial))
        return Outcome::refuse(msgPostedNotDeletable());
    // A single line whose maker differs from the operator refuses the delete, and a null maker
    // counts as empty. The operator must therefore be the maker of every line.
    if (db.lookupVariant(QStringLiteral("select k_id from zw_pz where k_rq=? and k_lsh=? and "
                                        "coalesce(k_zz,'')<>? limit 1"),
                         {date, serial, operatorName})
            .isValid())
        return Outcome::refuse(msgOtherMakersVoucher());
    return Outcome::success();
}

// The right is checked before the transaction starts. canDelete runs inside it, so the checks and
// the deletes see the same stored state.
Outcome deleteVoucher(SqlConnection &db, const QString &operatorName, const QString &date, int serial)
{
    if (const Outcome right = rights::requireVoucherList(db, operatorName, Function::VoucherQuery); !right.ok)
        return right;
    Transaction tx(db, Transaction::Immediate);
    const Outcome allowed = canDelete(db, operatorName, date, serial);
    if (!allowed.ok)
        return allowed;
    // The log entry is written before the delete because describeVoucher reads the voucher's
    // lines.
    changelog::record(db, operatorName, changelog::Kind::VoucherDeleted, changelog::voucherObject(date, serial),
                      changelog::describeVoucher(db, date, serial));
    // Department amounts first: once the lines are gone nothing would find them again.
    db.execSql(QStringLiteral("delete from zw_pzdept where k_id in (select k_id from zw_pz where k_rq=? and k_lsh=?)"),
               {date, serial});
    db.execSql(QStringLiteral("delete from zw_pz where k_rq=? and k_lsh=?"), {date, serial});
    tx.commit();
    return Outcome::success();
}

} // namespace voucherquery
} // namespace qv
