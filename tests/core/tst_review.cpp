// Voucher query and review: the listed lines and their filters, batch review counts, the
// one-voucher toggle, delete and modify refusals and department rows, renumbering of a month, and
// common vouchers.

#include "TestBooks.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "review/VoucherQuery.h"
#include "vouchers/CommonVouchers.h"
#include "vouchers/Renumbering.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherModification.h"

#include <QSqlQuery>
#include <QTest>

using namespace qv;
using qv::test::failWhen;
using qv::test::stopFailing;
using qv::test::money;

namespace {

// Most tests build fresh books with test::TestBooks and add the small chart from makeChart. They
// then write voucher lines straight into zw_pz with store and call the query, review, delete,
// modification, renumbering or common-voucher code. Each test checks both the returned result and
// the stored rows with plain SQL. A data-driven case pairs a _data slot, which fills named columns
// row by row, with a slot that fetches those columns, and each row builds its own books. Engine
// errors are staged with failWhen and lifted with stopFailing, and the stored rows are read after
// each error to see that nothing was left half done.
void makeChart(test::TestBooks &books)
{
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("10201", "工行", "1", 2);
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3);
    books.makeAccount("50101", "办公费", "5", 3);
}

// One stored line with the marks given: reviewed, posted (posted and booked together), maker.
struct StoredLine {
    // ISO date yyyy-MM-dd: store splits it into year, month and day and also writes it whole to
    // k_rq.
    QString date;
    // Written to k_lsh; a voucher is told apart by date and serial together, so equal serials on
    // different dates are separate vouchers.
    int serial;
    // Written to k_kjh; renumbering counts it separately within each kind.
    int kindNumber;
    // Written to k_pzzl; "2" makes store put the amount on the debit side, and any other kind puts
    // it on the credit side.
    QString kind;
    QString code;
    QString summary;
    // Sets k_fhf to "1" and the reviewer name in k_fh; otherwise k_fhf is "2" and k_fh is empty.
    bool reviewed = false;
    // Sets both k_gzfh and k_byjz to "1", otherwise both to "2"; tests that need only one mark
    // update the row afterwards.
    bool posted = false;
    // Written to k_zz; delete and modify compare it with the operator.
    QString maker = QStringLiteral("admin");
};

// Inserts one line with k_hang fixed at 1, counter account '102' and zero foreign-currency
// columns. It returns the new row id, which the tests use as the line's k_id; the default 10 yuan
// is why each listed line adds 10.00 to one footer total.
qint64 store(SqlConnection &db, const StoredLine &l, Money amount = Money::fromYuan(10))
{
    const QString y = l.date.left(4);
    // For kind "2" the amount goes to k_jf and k_df gets 0, and every other kind gets the reverse;
    // e.g. a kind "1" line of 10 yuan stores k_jf=0 and k_df=amount.units().
    db.execSql("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_jf,k_df,k_dfkm,"
               "k_zz,k_fh,k_fhf,k_gzfh,k_b,k_byjz,k_rq,k_hl,k_wbjf,k_wbdf) values "
               "(?,?,?,?,?,?,1,?,?,'0',?,?,'102',?,?,?,?,'2',?,?,0,0,0)",
               {y, l.date.mid(5, 2), l.date.mid(8, 2), l.kind, l.serial, l.kindNumber, l.code, l.summary,
                l.kind == "2" ? amount.units() : 0, l.kind == "2" ? 0 : amount.units(), l.maker,
                l.reviewed ? QStringLiteral("审核人") : QString(), l.reviewed ? "1" : "2", l.posted ? "1" : "2",
                l.posted ? "1" : "2", l.date});
    // last_insert_rowid reads the connection's latest insert, so this must follow the insert with
    // no other insert between.
    return db.lookupVariant("select last_insert_rowid()").toLongLong();
}

// Runs a one-value query and converts it to int; used for the count(*) checks.
int count(SqlConnection &db, const QString &sql, const QVariantList &params = {})
{
    return db.lookupValue(sql, params).toInt();
}

// Covers the whole of March 2014, so April lines stay out. As the default query row shows, posted
// false hides posted vouchers and kind 0 lists every kind.
VoucherFilter march(const QString &text = QString(), bool posted = false, int kind = 0)
{
    VoucherFilter f;
    f.from = "2014-03-01";
    f.to = "2014-03-31";
    f.text = text;
    f.posted = posted;
    f.kind = kind;
    return f;
}

// "date#serial" of each listed line, in list order.
QString listed(const VoucherQueryResult &r)
{
    QStringList out;
    for (const VoucherQueryRow &row : r.rows)
        out << row.date.mid(8) + '#' + QString::number(row.serial);
    return out.join(',');
}

// A month mixing every state: two lines of an unreviewed voucher, a reviewed one, another
// unreviewed one, one sharing serial 2 with the reviewed one on another date (after an
// import), a posted one, and a voucher of April.
void makeMixedMonth(SqlConnection &db)
{
    // Voucher 02#1 has two lines, one on 401 and one on 50101, so a text filter can match just one
    // of them.
    store(db, {"2014-03-02", 1, 1, "1", "401", "会费一"});
    store(db, {"2014-03-02", 1, 1, "1", "50101", "办公用品"});
    // Reviewed but not posted: the only voucher that batch unreviewing can change.
    store(db, {"2014-03-05", 2, 1, "2", "50101", "已审", true});
    store(db, {"2014-03-05", 3, 2, "2", "50101", "未审"});
    // Same serial as the reviewed voucher on the 5th but a different date and kind 3, so it counts
    // as a voucher of its own.
    store(db, {"2014-03-10", 2, 1, "3", "401", "导入的"});
    // Reviewed and posted: listed only when the filter asks for posted vouchers, and never changed
    // by batch review.
    store(db, {"2014-03-12", 5, 2, "1", "401", "已登帐", true, true});
    // Outside the March filter; tests check that its marks stay as stored.
    store(db, {"2014-04-01", 1, 1, "1", "401", "四月"});
}

} // namespace

// Qt Test runs each private slot as a test; a slot with a _data partner runs once for each row
// that partner adds.
class TstReview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queryFiltersAndFooter_data();
    void queryFiltersAndFooter();
    void searchTextMatchesItself_data();
    void searchTextMatchesItself();
    void accountLeftTheChart();
    void footerRefusesASumBeyondTheRange();
    void batchReviewCounts_data();
    void batchReviewCounts();
    void batchReviewReadsTheStoredState();
    void toggleRules_data();
    void toggleRules();
    void deleteAndModifyRefusals_data();
    void deleteAndModifyRefusals();
    void deleteTakesDepartmentRowsAllOrNothing();
    void renumbering_data();
    void renumbering();
    void renumberingRefusesAPostedMonth_data();
    void renumberingRefusesAPostedMonth();
    void renumberingRollsBackOnEngineError();
    void operationsRefuseAnOperatorWithoutTheRight();
    void commonVoucherChecks_data();
    void commonVoucherChecks();
    void commonVouchersKeptAndPulledIntoEntry();
    void dateShortcuts_data();
    void dateShortcuts();
};

// Each row gives the filter text, the posted flag, the kind, the expected listed lines and the
// footer totals. Debit comes only from kind 2 lines and credit from the rest, at 10.00 a line: the
// default list has two kind 2 lines (20.00) and three others (30.00).
void TstReview::queryFiltersAndFooter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    // Newest date first, highest serial first within a date, a voucher's lines in entry order.
    QTest::newRow("default: posted hidden, April outside")
        << "" << false << 0 << "10#2,05#3,05#2,02#1,02#1" << "20.00" << "30.00";
    QTest::newRow("posted listed") << "" << true << 0 << "12#5,10#2,05#3,05#2,02#1,02#1" << "20.00" << "40.00";
    QTest::newRow("payments") << "" << false << 2 << "05#3,05#2" << "20.00" << "0.00";
    QTest::newRow("account name") << "办公" << false << 0 << "05#3,05#2,02#1" << "20.00" << "10.00";
    // 401 matches the account code: the line on the 10th and the first line of 02#1.
    QTest::newRow("account code") << "401" << false << 0 << "10#2,02#1" << "0.00" << "20.00";
    // hfsr matches the mnemonic HFSR that the test body writes for 401, so letter case does not
    // matter here.
    QTest::newRow("mnemonic") << "hfsr" << false << 0 << "10#2,02#1" << "0.00" << "20.00";
    // The spaces around the text do not stop the match; only 05#3 has this summary.
    QTest::newRow("summary") << " 未审 " << false << 0 << "05#3" << "10.00" << "0.00";
}

// Gives 401 a mnemonic, fills the mixed month, then compares the list order, the line order within
// each voucher and both footer totals.
void TstReview::queryFiltersAndFooter()
{
    QFETCH(QString, text);
    QFETCH(bool, posted);
    QFETCH(int, kind);
    QFETCH(QString, lines);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    test::TestBooks books;
    makeChart(books);
    // Must run after makeChart has created account 401; the mnemonic row depends on it.
    books.db().execSql("update zw_kmzh set k_jm='HFSR' where k_kmdh='401'");
    makeMixedMonth(books.db());
    const VoucherQueryResult r = voucherquery::query(books.db(), march(text, posted, kind));
    QCOMPARE(listed(r), lines);
    // Within a voucher the lines keep their entry order.
    for (qsizetype i = 1; i < r.rows.size(); ++i)
        if (r.rows.at(i).date == r.rows.at(i - 1).date && r.rows.at(i).serial == r.rows.at(i - 1).serial)
            QVERIFY(r.rows.at(i).lineId > r.rows.at(i - 1).lineId);
    // toFixed2 gives two decimals; e.g. three 10-yuan credit lines give "30.00".
    QCOMPARE(r.debitTotal.toFixed2(), debit);
    QCOMPARE(r.creditTotal.toFixed2(), credit);
}

// Each row gives a search text and the summaries it must find, joined by |. All lines share one
// date, so results come highest serial first, and the full-width form, stored later, comes before
// the plain one.
void TstReview::searchTextMatchesItself_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found"); // summaries, in list order
    QTest::newRow("percent as typed and as stored sanitised") << "%" << "100％完成|100%完成";
    // Only a_b is found, not axb, so the underscore is matched literally.
    QTest::newRow("underscore is no wildcard") << "a_b" << "a_b";
    QTest::newRow("quote") << "'" << "他说‘好’|他说'好'";
    QTest::newRow("double quote") << "\"" << "“引号”|\"引号\"";
    QTest::newRow("backslash") << "\\" << "c\\d";
    // A quoted OR condition matches no summary.
    QTest::newRow("injection attempt finds nothing") << "' or '1'='1" << "";
    // The result is empty rather than all nine lines.
    QTest::newRow("only characters the sanitiser drops") << "*" << "";
}

// Stores nine summaries holding plain and full-width forms of the same characters, then searches
// with the row's text. It checks the summaries found and that the search left the line count at
// nine.
void TstReview::searchTextMatchesItself()
{
    QFETCH(QString, text);
    QFETCH(QString, found);
    test::TestBooks books;
    makeChart(books);
    const QStringList summaries{"他说'好'",  "他说‘好’", "100%完成", "100％完成", "a_b",
                                "axb",      "\"引号\"",   "“引号”",   "c\\d"};
    for (int i = 0; i < summaries.size(); ++i)
        store(books.db(), {"2014-03-01", i + 1, i + 1, "1", "50101", summaries.at(i)});
    QStringList got;
    for (const VoucherQueryRow &r : voucherquery::query(books.db(), march(text)).rows)
        got << r.summary;
    QCOMPARE(got.join('|'), found);
    // The table still holds all nine lines after the search.
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), int(summaries.size()));
}

// A line whose account 40199 is not in the chart is still listed, with an empty account name, and
// batch review still marks it.
void TstReview::accountLeftTheChart()
{
    test::TestBooks books;
    makeChart(books);
    store(books.db(), {"2014-03-03", 1, 1, "1", "40199", "科目已删除"});
    const VoucherQueryResult r = voucherquery::query(books.db(), march());
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows.first().accountCode, QStringLiteral("40199"));
    QVERIFY(r.rows.first().accountName.isEmpty());
    // Still reviewable, so that closing the month is not blocked by a line nobody can see.
    QCOMPARE(voucherquery::setCheck(books.db(), "admin", r.rows, true).vouchers, 1);
    QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_fhf='1'"), 1);
}

// Stores two credit lines summing to kMaxUnits plus one unit. Both lines are still listed, but the
// outcome fails with Money's out-of-range message and the credit total is left at Money().
void TstReview::footerRefusesASumBeyondTheRange()
{
    test::TestBooks books;
    makeChart(books);
    const Money largest = Money::fromUnits(Money::kMaxUnits);
    store(books.db(), {"2014-03-03", 1, 1, "1", "401", "一"}, largest);
    store(books.db(), {"2014-03-03", 2, 2, "1", "401", "二"}, Money::fromUnits(1));
    const VoucherQueryResult r = voucherquery::query(books.db(), march());
    QCOMPARE(r.rows.size(), 2);
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.message, Money::outOfRangeMessage());
    QCOMPARE(r.creditTotal, Money());
    // At the edge of the range the sum is still shown.
    books.db().execSql("delete from zw_pz where k_lsh=2");
    const VoucherQueryResult edge = voucherquery::query(books.db(), march());
    QVERIFY(edge.outcome.ok);
    QCOMPARE(edge.creditTotal, largest);
}

// Each row runs query and then setCheck on the mixed month, and gives the expected voucher and
// line counts, the message, the reviewed vouchers afterwards and the posted marks of 12#5. In the
// first row the unreviewed vouchers are 02#1 (two lines), 05#3 and 10#2, giving 3 vouchers and 4
// lines; 05#2 is already reviewed and 12#5 is hidden.
void TstReview::batchReviewCounts_data()
{
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<int>("vouchers");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reviewedAfter"); // date#serial of reviewed vouchers afterwards
    // k_gzfh,k_byjz of the posted voucher 12#5: books of older releases may mark only one.
    QTest::addColumn<QString>("postedMarks");
    const QString noneReview = "审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n否则不能进行审核操作。\r\n\r\n"
                               "没有符合条件的凭证信息！";
    const QString noneUnreview = "取消审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n否则不能进行取消审核操作。"
                                 "\r\n\r\n没有符合条件的凭证信息！";
    // Serial 2 on the 5th and on the 10th are two vouchers and count twice.
    QTest::newRow("review the mixed list") << true << "" << false << 3 << 4 << "审核完毕，共审核3张凭证。"
                                           << "02#1,05#2,05#3,10#2,12#5" << "1,1";
    // 12#5 is listed but posted, so the counts stay at 3 and 4.
    QTest::newRow("posted listed, still skipped") << true << "" << true << 3 << 4 << "审核完毕，共审核3张凭证。"
                                                  << "02#1,05#2,05#3,10#2,12#5" << "1,1";
    // Of the listed reviewed vouchers, 05#2 and 12#5, only the unposted 05#2 is unreviewed: 1
    // voucher, 1 line.
    QTest::newRow("unreview") << false << "" << true << 1 << 1 << "取消审核完毕，共取消审核1张凭证。" << "12#5" << "1,1";
    // The text matches one line of the two-line voucher: the whole voucher is reviewed.
    QTest::newRow("whole voucher from one matching line") << true << "会费一" << false << 1 << 2
                                                          << "审核完毕，共审核1张凭证。" << "02#1,05#2,12#5" << "1,1";
    // 已审 matches only 05#2, which is already reviewed, so nothing is counted and the message ends
    // in the none-found sentence.
    QTest::newRow("nothing to review") << true << "已审" << false << 0 << 0 << noneReview << "05#2,12#5" << "1,1";
    // 未审 matches only 05#3, which is not reviewed, so there is nothing to take back.
    QTest::newRow("nothing to unreview") << false << "未审" << false << 0 << 0 << noneUnreview << "05#2,12#5" << "1,1";
    // The only match is posted, so it is skipped and nothing is counted.
    QTest::newRow("only posted listed") << false << "已登帐" << true << 0 << 0 << noneUnreview << "05#2,12#5" << "1,1";
    // With k_byjz back at 2, 12#5 still counts as posted and keeps its review.
    QTest::newRow("unreview, posted by k_gzfh alone") << false << "" << true << 1 << 1
                                                    << "取消审核完毕，共取消审核1张凭证。" << "12#5" << "1,2";
    QTest::newRow("unreview, posted by k_byjz alone") << false << "" << true << 1 << 1
                                                    << "取消审核完毕，共取消审核1张凭证。" << "12#5" << "2,1";
}

// Fills the mixed month, sets the two posted marks of 12#5 from the row, lists with the row's
// filter and applies setCheck to every listed line. It then reads which date and serial pairs
// carry k_fhf '1' and checks the reviewer names.
void TstReview::batchReviewCounts()
{
    QFETCH(bool, review);
    QFETCH(QString, text);
    QFETCH(bool, posted);
    QFETCH(int, vouchers);
    QFETCH(int, lines);
    QFETCH(QString, message);
    QFETCH(QString, reviewedAfter);
    QFETCH(QString, postedMarks);
    test::TestBooks books;
    makeChart(books);
    makeMixedMonth(books.db());
    // Updates every line dated the 12th, which is only 12#5.
    books.db().execSql("update zw_pz set k_gzfh=?,k_byjz=? where k_rq='2014-03-12'",
                       {postedMarks.section(',', 0, 0), postedMarks.section(',', 1, 1)});
    const VoucherQueryResult r = voucherquery::query(books.db(), march(text, posted));
    const BatchReviewResult b = voucherquery::setCheck(books.db(), "admin", r.rows, review);
    QCOMPARE(b.vouchers, vouchers);
    QCOMPARE(b.lines, lines);
    QCOMPARE(b.message, message);
    QStringList reviewed;
    // distinct folds the two lines of 02#1 into one entry; ordering by date and then serial
    // matches the string in the row.
    QSqlQuery q = books.db().openSelect("select distinct k_rq,k_lsh from zw_pz where k_fhf='1' order by k_rq,k_lsh");
    while (q.next())
        reviewed << q.value(0).toString().mid(8) + '#' + q.value(1).toString();
    QCOMPARE(reviewed.join(','), reviewedAfter);
    // Reviewer names follow the mark; posted and April lines never change.
    QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_fhf='2' and coalesce(k_fh,'')<>''"), 0);
    if (review && vouchers > 0)
        QVERIFY(count(books.db(), "select count(*) from zw_pz where k_fh='admin'") == lines);
    // k_lsh=5 exists only in 12#5, whose stored reviewer name stays.
    QCOMPARE(books.db().lookupValue("select k_fh from zw_pz where k_lsh=5"), QStringLiteral("审核人"));
    QCOMPARE(books.db().lookupValue("select k_fhf from zw_pz where k_rq='2014-04-01'"), QStringLiteral("2"));
}

// setCheck reviews only 02#1 here, so it acts on the rows as they are stored now, not as they were
// listed.
void TstReview::batchReviewReadsTheStoredState()
{
    // The list was opened before a voucher was posted and another deleted: neither is touched.
    test::TestBooks books;
    makeChart(books);
    makeMixedMonth(books.db());
    const VoucherQueryResult r = voucherquery::query(books.db(), march());
    books.db().execSql("update zw_pz set k_gzfh='1',k_byjz='1' where k_rq='2014-03-05' and k_lsh=3");
    books.db().execSql("delete from zw_pz where k_rq='2014-03-10'");
    const BatchReviewResult b = voucherquery::setCheck(books.db(), "admin", r.rows, true);
    QCOMPARE(b.vouchers, 1);
    QCOMPARE(books.db().lookupValue("select k_fhf from zw_pz where k_rq='2014-03-05' and k_lsh=3"),
             QStringLiteral("2"));
}

// Each row gives the marks of all three lines, the caption and enabled state toggleFor must give,
// and the answer toggleReview returns. Posted vouchers get the closed message in either direction.
void TstReview::toggleRules_data()
{
    QTest::addColumn<bool>("reviewed");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("answer"); // of choosing the entry anyway
    const QString closedReview = "审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n否则不能进行审核操作。";
    const QString closedUnreview = "取消审核操作只对没有过帐或登帐的凭证有效，\r\n\r\n否则不能进行取消审核操作。";
    QTest::newRow("open, unreviewed") << false << false << "审核(W)" << true << "操作成功！";
    QTest::newRow("open, reviewed") << true << false << "取消审核(W)" << true << "操作成功！";
    QTest::newRow("posted, reviewed") << true << true << "取消审核(W)" << false << closedUnreview;
    QTest::newRow("posted, unreviewed") << false << true << "审核(W)" << false << closedReview;
}

// Stores serial 7 on the 4th with two lines and serial 7 on the 9th with one line, lists with
// posted included, and toggles the last listed line.
void TstReview::toggleRules()
{
    QFETCH(bool, reviewed);
    QFETCH(bool, posted);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(QString, answer);
    test::TestBooks books;
    makeChart(books);
    store(books.db(), {"2014-03-04", 7, 1, "3", "401", "一", reviewed, posted});
    store(books.db(), {"2014-03-04", 7, 1, "3", "50101", "二", reviewed, posted});
    store(books.db(), {"2014-03-09", 7, 2, "3", "50101", "同号别日", reviewed, posted});
    const VoucherQueryResult r = voucherquery::query(books.db(), march(QString(), true));
    // Newest date first puts the 9th at the top, so the last row is the second line of the 4th.
    const VoucherQueryRow &current = r.rows.last(); // a line of the voucher of the 4th
    QCOMPARE(current.date, QStringLiteral("2014-03-04"));
    const ReviewToggle t = voucherquery::toggleFor(current);
    QCOMPARE(t.caption, caption);
    QCOMPARE(t.enabled, enabled);
    const Outcome o = voucherquery::toggleReview(books.db(), "admin", current);
    QCOMPARE(o.ok, enabled);
    QCOMPARE(o.message, answer);
    // Expected k_fhf of both lines on the 4th: flipped when the toggle is enabled, else unchanged;
    // e.g. open and unreviewed gives "1".
    const QString after = (enabled ? !reviewed : reviewed) ? "1" : "2";
    QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_rq='2014-03-04' and k_fhf=?", {after}), 2);
    // The voucher on the 9th shares serial 7 but keeps its marks.
    QCOMPARE(books.db().lookupValue("select k_fhf from zw_pz where k_rq='2014-03-09'"),
             reviewed ? QStringLiteral("1") : QStringLiteral("2"));
}

// Each row sets the marks and maker of the first line of 06#3, the serial to act on and the work
// date, and expects a delete message and a modify message, each empty when the operation goes
// ahead. The second line always stays plain and made by admin, so one line's mark or maker is
// enough to refuse.
void TstReview::deleteAndModifyRefusals_data()
{
    QTest::addColumn<bool>("reviewed");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("workDate");
    QTest::addColumn<QString>("message");       // of deleting; empty: deleted
    QTest::addColumn<QString>("modifyMessage"); // of modifying; empty: may be modified
    const QString march = "2014-03-15";
    QTest::newRow("own, unreviewed") << false << false << "admin" << 3 << march << "" << "";
    QTest::newRow("reviewed") << true << false << "admin" << 3 << march << "已审核的凭证不能删除！"
                              << "已审核的凭证不能修改！";
    QTest::newRow("review refusal comes before the maker's")
        << true << false << "张三" << 3 << march << "已审核的凭证不能删除！" << "已审核的凭证不能修改！";
    QTest::newRow("another maker's") << false << false << "张三" << 3 << march
                                     << "只有制证人本人才能删除凭证，\r\n\r\n不能删除其他人的凭证！"
                                     << "只有制证人本人才能修改凭证，\r\n\r\n不能修改其他人的凭证！";
    QTest::newRow("posted") << false << true << "admin" << 3 << march << "已登帐的凭证不能删除！"
                            << "已登帐的凭证不能修改！";
    // Serial 4 does not exist on the 6th, and both operations name the date and serial in their
    // message.
    QTest::newRow("no such voucher") << false << false << "admin" << 4 << march
                                     << "没有找到日期为2014-03-06、流水号为4的凭证！"
                                     << "没有找到日期为2014-03-06、流水号为4的凭证！";
    // A work date in April still lets the March voucher be deleted, but not modified.
    QTest::newRow("another month") << false << false << "admin" << 3 << "2014-04-02" << ""
                                   << "只能修改与工作日期同月的凭证，不能修改跨月份的凭证！";
}

// Books open with the row's work date; load runs before the delete so that it still sees the
// voucher in the rows where the delete then succeeds.
void TstReview::deleteAndModifyRefusals()
{
    QFETCH(bool, reviewed);
    QFETCH(bool, posted);
    QFETCH(QString, maker);
    QFETCH(int, serial);
    QFETCH(QString, workDate);
    QFETCH(QString, message);
    QFETCH(QString, modifyMessage);
    test::TestBooks books(workDate);
    makeChart(books);
    store(books.db(), {"2014-03-06", 3, 1, "2", "50101", "一", reviewed, posted, maker});
    store(books.db(), {"2014-03-06", 3, 1, "2", "401", "二", false, false, "admin"});
    // Same serial on the 7th: a separate voucher that neither operation may touch.
    store(books.db(), {"2014-03-07", 3, 1, "2", "50101", "同号别日"});

    VoucherModification modification(books.db(), books.session(), books.entrySession());
    // A successful load copies both lines of 06#3 into work.zw_pztmp; a refusal leaves that table
    // empty.
    const ModifyLoad loaded = modification.load("2014-03-06", serial);
    QCOMPARE(loaded.outcome.message, modifyMessage);
    QCOMPARE(loaded.outcome.ok, modifyMessage.isEmpty());
    // Whoever may modify sees every line of the voucher; a refusal loads none.
    QCOMPARE(count(books.db(), "select count(*) from work.zw_pztmp"), loaded.outcome.ok ? 2 : 0);

    const Outcome o = voucherquery::deleteVoucher(books.db(), "admin", "2014-03-06", serial);
    QCOMPARE(o.message, message);
    QCOMPARE(o.ok, message.isEmpty());
    // Deleting removes both lines of the 6th or neither of them.
    QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_rq='2014-03-06'"), o.ok ? 0 : 2);
    QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_rq='2014-03-07'"), 1);
}

// Two department rows belong to the deleted voucher's line and one to another voucher. A staged
// engine error on delete leaves all three department rows and both lines; once the error is
// lifted, the delete removes only the rows keyed to the deleted line.
void TstReview::deleteTakesDepartmentRowsAllOrNothing()
{
    test::TestBooks books;
    makeChart(books);
    const qint64 gone = store(books.db(), {"2014-03-06", 1, 1, "2", "50101", "分部门"});
    const qint64 kept = store(books.db(), {"2014-03-06", 2, 2, "2", "50101", "别的凭证"});
    // gone appears twice, so the voucher being deleted owns two department rows.
    for (qint64 id : {gone, gone, kept})
        books.db().execSql("insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) values ('01',50000,?,1,'admin')", {id});

    // An engine error half-way leaves the voucher and its department rows as they were.
    failWhen(books.db(), "boom", "before delete on zw_pz", {}, "boom");
    // deleteVoucher lets the DbError escape rather than returning a failed Outcome.
    QVERIFY_THROWS_EXCEPTION(DbError, voucherquery::deleteVoucher(books.db(), "admin", "2014-03-06", 1));
    QCOMPARE(count(books.db(), "select count(*) from zw_pzdept"), 3);
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 2);

    // Lifts the staged error so the same delete can go through.
    stopFailing(books.db(), "boom");
    QVERIFY(voucherquery::deleteVoucher(books.db(), "admin", "2014-03-06", 1).ok);
    QCOMPARE(count(books.db(), "select count(*) from zw_pzdept where k_id=?", {gone}), 0);
    QCOMPARE(count(books.db(), "select count(*) from zw_pzdept where k_id=?", {kept}), 1);
}

// Renumbering sorts vouchers by date and then old serial, gives serials from 1, and restarts kind
// numbers for each kind. In the back-dated row the voucher on the 2nd, serial 4, becomes 1, and
// the vouchers of the 5th and 6th become 2, 3 and 4.
void TstReview::renumbering_data()
{
    // Vouchers of March as "day:serial:kindNumber:kind:lines", and the same vouchers afterwards
    // as "day:serial:kindNumber" in the order given.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Serials 1, 2 and 5 become 1, 2 and 3, and the two lines of the 2nd's voucher stay together.
    QTest::newRow("gaps close") << "01:1:1:1:1,02:2:2:1:2,03:5:3:1:1" << "01:1:1,02:2:2,03:3:3";
    QTest::newRow("back-dated goes first, same date keeps its order")
        << "05:1:1:1:1,05:2:2:1:1,06:3:3:1:1,02:4:4:1:1" << "05:2:2,05:3:3,06:4:4,02:1:1";
    // Moving the 3rd's serial 1 to 2 in place would merge it with the 3rd's serial 2.
    QTest::newRow("in-place update would merge two vouchers")
        << "03:1:1:3:2,03:2:2:3:3,01:3:3:3:1" << "03:2:2,03:3:3,01:1:1";
    // And moving the 1st's serial 3 to 2 first would merge it with serial 2.
    QTest::newRow("serials falling on one date") << "01:2:1:1:1,01:3:2:1:2" << "01:1:1,01:2:2";
    // Three serial 1 vouchers of kinds 1, 2 and 3 get serials 1, 2 and 3; each is first of its
    // kind, so every kind number stays 1.
    QTest::newRow("shared serial on different dates") << "01:1:1:1:1,02:1:1:2:1,03:1:1:3:2"
                                                      << "01:1:1,02:2:1,03:3:1";
    // Kinds 1,2,3,1,2 in date order give kind numbers 1,1,1,2,2 whatever they were before.
    QTest::newRow("kind numbers restart per kind") << "01:1:4:1:1,02:2:9:2:1,03:3:2:3:1,04:4:7:1:1,05:5:3:2:1"
                                                   << "01:1:1,02:2:1,03:3:1,04:4:2,05:5:2";
    // Serials already run from 1 and each kind starts at 1, so no line moves.
    QTest::newRow("already in order") << "01:1:1:1:1,01:2:1:2:1" << "01:1:1,01:2:1";
    // No vouchers: the month still succeeds and reports 0.
    QTest::newRow("empty month") << "" << "";
}

// Stores the row's vouchers with their spec string as summary, plus an April line, then renumbers
// March. It checks every line, found by k_id, against the expected date, serial and kind number of
// its voucher.
void TstReview::renumbering()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    test::TestBooks books;
    makeChart(books);
    QList<QList<qint64>> ids; // line identities of each voucher
    QStringList vouchers = before.split(',', Qt::SkipEmptyParts);
    for (const QString &v : vouchers) {
        const QStringList p = v.split(':');
        QList<qint64> lines;
        // p[4] is the number of lines of this voucher; each line gets the same date, serial and
        // kind number.
        for (int i = 0; i < p[4].toInt(); ++i)
            lines << store(books.db(), {"2014-03-" + p[0], p[1].toInt(), p[2].toInt(), p[3], "50101", v});
        ids << lines;
    }
    const qint64 april = store(books.db(), {"2014-04-01", 9, 9, "1", "401", "四月"});

    const RenumberResult r = renumbering::renumberMonth(books.db(), "2014-03", "admin");
    QVERIFY(r.outcome.ok);
    QCOMPARE(r.outcome.message, QStringLiteral("凭证号整理完毕！"));
    // vouchers counts the vouchers of March, here the number of specs in the row.
    QCOMPARE(r.vouchers, int(vouchers.size()));

    const QStringList expected = after.split(',', Qt::SkipEmptyParts);
    for (int v = 0; v < ids.size(); ++v) {
        for (qint64 id : ids.at(v)) {
            QSqlQuery q = books.db().openSelect("select k_rq,k_lsh,k_kjh from zw_pz where k_id=?", {id});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString().mid(8) + ':' + q.value(1).toString() + ':' + q.value(2).toString(),
                     expected.at(v));
        }
    }
    // Every voucher keeps its lines and no two share a date and serial.
    QCOMPARE(count(books.db(), "select count(*) from (select distinct k_rq,k_lsh from zw_pz where k_rq<'2014-04')"),
             int(vouchers.size()));
    // The April line keeps serial 9 and kind number 9.
    QCOMPARE(books.db().lookupValue("select k_lsh||':'||k_kjh from zw_pz where k_id=?", {april}),
             QStringLiteral("9:9"));
    // Renumbering twice changes nothing more.
    QCOMPARE(renumbering::renumberMonth(books.db(), "2014-03", "admin").changed, 0);
}

// Each row gives the posted marks written onto the posted line.
void TstReview::renumberingRefusesAPostedMonth_data()
{
    // k_gzfh,k_byjz of the posted line: books of older releases may mark only one.
    QTest::addColumn<QString>("postedMarks");
    QTest::newRow("both marks") << "1,1";
    QTest::newRow("k_gzfh alone") << "1,2";
    QTest::newRow("k_byjz alone") << "2,1";
}

// A March holding one posted line, marked by either posted mark alone or both, refuses renumbering
// with msgPostedMonth and leaves serials 4 and 9 as they were.
void TstReview::renumberingRefusesAPostedMonth()
{
    QFETCH(QString, postedMarks);
    test::TestBooks books;
    makeChart(books);
    store(books.db(), {"2014-03-01", 4, 4, "1", "401", "已登帐", true, true});
    // Has no where clause, so it must run while the posted line is the only row; the second store
    // follows it.
    books.db().execSql("update zw_pz set k_gzfh=?,k_byjz=?", {postedMarks.section(',', 0, 0), postedMarks.section(',', 1, 1)});
    store(books.db(), {"2014-03-02", 9, 9, "1", "401", "未登帐"});
    const RenumberResult r = renumbering::renumberMonth(books.db(), "2014-03", "admin");
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.message, renumbering::msgPostedMonth());
    QCOMPARE(books.db().lookupValue("select group_concat(k_lsh) from (select k_lsh from zw_pz order by k_id)"),
             QStringLiteral("4,9"));
    // A posted month next door is no obstacle.
    QVERIFY(renumbering::renumberMonth(books.db(), "2014-04", "admin").outcome.ok);
}

// The operator gets an entry-only rights string. setCheck, setVoucherReview and renumberMonth each
// return their own refusal, and the voucher stays unreviewed with serial 3.
void TstReview::operationsRefuseAnOperatorWithoutTheRight()
{
    // An operator of voucher entry alone: neither review nor renumbering, whatever the front end.
    test::TestBooks books;
    makeChart(books);
    books.makeOperator("录入员", "", "10000000");
    store(books.db(), {"2014-03-05", 3, 3, "1", "401", "一"});
    const VoucherQueryResult listed = voucherquery::query(books.db(), march());
    QCOMPARE(voucherquery::setCheck(books.db(), "录入员", listed.rows, true).message,
             QStringLiteral("您没有权限进行凭证审核！"));
    QCOMPARE(voucherquery::setVoucherReview(books.db(), "录入员", "2014-03-05", 3, true).message,
             QStringLiteral("您没有权限进行凭证审核！"));
    QCOMPARE(renumbering::renumberMonth(books.db(), "2014-03", "录入员").outcome.message,
             QStringLiteral("您没有权限进行整理凭证编号！"));
    // "2:3": still unreviewed, and serial 3 was not renumbered to the 1 that renumbering would
    // give a single voucher.
    QCOMPARE(books.db().lookupValue("select k_fhf||':'||k_lsh from zw_pz"), QStringLiteral("2:3"));
    // The voucher list opens under 凭证查询 as well as 凭证审核: its reviewing follows.
    books.db().execSql("update zw_user set u_zwcl='01000000' where u_name='录入员'");
    // The same list, taken before the rights changed, now reviews its one voucher.
    QCOMPARE(voucherquery::setCheck(books.db(), "录入员", listed.rows, true).vouchers, 1);
}

// Two March vouchers, 05#3 and 01#7, would become 2 and 1. The staged error hits the move to
// serial 2 after the 1st's voucher has taken serial 1, yet the stored serials in k_id order are
// still 3 and 7 afterwards.
void TstReview::renumberingRollsBackOnEngineError()
{
    test::TestBooks books;
    makeChart(books);
    store(books.db(), {"2014-03-05", 3, 3, "1", "401", "一"});
    store(books.db(), {"2014-03-01", 7, 7, "1", "401", "二"});
    // The second voucher's move fails after the first has moved.
    failWhen(books.db(), "boom", "before update on zw_pz", "new.k_lsh=2", "boom");
    // The error reaches the caller as a DbError thrown from renumberMonth.
    QVERIFY_THROWS_EXCEPTION(DbError, renumbering::renumberMonth(books.db(), "2014-03", "admin"));
    QCOMPARE(books.db().lookupValue("select group_concat(k_lsh) from (select k_lsh from zw_pz order by k_id)"),
             QStringLiteral("3,7"));
    // The lock was given back: the books take writes again.
    stopFailing(books.db(), "boom");
    // With the error lifted, the same month renumbers: in k_id order 05#3 becomes 2 and 01#7
    // becomes 1.
    QVERIFY(renumbering::renumberMonth(books.db(), "2014-03", "admin").outcome.ok);
    QCOMPARE(books.db().lookupValue("select group_concat(k_lsh) from (select k_lsh from zw_pz order by k_id)"),
             QStringLiteral("2,1"));
}

// Each row gives a draft's name, kind, counter account and lines written as code|summary separated
// by ;, and the expected refusal, empty when the draft is saved.
void TstReview::commonVoucherChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("lines"); // code|summary;...
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("receipt against the bank") << "交会费" << 1 << "102" << "401|会费" << "";
    QTest::newRow("receipt against a bank sub-account") << "交会费" << 1 << "10201" << "401|会费" << "";
    // A line on 401 with an empty summary is accepted.
    QTest::newRow("transfer") << "结转" << 3 << "401" << "50101|结转;401|" << "";
    // The only line has a summary but no account, so the draft counts as having no data.
    QTest::newRow("no line with an account") << "空" << 1 << "102" << "|只有摘要" << "没有添加数据，不能保存！";
    // A name of spaces alone counts as missing.
    QTest::newRow("no name") << "  " << 1 << "102" << "401|会费" << "常用凭证名称必须填写！";
    // Seventeen characters, one over the 16 allowed.
    QTest::newRow("name too long") << "一二三四五六七八九十一二三四五六七" << 1 << "102" << "401|会费"
                                   << "常用凭证名称不能超过16个字符！";
    QTest::newRow("no counter account") << "交会费" << 3 << "" << "401|会费" << "对方科目必须填写！";
    QTest::newRow("payment against an expense") << "交会费" << 2 << "50101" << "401|会费" << "对方科目不正确！";
    QTest::newRow("transfer against an unknown account") << "结转" << 3 << "999" << "401|会费"
                                                         << "对方科目不存在，请重新输入！";
    // 10201 is in the chart but 10299 is not, so a bank sub-account must itself exist.
    QTest::newRow("bank sub-account missing from the chart") << "交会费" << 1 << "10299" << "401|会费"
                                                             << "对方科目不存在，请重新输入！";
    QTest::newRow("line account unknown") << "交会费" << 1 << "102" << "401|会费;888|无" << "第2行的科目“888”不存在！";
    // 50101 on the first and third lines trips the duplicate check.
    QTest::newRow("same account twice") << "结转" << 3 << "401" << "50101|一;401|;50101|二" << "该科目已经存在！";
}

// On refusal the message must match and both zw_cypz and zw_cypzmx stay empty. On success add
// returns the new code 1001, and modify then refuses a kind 1 draft against 50101 with the same
// message add gives a payment against it.
void TstReview::commonVoucherChecks()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, counter);
    QFETCH(QString, lines);
    QFETCH(QString, message);
    test::TestBooks books;
    makeChart(books);
    // This local named store hides the file's store helper for the rest of the function.
    CommonVouchers store(books.db(), "2014", "101", "102");
    CommonVoucherDraft draft{name, kind, counter, {}};
    for (const QString &l : lines.split(';')) {
        const QStringList p = l.split('|');
        // Each line takes the code before | and the summary after it; a blank side gives an empty
        // string.
        draft.lines.append({0, p[0], QString(), p[1]});
    }
    const Outcome added = store.add(draft);
    QCOMPARE(added.ok, message.isEmpty());
    if (!added.ok) {
        QCOMPARE(added.message, message);
        QCOMPARE(count(books.db(), "select count(*) from zw_cypz"), 0);
        QCOMPARE(count(books.db(), "select count(*) from zw_cypzmx"), 0);
        return;
    }
    QCOMPARE(added.message, QStringLiteral("1001"));
    // Changing applies the same checks: a saved one cannot be changed into what adding refuses.
    draft.kind = 1;
    draft.counterAccount = "50101";
    QCOMPARE(store.modify("1001", draft).message, QStringLiteral("对方科目不正确！"));
}

// Saves two common vouchers, searches and finds them, replaces one's lines, pulls it into voucher
// entry as a receipt and removes it.
void TstReview::commonVouchersKeptAndPulledIntoEntry()
{
    test::TestBooks books;
    makeChart(books);
    CommonVouchers store(books.db(), "2014", "101", "102");
    // Codes start at 1001 and rise by one per saved voucher, so after two saves the next is 1003.
    QCOMPARE(store.nextCode(), QStringLiteral("1001"));
    QVERIFY(store.add({"交会费", 1, "10201", {{0, "401", {}, "会费"}, {0, "50101", {}, ""}}}).ok);
    // The % in this name is stored as full-width ％, as find shows below, while _ is kept.
    QVERIFY(store.add({"报销%_10", 2, "101", {{0, "50101", {}, "报销"}}}).ok);
    QCOMPARE(store.nextCode(), QStringLiteral("1003"));

    auto codes = [&](const QString &search) {
        QStringList out;
        for (const CommonVoucher &c : store.list(search))
            out << c.code;
        return out.join(',');
    };
    QCOMPARE(codes(""), QStringLiteral("1002,1001")); // newest first
    QCOMPARE(codes("10"), QStringLiteral("1002,1001")); // the name and the codes contain 10
    // _ matches only the name that contains it, so it is searched literally.
    QCOMPARE(codes("_"), QStringLiteral("1002"));
    QCOMPARE(codes("会费"), QStringLiteral("1001"));
    const std::optional<CommonVoucher> first = store.find("1001");
    QVERIFY(first);
    QCOMPARE(first->kindText, QStringLiteral("收款凭证"));
    QCOMPARE(store.find("1002")->name, QStringLiteral("报销％_10"));

    // Changing replaces the lines.
    QVERIFY(store.modify("1001", {"交会费", 1, "102", {{0, "401", {}, "会费"}, {0, "50101", {}, "垫付"}}}).ok);
    // Lines come back in entry order, with the account name read from the chart.
    const QList<CommonVoucherLine> lines = store.lines("1001");
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1).summary, QStringLiteral("垫付"));
    QCOMPARE(lines.at(0).accountName, QStringLiteral("会费收入"));

    // Voucher entry pulls it in with its header account.
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    // The header code is 102, the counter account that modify just set, not the 10201 the voucher
    // was saved with.
    const VoucherEntry::CommonHeader h = entry.pullCommonVoucher("1001", VoucherKind::Receipt);
    QCOMPARE(h.code, QStringLiteral("102"));
    QCOMPARE(entry.lines(VoucherKind::Receipt).size(), 2);
    entry.clearWork();

    QVERIFY(store.remove("1001").ok);
    // A second removal of the same code fails.
    QVERIFY(!store.remove("1001").ok);
    // Removal also takes the voucher's lines out of zw_cypzmx.
    QCOMPARE(count(books.db(), "select count(*) from zw_cypzmx where k_dh='1001'"), 0);
    QCOMPARE(codes(""), QStringLiteral("1002"));
}

// Each row gives a shortcut and the range it must yield for a work date of 2014-03-01 and a second
// date of 2013-12-31.
void TstReview::dateShortcuts_data()
{
    QTest::addColumn<int>("shortcut");
    QTest::addColumn<QString>("range");
    QTest::newRow("today") << int(DateShortcut::Today) << "2014-03-01..2014-03-01";
    // 2014 is not a leap year, so the day before 1 March is 28 February.
    QTest::newRow("yesterday over a month end") << int(DateShortcut::Yesterday) << "2014-02-28..2014-02-28";
    // Seven days back from 1 March lands on 22 February; the range ends on the work date.
    QTest::newRow("seven days") << int(DateShortcut::LastSevenDays) << "2014-02-22..2014-03-01";
    // Runs from one month before 1 March up to 1 March itself.
    QTest::newRow("last month") << int(DateShortcut::LastMonth) << "2014-02-01..2014-03-01";
    QTest::newRow("this month") << int(DateShortcut::ThisMonth) << "2014-03-01..2014-03-31";
    // The whole of the month before the work date's month.
    QTest::newRow("previous month") << int(DateShortcut::PreviousMonth) << "2014-02-01..2014-02-28";
    // Starts at 2010-01-01 and ends at the second date given, 2013-12-31, not at the work date.
    QTest::newRow("all time ends at the clock") << int(DateShortcut::AllTime) << "2010-01-01..2013-12-31";
}

void TstReview::dateShortcuts()
{
    QFETCH(int, shortcut);
    QFETCH(QString, range);
    const auto [from, to] =
        voucherquery::shortcutRange(DateShortcut(shortcut), QDate(2014, 3, 1), QDate(2013, 12, 31));
    QCOMPARE(from.toString(Qt::ISODate) + ".." + to.toString(Qt::ISODate), range);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstReview)
#include "tst_review.moc"
