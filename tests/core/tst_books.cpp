// Month-end closing, taking a month back, the new year, the ledger queries and the daily
// settlement sheet, on small books and on generated books.

#include "TestBooks.h"

#include "books/Closing.h"
#include "books/DailySheet.h"
#include "books/Ledgers.h"
#include "books/YearEnd.h"
#include "masterdata/ChartOfAccounts.h"
#include "statements/StatementEngine.h"
#include "statements/StatementRows.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"

#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace qv;
using qv::test::failWhen;
using qv::test::stopFailing;
using qv::test::money;

namespace {

BooksPeriod periodAt(test::TestBooks &books, const QString &workDate)
{
    return BooksPeriod{workDate, workDate.left(4), books.session().codeLevels(), books.session().operatorName};
}

// A stored voucher line with its counter account, reviewed unless told otherwise.
void addLine(SqlConnection &db, const QString &date, int serial, const QString &kind, const QString &code,
             Money debit, Money credit, const QString &counter, bool reviewed = true)
{
    db.execSql(QStringLiteral("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,"
                              "k_jf,k_df,k_wbjf,k_wbdf,k_hl,k_dfkm,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq) values "
                              "(?,?,?,?,?,?,1,?,'摘要','0',?,?,0,0,0,?,'admin',?,'2','2','2',?)"),
               {date.left(4), date.mid(5, 2), date.mid(8, 2), kind, serial, serial, code, debit.units(),
                credit.units(), counter, reviewed ? QStringLiteral("1") : QStringLiteral("2"), date});
}

void setOpening(SqlConnection &db, const QString &code, const char *amount, const QString &year = "2014")
{
    db.execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_kmdh=? and k_nian=?"),
               {money(amount).units(), code, year});
}

// Cash 101 (1000), bank 102 (5000), payables 201 (300) with 20101 (100) and 20102 (200),
// fixed fund 301 (999, never posted), income 401, expenses 501.
void makeSmallChart(test::TestBooks &books, const QString &year = "2014")
{
    books.makeAccount("101", "现金", "1", 1, "1", year);
    books.makeAccount("102", "银行存款", "1", 2, "1", year);
    books.makeAccount("201", "应付款", "2", 3, "2", year);
    books.makeAccount("20101", "甲", "2", 3, "2", year);
    books.makeAccount("20102", "乙", "2", 3, "2", year);
    books.makeAccount("301", "固定基金", "3", 3, "2", year);
    books.makeAccount("401", "会费收入", "5", 3, "2", year);
    books.makeAccount("501", "业务支出", "5", 3, "1", year);
    setOpening(books.db(), "101", "1000", year);
    setOpening(books.db(), "102", "5000", year);
    setOpening(books.db(), "201", "300", year);
    setOpening(books.db(), "20101", "100", year);
    setOpening(books.db(), "20102", "200", year);
    setOpening(books.db(), "301", "999", year);
}

// January: a cash receipt and a cash payment on the 5th, a bank receipt on the 7th, two
// transfers on the 9th (one of them to the bank account itself); February: a cash receipt.
void addSmallVouchers(SqlConnection &db)
{
    addLine(db, "2014-01-05", 1, "1", "401", Money(), money("100"), "101");
    addLine(db, "2014-01-05", 2, "2", "501", money("30"), Money(), "101");
    addLine(db, "2014-01-07", 3, "1", "401", Money(), money("500"), "102");
    addLine(db, "2014-01-09", 4, "3", "501", money("20"), Money(), "20101");
    addLine(db, "2014-01-09", 4, "3", "20101", Money(), money("20"), "501");
    addLine(db, "2014-01-09", 5, "3", "20102", money("50"), Money(), "102");
    addLine(db, "2014-01-09", 5, "3", "102", Money(), money("50"), "20102");
    addLine(db, "2014-02-03", 1, "1", "401", Money(), money("10"), "101");
}

void closeOk(test::TestBooks &books, const QString &workDate)
{
    const Outcome o = closing::closeMonth(books.db(), periodAt(books, workDate));
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(o.message, QStringLiteral("本月结帐完成！"));
}

int count(SqlConnection &db, const QString &sql, const QVariantList &params = {})
{
    return db.lookupValue(sql, params).toInt();
}

// Every ledger row as text (without ids), in the order written: for comparing states.
QStringList snapshot(SqlConnection &db)
{
    QStringList out;
    for (const char *sql : {"select k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_jf,k_df,k_wbjf,k_wbdf,k_ye,k_wbye,k_dfkm,k_jdfx,"
                            "k_flag from zw_mxz order by id",
                            "select k_nian,k_rq,k_kmdh,k_pzzh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag from zw_zz order by id",
                            "select k_rq,k_lsh,k_kmdh,k_gzfh,k_byjz from zw_pz order by k_id"}) {
        QSqlQuery q = db.openSelect(QString::fromUtf8(sql));
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.value(i).toString();
            out << QString::fromUtf8(sql).mid(7, 4) + fields.join(QLatin1Char('|'));
        }
    }
    return out;
}

} // namespace

class TstBooks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void refusals_data();
    void refusals();
    void closingRows_data();
    void closingRows();
    void postingRowsOnlyForChartAccounts();
    void postingRowsInVoucherOrder();
    void withoutCashAccount();
    void openingRowsBuiltInJanuaryOrWhenMissing();
    void reclosingRebuildsFromAllLines();
    void engineErrorLeavesMonthUnchanged();
    void takeBackRoundTrip();
    void newYearCarriesEveryBalance();
    void newYearRefusals_data();
    void newYearRefusals();
    void newYearAfterAQuietDecember();
    void newYearAgainKeepsAddedAccounts();
    void lateOpeningBalanceReachesLedgers();
    void transferLines_data();
    void transferLines();
    void transferThenNewYear();
    void dayBalanceContinuesAcrossYearEnd();
    void generatedBooksAddUp();
    void ledgerQueries();
    void ledgerBalances_data();
    void ledgerBalances();
    void foreignLedgerBalances_data();
    void foreignLedgerBalances();
    void dailySheet_data();
    void dailySheet();
    void dailySheetFollowsTheJournal();
    void dailySheetRefusesASumBeyondTheRange();

private:
    // The small books with January and February closed, shared by the rows of closingRows.
    std::unique_ptr<test::TestBooks> m_closed;
    QStringList m_progress;
};

void TstBooks::init()
{
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("closingRows"))
        m_closed.reset();
}

void TstBooks::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("workDate");
    QTest::addColumn<QString>("message");
    QTest::newRow("no vouchers") << "" << "2014-03-15" << "本月没有发生凭证，不需结帐！";
    QTest::newRow("unreviewed line") << "unreviewed" << "2014-02-15" << "还有没有审核的凭证，不能结帐！";
    QTest::newRow("already closed") << "closed" << "2014-01-15" << "本月凭证已结帐！";
    QTest::newRow("earlier month open") << "" << "2014-02-15" << "2014-01 还有没结帐的凭证，请先结帐 2014-01！";
    QTest::newRow("later month closed") << "jan+feb closed, jan new line" << "2014-01-15"
                                        << "2014-02 已经结帐，请先反结帐 2014-02！";
    // Their amounts would be left out of the ledgers while the month says it is closed.
    QTest::newRow("accounts missing from the chart")
        << "missing accounts" << "2014-01-15"
        << "以下凭证行的科目不在2014年的科目表中，不能结帐：\n2014-01-10 流水号6 第1行：科目999\n"
           "2014-01-10 流水号7 第1行：对方科目998\n请先在科目帐户中增加这些科目，或修改这些凭证。";
}

void TstBooks::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, workDate);
    QFETCH(QString, message);
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    if (setup == "unreviewed") {
        closeOk(books, "2014-01-15");
        addLine(books.db(), "2014-02-20", 2, "3", "501", money("1"), Money(), "401", false);
    } else if (setup == "closed") {
        closeOk(books, "2014-01-15");
    } else if (setup.startsWith("jan+feb")) {
        closeOk(books, "2014-01-15");
        closeOk(books, "2014-02-15");
        addLine(books.db(), "2014-01-20", 6, "1", "401", Money(), money("1"), "101");
    } else if (setup == "missing accounts") {
        addLine(books.db(), "2014-01-10", 6, "3", "999", money("5"), Money(), "401");
        addLine(books.db(), "2014-01-10", 7, "1", "401", Money(), money("3"), "998");
    }
    const QStringList before = snapshot(books.db());
    const Outcome o = closing::closeMonth(books.db(), periodAt(books, workDate));
    QVERIFY(!o.ok);
    QCOMPARE(o.message, message);
    QCOMPARE(snapshot(books.db()), before);
}

void TstBooks::closingRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("counter");

    // Receipt: the income line and the swapped cash row, both under the receipt's number; the
    // cash row names the income account as counter account and, as every row, carries the side
    // of its own account (cash stands on the debit side whatever the line's account).
    QTest::newRow("receipt line") << "zw_mxz" << "0" << "401" << "2014-01-05" << "现收-1" << "0" << "100" << "0" << "贷" << "101";
    QTest::newRow("receipt cash row") << "zw_mxz" << "0" << "101" << "2014-01-05" << "现收-1" << "100" << "0" << "0" << "借" << "401";
    QTest::newRow("payment cash row") << "zw_mxz" << "0" << "101" << "2014-01-05" << "现付-2" << "0" << "30" << "0" << "借" << "501";
    QTest::newRow("bank receipt") << "zw_mxz" << "0" << "102" << "2014-01-07" << "银收-3" << "500" << "0" << "0" << "借" << "401";
    QTest::newRow("transfer line") << "zw_mxz" << "0" << "20101" << "2014-01-09" << "转-4" << "0" << "20" << "0" << "贷" << "501";
    QTest::newRow("transfer on bank") << "zw_mxz" << "0" << "102" << "2014-01-09" << "转-5" << "0" << "50" << "0" << "借" << "20102";
    // Day totals with running balances, continuing into the next month.
    QTest::newRow("cash day") << "zw_mxz" << "2" << "101" << "2014-01-05" << "" << "100" << "30" << "1070" << "借" << "";
    QTest::newRow("bank day 1") << "zw_mxz" << "2" << "102" << "2014-01-07" << "" << "500" << "0" << "5500" << "借" << "";
    QTest::newRow("bank day 2") << "zw_mxz" << "2" << "102" << "2014-01-09" << "" << "0" << "50" << "5450" << "借" << "";
    QTest::newRow("cash next month") << "zw_mxz" << "2" << "101" << "2014-02-03" << "" << "10" << "0" << "1080" << "借" << "";
    // Month totals hold the net movement, year to date the balance; credit-side accounts count
    // credit minus debit.
    QTest::newRow("income month") << "zw_mxz" << "3" << "401" << "2014-01-31" << "" << "0" << "600" << "600" << "贷" << "";
    QTest::newRow("income ytd") << "zw_mxz" << "4" << "401" << "2014-02-28" << "" << "0" << "610" << "610" << "贷" << "";
    QTest::newRow("expense month") << "zw_mxz" << "3" << "501" << "2014-01-31" << "" << "50" << "0" << "50" << "借" << "";
    QTest::newRow("credit side debited") << "zw_mxz" << "3" << "20102" << "2014-01-31" << "" << "50" << "0" << "-50" << "贷" << "";
    QTest::newRow("credit side ytd") << "zw_mxz" << "4" << "20102" << "2014-01-31" << "" << "50" << "0" << "150" << "贷" << "";
    QTest::newRow("cash month 2") << "zw_mxz" << "3" << "101" << "2014-02-28" << "" << "10" << "0" << "10" << "借" << "";
    QTest::newRow("cash ytd 2") << "zw_mxz" << "4" << "101" << "2014-02-28" << "" << "110" << "30" << "1080" << "借" << "";
    QTest::newRow("opening") << "zw_mxz" << "1" << "20101" << "2014-01-01" << "" << "0" << "0" << "100" << "贷" << "";
    // General ledger: level-1 rows over all sub-accounts.
    QTest::newRow("gl opening") << "zw_zz" << "1" << "201" << "2014-01-01" << "" << "0" << "0" << "300" << "贷" << "";
    QTest::newRow("gl month over subs") << "zw_zz" << "3" << "201" << "2014-01-31" << "" << "50" << "20" << "-30" << "贷" << "";
    QTest::newRow("gl ytd over subs") << "zw_zz" << "4" << "201" << "2014-01-31" << "" << "50" << "20" << "270" << "贷" << "";
    QTest::newRow("gl bank ytd") << "zw_zz" << "4" << "102" << "2014-01-31" << "" << "500" << "50" << "5450" << "借" << "";
    QTest::newRow("gl cash ytd 2") << "zw_zz" << "4" << "101" << "2014-02-28" << "" << "110" << "30" << "1080" << "借" << "";
}

void TstBooks::closingRows()
{
    QFETCH(QString, table);
    QFETCH(QString, flag);
    QFETCH(QString, account);
    QFETCH(QString, date);
    QFETCH(QString, number);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(QString, balance);
    QFETCH(QString, direction);
    QFETCH(QString, counter);

    if (!m_closed) {
        m_closed = std::make_unique<test::TestBooks>();
        makeSmallChart(*m_closed);
        addSmallVouchers(m_closed->db());
        m_progress.clear();
        const Outcome o = closing::closeMonth(m_closed->db(), periodAt(*m_closed, "2014-01-20"),
                                              [&](const QString &text) { m_progress << text; });
        QVERIFY(o.ok);
        closeOk(*m_closed, "2014-02-10");
    }
    QCOMPARE(m_progress, (QStringList{"正在筛选数据....", "正在汇总明细帐数据....", "正在计算总帐数据....",
                                      "正在更新本日余额....", "正在更新余额....", "本月结帐完成。"}));
    test::TestBooks &books = *m_closed;

    const QString counterColumn = table == "zw_mxz" ? "k_dfkm" : "''";
    QSqlQuery q = books.db().openSelect(
        QStringLiteral("select k_jf,k_df,k_ye,k_jdfx,coalesce(k_pzzh,''),coalesce(%1,'') from %2 "
                       "where k_flag=? and k_kmdh=? and k_rq=? and coalesce(k_pzzh,'')=?")
            .arg(counterColumn, table),
        {flag, account, date, number});
    QVERIFY2(q.next(), "row missing");
    QCOMPARE(Money::fromUnits(q.value(0).toLongLong()), money(debit.toUtf8()));
    QCOMPARE(Money::fromUnits(q.value(1).toLongLong()), money(credit.toUtf8()));
    QCOMPARE(Money::fromUnits(q.value(2).toLongLong()), money(balance.toUtf8()));
    QCOMPARE(q.value(3).toString(), direction);
    QCOMPARE(q.value(5).toString(), counter);
    QVERIFY2(!q.next(), "row written twice");
}

void TstBooks::postingRowsOnlyForChartAccounts()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    // A receipt to a counter account under neither cash nor bank (a line whose account has no
    // chart row this year makes closing refuse: see refusals).
    addLine(books.db(), "2014-01-10", 7, "1", "401", Money(), money("3"), "501");
    closeOk(books, "2014-01-15");
    SqlConnection &db = books.db();
    // 8 lines plus 4 counter rows of receipts and payments.
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='0'"), 12);
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='0' and k_kmdh='501' and k_pzzh is null "
                       "and k_jf=30000"), 1);
    // Every line of the month is marked posted.
    QCOMPARE(count(db, "select count(*) from zw_pz where k_rq < '2014-02-01' and (k_gzfh<>'1' or k_byjz<>'1')"), 0);
}

// Posting rows follow date, serial and entry order whatever order the lines were stored in, each
// receipt or payment line directly followed by its counter-account row.
void TstBooks::postingRowsInVoucherOrder()
{
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    addLine(db, "2014-01-09", 4, "3", "501", money("20"), Money(), "20101");
    addLine(db, "2014-01-09", 4, "3", "20101", Money(), money("20"), "501");
    addLine(db, "2014-01-05", 2, "2", "501", money("30"), Money(), "101");
    addLine(db, "2014-01-05", 1, "1", "401", Money(), money("100"), "101");
    addLine(db, "2014-01-07", 3, "1", "401", Money(), money("500"), "102");
    closeOk(books, "2014-01-15");
    QStringList rows;
    QSqlQuery q = db.openSelect("select k_rq,k_pzzh,k_kmdh from zw_mxz where k_flag='0' order by id");
    while (q.next())
        rows << q.value(0).toString().mid(8) + ' ' + q.value(1).toString() + ' ' + q.value(2).toString();
    QCOMPARE(rows, (QStringList{"05 现收-1 401", "05 现收-1 101", "05 现付-2 501", "05 现付-2 101", "07 银收-3 401",
                                "07 银收-3 102", "09 转-4 501", "09 转-4 20101"}));
}

void TstBooks::withoutCashAccount()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    SqlConnection &db = books.db();
    db.execSql("update zw_kmzh set k_zhzl=3 where k_kmdh='101'");
    closeOk(books, "2014-01-15");
    // Receipts and payments against the former cash account get no number text and it no day
    // totals; the bank keeps both.
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='0' and k_kmdh in ('101','401','501') "
                       "and k_pzzh is null and k_rq='2014-01-05'"), 4);
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='2' and k_kmdh='101'"), 0);
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='0' and k_pzzh='银收-3'"), 2);
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='2' and k_kmdh='102'"), 2);
}

void TstBooks::openingRowsBuiltInJanuaryOrWhenMissing()
{
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    addLine(db, "2014-02-03", 1, "1", "401", Money(), money("10"), "101");
    addLine(db, "2014-03-03", 1, "1", "401", Money(), money("10"), "101");
    auto openingOfCash = [&] {
        return db.lookupValue("select k_ye from zw_mxz where k_flag='1' and k_kmdh='101' and k_nian='2014'").toLongLong();
    };
    // The first closing of a year without opening rows builds them from the chart.
    closeOk(books, "2014-02-15");
    QCOMPARE(openingOfCash(), money("1000").units());
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='1'"), 8);
    QCOMPARE(count(db, "select count(*) from zw_zz where k_flag='1'"), 6);
    // A chart changed behind the ledgers' back: the next closing brings the opening rows in
    // step, and every balance of the closed months that builds on them.
    setOpening(db, "101", "2000");
    closeOk(books, "2014-03-15");
    QCOMPARE(openingOfCash(), money("2000").units());
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='1'"), 8);
    for (const char *sql : {"select k_ye from zw_mxz where k_flag='4' and k_kmdh='101' and k_rq='2014-02-28'",
                            "select k_ye from zw_zz where k_flag='4' and k_kmdh='101' and k_rq='2014-02-28'",
                            "select k_ye from zw_mxz where k_flag='2' and k_kmdh='101' and k_rq='2014-02-03'"})
        QCOMPARE(count(db, sql), money("2010").units());
    QCOMPARE(count(db, "select k_ye from zw_mxz where k_flag='2' and k_kmdh='101' and k_rq='2014-03-03'"),
             money("2020").units());
    // January rebuilds them.
    addLine(db, "2014-01-03", 1, "1", "401", Money(), money("10"), "101");
    QVERIFY(closing::reopenMonth(db, periodAt(books, "2014-03-15")).ok);
    QVERIFY(closing::reopenMonth(db, periodAt(books, "2014-02-15")).ok);
    closeOk(books, "2014-01-15");
    QCOMPARE(openingOfCash(), money("2000").units());
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='1'"), 8);
}

void TstBooks::reclosingRebuildsFromAllLines()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    closeOk(books, "2014-01-15");
    addLine(books.db(), "2014-01-20", 6, "1", "401", Money(), money("7"), "101");
    closeOk(books, "2014-01-15");
    QCOMPARE(count(books.db(), "select k_df from zw_mxz where k_flag='3' and k_kmdh='401'"), money("607").units());
    QCOMPARE(count(books.db(), "select count(*) from zw_mxz where k_flag='3' and k_kmdh='401'"), 1);
    QCOMPARE(count(books.db(), "select k_ye from zw_mxz where k_flag='2' and k_kmdh='101' and k_rq='2014-01-20'"),
             money("1077").units());
}

void TstBooks::engineErrorLeavesMonthUnchanged()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    SqlConnection &db = books.db();
    closeOk(books, "2014-01-15");
    // February was closed once and got a new line: its old rows are there to be kept.
    closeOk(books, "2014-02-15");
    addLine(db, "2014-02-20", 2, "1", "401", Money(), money("7"), "101");
    // The general-ledger rows are written late in the closing: fail there.
    failWhen(db, "fail_zz", "before insert on zw_zz", "new.k_flag='4'", "forced failure");
    const QStringList before = snapshot(db);
    bool thrown = false;
    try {
        closing::closeMonth(db, periodAt(books, "2014-02-15"));
    } catch (const DbError &e) {
        thrown = e.message().contains("forced failure");
    }
    QVERIFY(thrown);
    QCOMPARE(snapshot(db), before);
    // Nothing is left open: the closing succeeds once the fault is gone.
    stopFailing(db, "fail_zz");
    closeOk(books, "2014-02-15");
    QCOMPARE(count(db, "select k_ye from zw_mxz where k_flag='4' and k_kmdh='101' and k_rq='2014-02-28'"),
             money("1087").units());
}

void TstBooks::takeBackRoundTrip()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    SqlConnection &db = books.db();
    closeOk(books, "2014-01-15");
    const QStringList januaryClosed = snapshot(db);
    closeOk(books, "2014-02-15");
    const QStringList bothClosed = snapshot(db);

    // January cannot go back while February is closed.
    const Outcome refused = closing::reopenMonth(db, periodAt(books, "2014-01-15"));
    QCOMPARE(refused.message, QStringLiteral("2014-02 已经结帐，请先反结帐 2014-02！"));
    QCOMPARE(closing::undoPosting(db, periodAt(books, "2014-01-15")).ok, false);
    QCOMPARE(snapshot(db), bothClosed);

    const Outcome back = closing::reopenMonth(db, periodAt(books, "2014-02-15"));
    QCOMPARE(back.message, QStringLiteral("本月反结帐完成！"));
    QCOMPARE(snapshot(db), januaryClosed);
    closeOk(books, "2014-02-15");
    QCOMPARE(snapshot(db), bothClosed);

    const Outcome undone = closing::undoPosting(db, periodAt(books, "2014-02-15"));
    QCOMPARE(undone.message, QStringLiteral("凭证状态恢复完成！"));
    QCOMPARE(snapshot(db), januaryClosed);
    // A month that is not closed is not taken back, and the change log records nothing:
    // March has no vouchers, February's were just taken back.
    const int logged = count(db, "select count(*) from zw_czrz");
    for (const QString &date : {QStringLiteral("2014-03-15"), QStringLiteral("2014-02-15")}) {
        QCOMPARE(closing::undoPosting(db, periodAt(books, date)).message, QStringLiteral("本月凭证还没有登帐，不需恢复！"));
        QCOMPARE(closing::reopenMonth(db, periodAt(books, date)).message, QStringLiteral("本月还没有结帐，不需反结帐！"));
    }
    QCOMPARE(count(db, "select count(*) from zw_czrz"), logged);
    QCOMPARE(snapshot(db), januaryClosed);
    // Taking January back removes the opening rows with it.
    QVERIFY(closing::undoPosting(db, periodAt(books, "2014-01-15")).ok);
    QCOMPARE(count(db, "select count(*) from zw_mxz"), 0);
    QCOMPARE(count(db, "select count(*) from zw_zz"), 0);
}

void TstBooks::newYearCarriesEveryBalance()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    SqlConnection &db = books.db();
    addLine(db, "2014-03-01", 1, "1", "401", Money(), money("1"), "101", false);
    const BooksPeriod period = periodAt(books, "2014-12-15");
    QCOMPARE(closing::generateNewYear(db, period).message, QStringLiteral("还有没结帐的凭证，不能生成新年度帐套！"));
    db.execSql("delete from zw_pz where k_rq='2014-03-01'");
    closeOk(books, "2014-01-15");
    closeOk(books, "2014-02-15");
    addLine(db, "2014-12-10", 1, "3", "20101", money("5"), Money(), "20102");
    addLine(db, "2014-12-10", 1, "3", "20102", Money(), money("5"), "20101");
    closeOk(books, "2014-12-15");
    db.execSql("insert into zw_pztmp (k_kmdh,k_zz) values ('101','admin')");

    for (int run = 0; run < 2; ++run) {
        QStringList progress;
        const Outcome o = closing::generateNewYear(db, period, [&](const QString &t) { progress << t; },
                                                   closing::IncomeBalances::Keep);
        QCOMPARE(o.message, QStringLiteral("生成新年度帐套完成！"));
        QCOMPARE(progress, (QStringList{"正在生成新年度帐套....", "正在更新余额....", "生成新年度帐套完成。"}));
    }
    QCOMPARE(count(db, "select count(*) from zw_pztmp"), 0);
    QCOMPARE(count(db, "select count(*) from zw_kmzh where k_nian='2015'"),
             count(db, "select count(*) from zw_kmzh where k_nian='2014'"));
    // Leaves from their year to date, the parent from its sub-accounts, the unposted account
    // from its opening balance: the new year opens where the old one closed.
    const QMap<QString, const char *> expected{{"101", "1080"}, {"102", "5450"}, {"201", "270"}, {"20101", "115"},
                                               {"20102", "155"}, {"301", "999"}, {"401", "610"}, {"501", "50"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {it.key()}).toLongLong(),
                 money(it.value()).units());
    QCOMPARE(db.lookupValue("select k_km from zw_kmzh where k_nian='2015' and k_kmdh='20102'"), QStringLiteral("乙"));
}

// The chart of accounts of every year, row by row: what a refused new year must leave alone.
QStringList chartRows(SqlConnection &db)
{
    QStringList out;
    QSqlQuery q = db.openSelect("select k_nian,k_kmdh,k_km,k_ye,k_wbye from zw_kmzh order by k_nian,k_kmdh");
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString()}
                   .join('|');
    return out;
}

// A transfer in December between the two payables, touching no income or expenditure.
void addDecemberTransfer(SqlConnection &db)
{
    addLine(db, "2014-12-10", 1, "3", "20101", money("5"), Money(), "20102");
    addLine(db, "2014-12-10", 1, "3", "20102", Money(), money("5"), "20101");
}

Money balanceRowAmount(const QList<StatementRow> &rows, const std::function<bool(const BalanceRow &)> &pick,
                       Money BalanceRow::*field)
{
    for (const StatementRow &r : rows) {
        const BalanceRow b = toBalanceRow(r);
        if (pick(b))
            return b.*field;
    }
    qWarning("no such balance-sheet row");
    return Money::fromUnits(-1);
}

void TstBooks::newYearRefusals_data()
{
    QTest::addColumn<QString>("workDate");
    QTest::addColumn<QString>("closedMonths");
    QTest::addColumn<QString>("message");
    // A working date in the wrong year: the next year's chart (2014's here) stays whole.
    QTest::newRow("year without chart") << "2013-06-15" << "01 02 12" << "2013年度没有科目帐户，不能生成新年度帐套！";
    QTest::newRow("line not closed") << "2014-12-15" << "01" << "还有没结帐的凭证，不能生成新年度帐套！";
    // December has no voucher yet and the working month has not reached it.
    QTest::newRow("december not reached") << "2014-11-15" << "01 02" << "2014年12月还没有结帐，不能生成新年度帐套！";
    QTest::newRow("income and expenditure not carried")
        << "2014-12-15" << "01 02 12"
        << "下列收入支出科目在年末还有余额，应先结转本年收支：\n401 会费收入 610.00\n501 业务支出 50.00";
}

void TstBooks::newYearRefusals()
{
    QFETCH(QString, workDate);
    QFETCH(QString, closedMonths);
    QFETCH(QString, message);
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    addSmallVouchers(db);
    if (closedMonths.contains("12"))
        addDecemberTransfer(db);
    for (const QString &month : closedMonths.split(' '))
        closeOk(books, "2014-" + month + "-15");
    const QStringList chart = chartRows(db);
    const int logged = count(db, "select count(*) from zw_czrz");
    const Outcome o = closing::generateNewYear(db, periodAt(books, workDate));
    QCOMPARE(o.ok, false);
    QCOMPARE(o.message, message);
    QCOMPARE(chartRows(db), chart);
    QCOMPARE(count(db, "select count(*) from zw_czrz"), logged);
}

// A December without any voucher cannot be closed ("不需结帐"); once the working month is
// December the year is done and the new year opens. Lines of an older release that carry
// only one of the two closed marks count as closed.
void TstBooks::newYearAfterAQuietDecember()
{
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    addSmallVouchers(db);
    closeOk(books, "2014-01-15");
    closeOk(books, "2014-02-15");
    QCOMPARE(closing::closeMonth(db, periodAt(books, "2014-12-15")).message,
             QStringLiteral("本月没有发生凭证，不需结帐！"));
    db.execSql("update zw_pz set k_byjz='2' where k_rq='2014-02-03'");
    db.execSql("update zw_pz set k_gzfh='2' where k_rq='2014-01-05'");
    const Outcome o = closing::generateNewYear(db, periodAt(books, "2014-12-15"), {}, closing::IncomeBalances::Keep);
    QCOMPARE(o.message, QStringLiteral("生成新年度帐套完成！"));
    // Cash 1000 + 100 - 30 + 10, bank 5000 + 500 - 50, payables 300 + 20 - 50.
    const QMap<QString, const char *> expected{{"101", "1080"}, {"102", "5450"}, {"201", "270"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {it.key()}).toLongLong(),
                 money(it.value()).units());
}

void TstBooks::newYearAgainKeepsAddedAccounts()
{
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    const CodeLevels levels = books.session().codeLevels();
    addSmallVouchers(db);
    addDecemberTransfer(db);
    for (const char *date : {"2014-01-15", "2014-02-15", "2014-12-15"})
        closeOk(books, date);
    const BooksPeriod year2014 = periodAt(books, "2014-12-15");
    QVERIFY(closing::generateNewYear(db, year2014, {}, closing::IncomeBalances::Keep).ok);

    // The new year gets an income sub-account with an opening balance (rolled up into 401)
    // and a voucher on it.
    Account added;
    added.code = "40101";
    added.name = "新增收入";
    added.accountClass = "5";
    added.bookKind = 3;
    added.side = "2";
    added.balance = money("7");
    QVERIFY(ChartOfAccounts(db, levels, "2015", "admin").add(added).ok);
    addLine(db, "2015-01-08", 1, "1", "40101", Money(), money("3"), "101");
    auto opening = [&](const QString &code) {
        return db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {code}).toLongLong();
    };
    QCOMPARE(opening("401"), money("617").units());

    // December taken back, a bank receipt added, closed again: the new year follows at once.
    QVERIFY(closing::reopenMonth(db, year2014).ok);
    addLine(db, "2014-12-20", 2, "1", "401", Money(), money("1000"), "102");
    QCOMPARE(closing::closeMonth(db, year2014).message,
             QStringLiteral("本月结帐完成！\n2015年度帐套已经存在，其年初余额已随本年的期末余额更新。"));
    const QMap<QString, const char *> expected{{"102", "6450"}, {"401", "1617"}, {"40101", "7"}, {"301", "999"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(opening(it.key()), money(it.value()).units());

    // Made again, the new year keeps the added account, its voucher and its opening; the
    // January voucher, unposted, does not stop it: the check looks at the old year only.
    QVERIFY(closing::generateNewYear(db, year2014, {}, closing::IncomeBalances::Keep).ok);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(opening(it.key()), money(it.value()).units());
    QCOMPARE(db.lookupValue("select k_km from zw_kmzh where k_nian='2015' and k_kmdh='40101'"), QStringLiteral("新增收入"));
    QCOMPARE(count(db, "select count(*) from zw_pz where k_kmdh='40101'"), 1);

    // With the new year's January closed, an old year's opening changed late reaches the new
    // year's chart and its ledgers when the new year is made again.
    closeOk(books, "2015-01-15");
    ChartOfAccounts chart2014(db, levels, "2014", "admin");
    Account fund = *chart2014.find("301");
    fund.balance = money("1999");
    QVERIFY(chart2014.modify(fund.id, fund).ok);
    QVERIFY(closing::generateNewYear(db, year2014, {}, closing::IncomeBalances::Keep).ok);
    QCOMPARE(opening("301"), money("1999").units());
    QCOMPARE(count(db, "select k_ye from zw_zz where k_flag='1' and k_kmdh='301' and k_nian='2015'"),
             money("1999").units());
    QCOMPARE(count(db, "select k_ye from zw_zz where k_flag='4' and k_kmdh='401' and k_rq='2015-01-31'"),
             money("1620").units());
}

void TstBooks::lateOpeningBalanceReachesLedgers()
{
    test::TestBooks books("2014-02-15");
    SqlConnection &db = books.db();
    const CodeLevels levels = books.session().codeLevels();
    books.makeAccount("101", "库存现金", "1", 1, "1");
    books.makeAccount("135", "其他应收款", "1", 3, "1");
    books.makeAccount("331", "结余", "3", 3, "2");
    books.makeAccount("504", "行政支出", "5", 3, "1");
    setOpening(db, "101", "1000");
    setOpening(db, "331", "1000");
    addLine(db, "2014-01-10", 1, "2", "504", money("100"), Money(), "101");
    closeOk(books, "2014-01-15");

    // February, January closed: two sub-accounts with opening balances.
    ChartOfAccounts chart(db, levels, "2014", "admin");
    Account loan;
    loan.code = "13501";
    loan.name = "职工借款";
    loan.bookKind = 3;
    loan.balance = money("300");
    QVERIFY(chart.add(loan).ok);
    Account adjustment;
    adjustment.code = "33101";
    adjustment.name = "结余调整";
    adjustment.accountClass = "3";
    adjustment.bookKind = 3;
    adjustment.side = "2";
    adjustment.balance = money("300");
    QVERIFY(chart.add(adjustment).ok);
    auto ledger = [&](const char *table, const char *flag, const QString &code, const char *date) {
        return db.lookupValue(QStringLiteral("select k_ye from %1 where k_flag=? and k_kmdh=? and k_rq=?").arg(table),
                              {flag, code, date})
            .toLongLong();
    };
    // The ledgers' opening rows follow in the same change, for the accounts and their parents.
    QCOMPARE(ledger("zw_mxz", "1", "13501", "2014-01-01"), money("300").units());
    QCOMPARE(ledger("zw_mxz", "1", "135", "2014-01-01"), money("300").units());
    QCOMPARE(ledger("zw_zz", "1", "135", "2014-01-01"), money("300").units());
    QCOMPARE(ledger("zw_zz", "1", "331", "2014-01-01"), money("1300").units());

    addLine(db, "2014-02-12", 1, "3", "504", money("100"), Money(), "13501");
    addLine(db, "2014-02-12", 1, "3", "13501", Money(), money("100"), "504");
    closeOk(books, "2014-02-15");
    QCOMPARE(ledger("zw_mxz", "4", "13501", "2014-02-28"), money("200").units());
    QCOMPARE(ledger("zw_zz", "4", "135", "2014-02-28"), money("200").units());

    // The balance sheet: 135 at 200; cash 900 + 200 = 1,100 against 331's 1,300 less the 200 spent.
    StatementEngine engine(db);
    if (engine.templateRows(StatementKind::Balance).isEmpty())
        engine.loadStandardTemplates();
    auto balanceSheet = [&](const QString &month) {
        StatementPeriod p;
        p.year = "2014";
        p.month = month;
        p.levels = levels;
        const Outcome generated = engine.generate(StatementKind::Balance, p);
        if (!generated.ok)
            qWarning("%s", qPrintable(generated.message));
        return engine.monthRows(StatementKind::Balance, "2014-" + month);
    };
    QList<StatementRow> sheet = balanceSheet("02");
    auto byAsset = [](const QString &code) { return [code](const BalanceRow &b) { return b.assetCode == code; }; };
    auto total = [](const BalanceRow &b) { return b.assetItem == QStringLiteral("资产总计"); };
    QCOMPARE(balanceRowAmount(sheet, byAsset("135"), &BalanceRow::assetClosing), money("200"));
    QCOMPARE(balanceRowAmount(sheet, total, &BalanceRow::assetClosing), money("1100"));
    QCOMPARE(balanceRowAmount(sheet, total, &BalanceRow::claimClosing), money("1100"));

    // Changed again after February is closed: every year-to-date row follows at once.
    Account stored = *chart.find("13501");
    stored.balance = money("500");
    QVERIFY(chart.modify(stored.id, stored).ok);
    QCOMPARE(ledger("zw_mxz", "4", "13501", "2014-02-28"), money("400").units());
    QCOMPARE(ledger("zw_zz", "4", "135", "2014-02-28"), money("400").units());
    QCOMPARE(ledger("zw_mxz", "1", "135", "2014-01-01"), money("500").units());

    // The new year opens the parent and its only child alike.
    addLine(db, "2014-12-05", 1, "2", "504", money("10"), Money(), "101");
    closeOk(books, "2014-12-15");
    QVERIFY(closing::generateNewYear(db, periodAt(books, "2014-12-15"), {}, closing::IncomeBalances::Keep).ok);
    const QMap<QString, const char *> expected{{"135", "400"}, {"13501", "400"}, {"33101", "300"}, {"331", "1300"},
                                               {"101", "890"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {it.key()}).toLongLong(),
                 money(it.value()).units());
}

void TstBooks::transferLines_data()
{
    // December lines of the year ("kind account debit credit counter", ';' between lines), an
    // opening balance of the expenditure account, and the transfer voucher's lines
    // ("account debit credit counter").
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("expenditureOpening");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("surplus") << "1 401 0 100 101; 2 501 30 0 101" << "0"
                             << QStringList{"401 100 0 501", "501 0 30 401", "301 0 70 401"};
    QTest::newRow("deficit") << "1 401 0 20 101; 2 501 50 0 101" << "0"
                             << QStringList{"401 20 0 501", "501 0 50 401", "301 30 0 501"};
    QTest::newRow("income equals expenditure") << "1 401 0 40 101; 2 501 40 0 101" << "0"
                                               << QStringList{"401 40 0 501", "501 0 40 401"};
    // A refund larger than the year's income and a repayment larger than the spending.
    QTest::newRow("balances below zero") << "2 401 15 0 101; 1 501 0 5 101" << "0"
                                         << QStringList{"401 0 15 501", "501 5 0 401", "301 10 0 401"};
    // An expenditure balance brought in from the chart counts with the year's lines.
    QTest::newRow("opening balance") << "1 401 0 10 101" << "8"
                                     << QStringList{"401 10 0 501", "501 0 8 401", "301 0 2 401"};
}

void TstBooks::transferLines()
{
    QFETCH(QString, lines);
    QFETCH(QString, expenditureOpening);
    QFETCH(QStringList, expected);
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    setOpening(db, "501", qPrintable(expenditureOpening));
    int serial = 0;
    for (const QString &line : lines.split(';')) {
        const QStringList f = line.trimmed().split(' ');
        ++serial;
        addLine(db, "2014-12-0" + QString::number(serial), serial, f[0], f[1], money(qPrintable(f[2])),
                money(qPrintable(f[3])), f[4], false);
    }
    yearend::TransferRequest request;
    request.target = "301";
    const yearend::TransferResult r = yearend::makeTransferVoucher(db, periodAt(books, "2014-12-15"), request);
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.date, QStringLiteral("2014-12-31"));
    QCOMPARE(r.serial, serial + 1);
    QCOMPARE(r.kindNumber, 1);
    QStringList written;
    QSqlQuery q = db.openSelect("select k_kmdh,k_jf,k_df,k_dfkm,k_pzzl,k_zy,k_fhf,k_gzfh from zw_pz where k_rq=? and "
                                "k_lsh=? order by k_hang",
                                {r.date, r.serial});
    while (q.next()) {
        QCOMPARE(q.value(4).toString() + q.value(5).toString() + q.value(6).toString() + q.value(7).toString(),
                 QStringLiteral("3结转本年收支22"));
        written << QStringList{q.value(0).toString(), Money::fromStored(q.value(1))->toFixed2OrBlank(),
                               Money::fromStored(q.value(2))->toFixed2OrBlank(), q.value(3).toString()}
                       .join(' ');
    }
    for (QString &e : expected) {
        QStringList f = e.split(' ');
        for (int i : {1, 2})
            f[i] = money(qPrintable(f[i])).toFixed2OrBlank();
        e = f.join(' ');
    }
    QCOMPARE(written, expected);
}

void TstBooks::transferThenNewYear()
{
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    addSmallVouchers(db);
    closeOk(books, "2014-01-15");
    closeOk(books, "2014-02-15");
    // December's spending is not reviewed yet: it counts all the same.
    addLine(db, "2014-12-20", 1, "2", "501", money("40"), Money(), "101", false);
    const BooksPeriod december = periodAt(books, "2014-12-15");

    yearend::TransferRequest request;
    QCOMPARE(yearend::makeTransferVoucher(db, december, request).outcome.message,
             QStringLiteral("结余科目“331”不是2014年度的权益类明细科目，请重新选择！"));
    request.target = "201"; // a liability
    QVERIFY(!yearend::makeTransferVoucher(db, december, request).outcome.ok);
    request.target = "301";
    const yearend::TransferResult made = yearend::makeTransferVoucher(db, december, request);
    QVERIFY2(made.outcome.ok, qPrintable(made.outcome.message));
    QCOMPARE(made.surplus, money("520")); // 610 income, 90 expenditure
    const int lines = count(db, "select count(*) from zw_pz");
    const int logged = count(db, "select count(*) from zw_czrz");
    const yearend::TransferResult again = yearend::makeTransferVoucher(db, december, request);
    QCOMPARE(again.outcome.ok, false);
    QCOMPARE(again.outcome.message, QStringLiteral("没有需要结转的收支余额：收入和支出科目的余额都已经是零。"));
    QCOMPARE(count(db, "select count(*) from zw_pz"), lines);
    QCOMPARE(count(db, "select count(*) from zw_czrz"), logged);

    // Reviewed and closed like any voucher: income and expenditure stand at zero.
    db.execSql("update zw_pz set k_fhf='1'");
    closeOk(books, "2014-12-15");
    for (const char *code : {"401", "501"})
        QCOMPARE(count(db, "select k_ye from zw_zz where k_flag='4' and k_kmdh=? and k_rq='2014-12-31'", {code}), 0);

    // December's income statement still shows the year's income and expenditure as they stood
    // before the transfer: 401 = 100 + 500 + 10, 501 = 30 + 20 + 40 (40 of them in December).
    StatementEngine engine(db);
    if (engine.templateRows(StatementKind::Income).isEmpty())
        engine.loadStandardTemplates();
    const Outcome generated =
        engine.generate(StatementKind::Income, StatementPeriod{"2014", "12", december.levels, {}});
    QVERIFY2(generated.ok, qPrintable(generated.message));
    QMap<QString, QString> shown; // code or item → "month/year to date"
    for (const StatementRow &row : engine.monthRows(StatementKind::Income, "2014-12")) {
        const IncomeRow r = toIncomeRow(row);
        shown[r.code.isEmpty() ? r.item : r.code] = r.month.toFixed2() + "/" + r.yearToDate.toFixed2();
    }
    QCOMPARE(shown.value("401"), QStringLiteral("0.00/610.00"));
    QCOMPARE(shown.value("501"), QStringLiteral("40.00/90.00"));
    QCOMPARE(shown.value("收入合计"), QStringLiteral("0.00/610.00"));
    QCOMPARE(shown.value("支出合计"), QStringLiteral("40.00/90.00"));
    QCOMPARE(shown.value("三、本年收支结余"), QStringLiteral("-40.00/520.00"));

    // A closed December is taken back only when asked.
    QCOMPARE(yearend::makeTransferVoucher(db, december, request).outcome.message,
             QStringLiteral("2014-12 已经结帐，请先反结帐 2014-12，再结转本年收支！"));
    request.reopenDecember = true;
    QVERIFY(!yearend::makeTransferVoucher(db, december, request).outcome.ok); // nothing to carry: stays closed
    QCOMPARE(count(db, "select count(*) from zw_pz where k_gzfh='2'"), 0);

    QVERIFY(closing::generateNewYear(db, december).ok);
    const QMap<QString, const char *> expected{{"401", "0"}, {"501", "0"}, {"301", "1519"}, {"101", "1040"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {it.key()}).toLongLong(),
                 money(it.value()).units());
}

void TstBooks::dayBalanceContinuesAcrossYearEnd()
{
    test::TestBooks books("2013-12-15");
    makeSmallChart(books, "2013");
    SqlConnection &db = books.db();
    addLine(db, "2013-12-20", 1, "1", "401", Money(), money("50"), "101");
    closeOk(books, "2013-12-15");
    QVERIFY(closing::generateNewYear(db, periodAt(books, "2013-12-15"), {}, closing::IncomeBalances::Keep).ok);
    // The new year's chart says something else: the day balance still continues from December.
    setOpening(db, "101", "5", "2014");
    addLine(db, "2014-01-02", 1, "2", "501", money("20"), Money(), "101");
    closeOk(books, "2014-01-15");
    QCOMPARE(count(db, "select k_ye from zw_mxz where k_flag='2' and k_kmdh='101' and k_rq='2014-01-02'"),
             money("1030").units());
    QCOMPARE(count(db, "select k_ye from zw_mxz where k_flag='1' and k_kmdh='101' and k_nian='2014'"),
             money("5").units());
}

void TstBooks::generatedBooksAddUp()
{
    test::TestBooks books;
    SqlConnection &db = books.db();
    struct Acc {
        QString code;
        QString side;
        int kind;
    };
    const QList<Acc> chart{{"101", "1", 1},     {"102", "1", 2},     {"121", "1", 3},     {"12101", "1", 3},
                           {"12102", "1", 3},   {"201", "2", 3},     {"20101", "2", 3},   {"2010101", "2", 3},
                           {"2010102", "2", 3}, {"20102", "2", 3},   {"301", "2", 3},     {"401", "2", 3},
                           {"40101", "2", 3},   {"40102", "2", 3},   {"501", "1", 3},     {"50101", "1", 3},
                           {"50102", "1", 3},   {"508", "1", 3}};
    QRandomGenerator random(4711);
    QMap<QString, qint64> opening;
    QStringList leaves;
    for (const Acc &a : chart) {
        books.makeAccount(a.code, "科目" + a.code, "1", a.kind, a.side);
        const bool leaf = std::none_of(chart.begin(), chart.end(), [&](const Acc &b) {
            return b.code.size() > a.code.size() && b.code.startsWith(a.code);
        });
        if (leaf) {
            leaves << a.code;
            opening[a.code] = qint64(random.bounded(0, 100000)) * 100;
        }
    }
    // Parents open with the sum of their leaves.
    for (const Acc &a : chart)
        for (const QString &leaf : leaves)
            if (leaf != a.code && leaf.startsWith(a.code))
                opening[a.code] += opening[leaf];
    for (auto it = opening.begin(); it != opening.end(); ++it)
        db.execSql("update zw_kmzh set k_ye=? where k_kmdh=?", {it.value(), it.key()});

    // Signed postings per account and month, as the ledger must show them: a line counts for
    // its account, and a receipt or payment line swapped for its counter account.
    QMap<QString, QMap<int, std::pair<qint64, qint64>>> moves; // code -> month -> (debit, credit)
    Transaction writing(db);
    const QStringList others = QStringList(leaves).filter(QRegularExpression("^[^1]|^12"));
    for (int month = 1; month <= 12; ++month) {
        if (month == 6)
            continue; // a month without vouchers
        const int vouchers = 5 + int(random.bounded(10));
        for (int v = 1; v <= vouchers; ++v) {
            const QString date = QString("2014-%1-%2").arg(month, 2, 10, QChar('0')).arg(1 + int(random.bounded(28)), 2, 10, QChar('0'));
            const int kind = 1 + int(random.bounded(3));
            const int lines = 1 + int(random.bounded(4));
            const QString cashOrBank = random.bounded(2) ? "101" : "102";
            qint64 open = 0;
            for (int l = 0; l < lines; ++l) {
                const QString code = kind == 3 && l == lines - 1 && lines > 1 ? leaves.at(int(random.bounded(int(leaves.size()))))
                                                                              : others.at(int(random.bounded(int(others.size()))));
                const qint64 amount = qint64(random.bounded(1, 50000)) * 100;
                qint64 debit = 0, credit = 0;
                if (kind == 1) {
                    credit = amount;
                } else if (kind == 2) {
                    debit = amount;
                } else if (l < lines - 1 || lines == 1) {
                    debit = amount;
                    open += amount;
                } else {
                    credit = open;
                }
                if (kind == 3 && lines == 1)
                    credit = debit; // a one-line transfer debits and credits the same account
                addLine(db, date, v, QString::number(kind), code, Money::fromUnits(debit), Money::fromUnits(credit),
                        kind == 3 ? QString() : cashOrBank);
                moves[code][month].first += debit;
                moves[code][month].second += credit;
                if (kind != 3) {
                    moves[cashOrBank][month].first += credit;
                    moves[cashOrBank][month].second += debit;
                }
            }
        }
    }
    writing.commit();
    for (int month = 1; month <= 12; ++month) {
        const Outcome o = closing::closeMonth(db, periodAt(books, QString("2014-%1-15").arg(month, 2, 10, QChar('0'))));
        QVERIFY2(o.ok || month == 6, qPrintable(o.message));
    }

    auto sideOf = [&](const QString &code) {
        for (const Acc &a : chart)
            if (a.code == code)
                return a.side;
        return QString();
    };
    auto signedBalance = [&](const QString &code, qint64 debit, qint64 credit) {
        return opening.value(code) + (sideOf(code) == "1" ? debit - credit : credit - debit);
    };
    for (const Acc &a : chart) {
        qint64 debit = 0, credit = 0, levelDebit = 0, levelCredit = 0;
        for (int month = 1; month <= 12; ++month) {
            const QString last = closing::lastDayOfMonth(QString("2014-%1").arg(month, 2, 10, QChar('0')));
            const auto own = moves.value(a.code).value(month, {-1, -1});
            qint64 subDebit = 0, subCredit = 0;
            bool anyUnder = false;
            for (auto it = moves.begin(); it != moves.end(); ++it)
                if (it.key().startsWith(a.code) && it.value().contains(month)) {
                    anyUnder = true;
                    subDebit += it.value().value(month).first;
                    subCredit += it.value().value(month).second;
                }
            levelDebit += subDebit;
            levelCredit += subCredit;
            const QVariant ytd = db.lookupVariant("select k_ye from zw_mxz where k_flag='4' and k_kmdh=? and k_rq=?",
                                                  {a.code, last});
            if (own.first >= 0) {
                debit += own.first;
                credit += own.second;
                QVERIFY2(ytd.isValid(), qPrintable(a.code + " " + last));
                QCOMPARE(ytd.toLongLong(), signedBalance(a.code, debit, credit));
            } else {
                QVERIFY2(!ytd.isValid(), qPrintable(a.code + " " + last));
            }
            if (a.code.size() == 3 && anyUnder)
                QCOMPARE(db.lookupVariant("select k_ye from zw_zz where k_flag='4' and k_kmdh=? and k_rq=?",
                                          {a.code, last})
                             .toLongLong(),
                         signedBalance(a.code, levelDebit, levelCredit));
            // The last day balance of cash and bank is the year-to-date balance.
            if (a.kind != 3 && own.first >= 0)
                QCOMPARE(db.lookupVariant("select k_ye from zw_mxz where k_flag='2' and k_kmdh=? and k_rq <= ? "
                                          "order by k_rq desc limit 1", {a.code, last})
                             .toLongLong(),
                         ytd.toLongLong());
        }
    }
    // Double entry: each month's level-1 debits equal its credits.
    QSqlQuery q = db.openSelect("select k_rq,sum(k_jf),sum(k_df) from zw_zz where k_flag='3' group by k_rq");
    int months = 0;
    while (q.next()) {
        ++months;
        QCOMPARE(q.value(1).toLongLong(), q.value(2).toLongLong());
    }
    QCOMPARE(months, 11);

    // The new year opens every account, parents included, at its closing balance.
    QVERIFY(closing::generateNewYear(db, periodAt(books, "2014-12-15")).ok);
    for (const Acc &a : chart) {
        qint64 debit = 0, credit = 0;
        for (auto it = moves.begin(); it != moves.end(); ++it)
            if (it.key().startsWith(a.code))
                for (const auto &m : it.value()) {
                    debit += m.first;
                    credit += m.second;
                }
        QCOMPARE(db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {a.code}).toLongLong(),
                 signedBalance(a.code, debit, credit));
    }
}

void TstBooks::ledgerQueries()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    SqlConnection &db = books.db();
    closeOk(books, "2014-01-15");
    closeOk(books, "2014-02-15");

    // A month shows its month total and year to date only; the year adds the opening row.
    const QList<LedgerRow> feb = ledgers::generalLedger(db, {"2014", "02"}, "101");
    QCOMPARE(feb.size(), 2);
    QCOMPARE(feb.at(0).kind, QStringLiteral("3"));
    QCOMPARE(feb.at(1).kind, QStringLiteral("4"));
    QCOMPARE(feb.at(1).balance, money("1080"));
    QCOMPARE(feb.at(1).accountName, QStringLiteral("现金"));
    const QList<LedgerRow> year = ledgers::generalLedger(db, {"2014", ""});
    QCOMPARE(year.first().kind, QStringLiteral("1"));
    QCOMPARE(year.first().account, QStringLiteral("101"));
    QCOMPARE(ledgers::generalLedgerAccounts(db, {"2014", "02"}).size(), 2);
    QCOMPARE(ledgers::generalLedgerAccounts(db, {"2014", "03"}).size(), 0);

    // The detail ledger leaves cash and bank out; the journal shows them.
    for (const LedgerRow &r : ledgers::detailLedger(db, {"2014", ""}))
        QVERIFY(r.account != "101" && r.account != "102");
    const QList<LedgerAccount> accounts = ledgers::detailLedgerAccounts(db, {"2014", "01"});
    QCOMPARE(accounts.first().label, QStringLiteral("201-应付款"));
    const QList<LedgerRow> income = ledgers::detailLedger(db, {"2014", "01"}, "401");
    QCOMPARE(income.size(), 5); // the opening, two postings, the month total, the year to date
    QCOMPARE(income.at(1).voucherText, QStringLiteral("现收-1"));
    const auto ref = ledgers::voucherOf(income.at(2));
    QVERIFY(ref.has_value());
    QCOMPARE(ref->serial, 3);
    QCOMPARE(ref->date, QStringLiteral("2014-01-07"));
    QVERIFY(!ledgers::voucherOf(income.at(0)).has_value());
    QVERIFY(!ledgers::voucherOf(income.at(3)).has_value());

    // Journal: on a date the postings come first, then the day total; the opening row opens it.
    QStringList kinds;
    for (const LedgerRow &r : ledgers::journal(db, {"2014", ""}, "101"))
        kinds << r.kind + ":" + r.date.mid(5);
    QCOMPARE(kinds, (QStringList{"1:01-01", "0:01-05", "0:01-05", "2:01-05", "3:01-31", "4:01-31", "0:02-03",
                                 "2:02-03", "3:02-28", "4:02-28"}));
    // Postings on the first and the last day: the opening row still leads, the month's totals
    // (written before the day totals) still follow the last day's total.
    {
        test::TestBooks edges;
        makeSmallChart(edges);
        addLine(edges.db(), "2014-01-01", 1, "1", "401", Money(), money("5"), "101");
        addLine(edges.db(), "2014-01-31", 2, "1", "401", Money(), money("7"), "101");
        closeOk(edges, "2014-01-15");
        QStringList order;
        for (const LedgerRow &r : ledgers::journal(edges.db(), {"2014", ""}, "101"))
            order << r.kind + ":" + r.date.mid(5);
        QCOMPARE(order, (QStringList{"1:01-01", "0:01-01", "2:01-01", "0:01-31", "2:01-31", "3:01-31", "4:01-31"}));
    }
    QCOMPARE(ledgers::journal(db, {"2014", "03"}, "101").size(), 0);
    QCOMPARE(ledgers::journal(db, {"2014", "02"}).size(), 4);
    const QList<LedgerAccount> cashAndBank = ledgers::journalAccounts(db, "2014");
    QCOMPARE(cashAndBank.size(), 2);
    QCOMPARE(cashAndBank.at(1).label, QStringLiteral("102-银行存款"));
    QVERIFY(ledgers::checkJournal(cashAndBank, "2014", "102").ok);
    QCOMPARE(ledgers::checkJournal(cashAndBank, "2014", "401").message,
             QStringLiteral("科目“401”不是2014年度的现金或银行科目。"));
    QCOMPARE(ledgers::checkJournal(ledgers::journalAccounts(db, "2015"), "2015").message,
             QStringLiteral("会计科目不正确，请检查科目帐户信息！"));
}

// Every row shows the balance after it and its side, running on from the year's opening and,
// in a month's query, from the months before; a month total shows the balance at the month's end.
void TstBooks::ledgerBalances_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("rows"); // kind, side and balance of each row
    // Income 401 (credit side, no opening): receipts of 100 and 500 in January, 10 in February.
    QTest::newRow("detail, year") << "detail" << "" << "401"
                                  << QStringList{"1 平 0.00",   "0 贷 100.00", "0 贷 600.00", "3 贷 600.00",
                                                 "4 贷 600.00", "0 贷 610.00", "3 贷 610.00", "4 贷 610.00"};
    QTest::newRow("detail, month after January") << "detail" << "02" << "401"
                                                 << QStringList{"0 贷 610.00", "3 贷 610.00", "4 贷 610.00"};
    // 20102 (credit side, 200) debited 50.
    QTest::newRow("detail, credit side debited") << "detail" << "01" << "20102"
                                                 << QStringList{"1 贷 200.00", "0 贷 150.00", "3 贷 150.00", "4 贷 150.00"};
    // Payables 201 (credit side, 300): its sub-accounts credited 20 and debited 50 in January.
    QTest::newRow("general, year") << "general" << "" << "201" << QStringList{"1 贷 300.00", "3 贷 270.00", "4 贷 270.00"};
    // Cash: 1,000 + 100 − 30 in January, + 10 in February.
    QTest::newRow("general, month after January") << "general" << "02" << "101"
                                                  << QStringList{"3 借 1080.00", "4 借 1080.00"};
    // Bank 5,000: + 500 on the 7th, − 50 on the 9th (a transfer's line on the bank itself).
    QTest::newRow("journal") << "journal" << "01" << "102"
                             << QStringList{"1 借 5000.00", "0 借 5500.00", "2 借 5500.00", "0 借 5450.00", "2 借 5450.00",
                                            "3 借 5450.00", "4 借 5450.00"};
}

void TstBooks::ledgerBalances()
{
    QFETCH(QString, book);
    QFETCH(QString, month);
    QFETCH(QString, account);
    QFETCH(QStringList, rows);
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    closeOk(books, "2014-01-15");
    closeOk(books, "2014-02-15");
    const LedgerPeriod period{"2014", month};
    const QList<LedgerRow> ledger = book == "detail"    ? ledgers::detailLedger(books.db(), period, account)
                                    : book == "general" ? ledgers::generalLedger(books.db(), period, account)
                                                        : ledgers::journal(books.db(), period, account);
    QStringList shown;
    for (const LedgerRow &r : ledger)
        shown << r.kind + ' ' + r.balanceSide + ' ' + r.runningBalance.toFixed2();
    QCOMPARE(shown, rows);
    // All accounts at once give each account the same rows.
    if (book != "journal") {
        const QList<LedgerRow> all = book == "detail" ? ledgers::detailLedger(books.db(), period)
                                                      : ledgers::generalLedger(books.db(), period);
        QStringList same;
        for (const LedgerRow &r : all)
            if (r.account == account)
                same << r.kind + ' ' + r.balanceSide + ' ' + r.runningBalance.toFixed2();
        QCOMPARE(same, rows);
    }
}

// The foreign-currency balance runs beside the amount balance, from the year's foreign opening
// and the foreign amounts of the postings, on the side the 借贷方向 column shows.
void TstBooks::foreignLedgerBalances_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("rows"); // kind, side, balance and foreign balance of each row
    // Dollar account 103 (debit side, 7,000.00 / $1,000.00): receipts of 700/$100 on the 5th and
    // 1,400/$200 on the 7th, a payment of 350/$50 on the 9th; in February a payment of 70/$10.
    // 7000+700 = 7700, +1400 = 9100, −350 = 8750, −70 = 8680; $1000+100 = 1100, +200 = 1300,
    // −50 = 1250, −10 = 1240.
    QTest::newRow("journal, year") << "journal" << "" << "103"
                                   << QStringList{"1 借 7000.00 1000.00", "0 借 7700.00 1100.00", "2 借 7700.00 1100.00",
                                                  "0 借 9100.00 1300.00", "2 借 9100.00 1300.00", "0 借 8750.00 1250.00",
                                                  "2 借 8750.00 1250.00", "3 借 8750.00 1250.00", "4 借 8750.00 1250.00",
                                                  "0 借 8680.00 1240.00", "2 借 8680.00 1240.00", "3 借 8680.00 1240.00",
                                                  "4 借 8680.00 1240.00"};
    QTest::newRow("journal, month after January")
        << "journal" << "02" << "103"
        << QStringList{"0 借 8680.00 1240.00", "2 借 8680.00 1240.00", "3 借 8680.00 1240.00", "4 借 8680.00 1240.00"};
    // Dollar payable 202 (credit side, 2,100.00 / $300.00) paid 350/$50 and 70/$10, then debited
    // 2,000.00 without dollars (a rate adjustment): 1680 − 2000 = −320 stands on the debit side,
    // and the $240 still owed reads against it.
    QTest::newRow("detail, credit side, year")
        << "detail" << "" << "202"
        << QStringList{"1 贷 2100.00 300.00", "0 贷 1750.00 250.00", "3 贷 1750.00 250.00", "4 贷 1750.00 250.00",
                       "0 贷 1680.00 240.00", "0 借 320.00 -240.00", "3 借 320.00 -240.00", "4 借 320.00 -240.00"};
    QTest::newRow("detail, month after January")
        << "detail" << "02" << "202"
        << QStringList{"0 贷 1680.00 240.00", "0 借 320.00 -240.00", "3 借 320.00 -240.00", "4 借 320.00 -240.00"};
    // Income 401 (credit side, no opening) credited $100 and $200.
    QTest::newRow("detail, credit side without opening")
        << "detail" << "01" << "401"
        << QStringList{"1 平 0.00 0.00", "0 贷 700.00 100.00", "0 贷 2100.00 300.00", "3 贷 2100.00 300.00",
                       "4 贷 2100.00 300.00"};
}

void TstBooks::foreignLedgerBalances()
{
    QFETCH(QString, book);
    QFETCH(QString, month);
    QFETCH(QString, account);
    QFETCH(QStringList, rows);
    test::TestBooks books;
    SqlConnection &db = books.db();
    books.makeAccount("101", "现金", "1", 1, "1");
    books.makeAccount("103", "美元户", "1", 2, "1");
    books.makeAccount("202", "应付美元款", "2", 3, "2");
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3, "1");
    db.execSql("update zw_kmzh set k_bb='美元',k_hl=70000,k_ye=?,k_wbye=? where k_kmdh='103'",
               {money("7000").units(), money("1000").units()});
    db.execSql("update zw_kmzh set k_bb='美元',k_hl=70000,k_ye=?,k_wbye=? where k_kmdh='202'",
               {money("2100").units(), money("300").units()});
    // A voucher line with foreign amounts: receipts and payments post their counter account too.
    auto line = [&](const char *date, int serial, const char *kind, const char *code, const char *debit,
                    const char *foreignDebit, const char *credit, const char *foreignCredit, const char *counter) {
        addLine(db, date, serial, kind, code, money(debit), money(credit), counter);
        db.execSql("update zw_pz set k_wbjf=?,k_wbdf=?,k_hl=70000 where k_rq=? and k_lsh=? and k_kmdh=?",
                   {money(foreignDebit).units(), money(foreignCredit).units(), date, serial, code});
    };
    line("2014-01-05", 1, "1", "401", "0", "0", "700", "100", "103");
    line("2014-01-07", 2, "1", "401", "0", "0", "1400", "200", "103");
    line("2014-01-09", 3, "2", "202", "350", "50", "0", "0", "103");
    line("2014-02-03", 1, "2", "202", "70", "10", "0", "0", "103");
    line("2014-02-20", 2, "3", "202", "2000", "0", "0", "0", "501");
    line("2014-02-20", 2, "3", "501", "0", "0", "2000", "0", "202");
    closeOk(books, "2014-01-15");
    closeOk(books, "2014-02-15");
    const LedgerPeriod period{"2014", month};
    const QList<LedgerRow> ledger = book == "detail" ? ledgers::detailLedger(db, period, account)
                                                     : ledgers::journal(db, period, account);
    QStringList shown;
    for (const LedgerRow &r : ledger)
        shown << r.kind + ' ' + r.balanceSide + ' ' + r.runningBalance.toFixed2() + ' ' +
                     r.runningForeignBalance.toFixed2();
    QCOMPARE(shown, rows);
    if (book == "detail") {
        QStringList same;
        for (const LedgerRow &r : ledgers::detailLedger(db, period))
            if (r.account == account)
                same << r.kind + ' ' + r.balanceSide + ' ' + r.runningBalance.toFixed2() + ' ' +
                            r.runningForeignBalance.toFixed2();
        QCOMPARE(same, rows);
    }
}

void TstBooks::dailySheet_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("cash");
    QTest::addColumn<QStringList>("bank");
    // Each line: carried in, received, paid, carried out, note.
    QTest::newRow("receipt and payment") << "2014-01-05" << QStringList{"1000", "100", "30", "1070", "现金收付款凭证共2张"}
                                         << QStringList{"5000", "0", "0", "5000", "银行收付款凭证共0张"};
    // The balance carried in is the real balance at the end of the previous day. A receipt to a
    // sub-account of cash counts for cash, and so does an unreviewed voucher. A transfer with a
    // line on the bank counts once, by that line: its other line names the bank as counter
    // account, which moves nothing.
    QTest::newRow("later day") << "2014-01-09" << QStringList{"1070", "3", "0", "1073", "现金收付款凭证共2张"}
                               << QStringList{"5500", "0", "50", "5450", "银行收付款凭证共1张"};
    QTest::newRow("next month") << "2014-02-04" << QStringList{"1083", "0", "0", "1083", "现金收付款凭证共0张"}
                                << QStringList{"5450", "0", "0", "5450", "银行收付款凭证共0张"};
}

void TstBooks::dailySheet()
{
    QFETCH(QString, day);
    QFETCH(QStringList, cash);
    QFETCH(QStringList, bank);
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    SqlConnection &db = books.db();
    // Vouchers count whether closed and reviewed or not.
    addLine(db, "2014-01-09", 6, "1", "401", Money(), money("1"), "101", false);
    addLine(db, "2014-01-09", 7, "1", "401", Money(), money("2"), "10101");
    dailysheet::compute(db, books.session().codeLevels(), "2014-03-01", "admin");
    const QList<DailySheetLine> lines = dailysheet::compute(db, books.session().codeLevels(), day, "admin");
    QCOMPARE(lines.size(), 2);
    const QList<QStringList> expected{cash, bank};
    for (int i = 0; i < 2; ++i) {
        const DailySheetLine &l = lines.at(i);
        QCOMPARE(l.carriedIn, money(expected[i][0].toUtf8()));
        QCOMPARE(l.received, money(expected[i][1].toUtf8()));
        QCOMPARE(l.paid, money(expected[i][2].toUtf8()));
        QCOMPARE(l.carriedOut, money(expected[i][3].toUtf8()));
        QCOMPARE(l.note, expected[i][4]);
    }
    QCOMPARE(lines.at(0).accountLabel, QStringLiteral("101-现金"));
    // Only the last day's lines of this operator are kept.
    QCOMPARE(count(db, "select count(*) from zw_rjd where a_name='admin'"), 2);
    QCOMPARE(db.lookupValue("select k_rq from zw_rjd where a_name='admin' order by id limit 1"), day);
    QCOMPARE(count(db, "select k_brjc from zw_rjd where k_hjkm='101-现金'"), lines.at(0).carriedOut.units());
}

// Over a closed month the sheet's balances are the journal's: 昨日结存 the balance after the
// previous day, 本日结存 the balance after the day (the journal's day total, or the day before
// when the day has no rows). Transfers with a line on cash or bank, in either direction, count
// once, receipts and payments through their counter account.
void TstBooks::dailySheetFollowsTheJournal()
{
    test::TestBooks books;
    makeSmallChart(books);
    addSmallVouchers(books.db());
    SqlConnection &db = books.db();
    addLine(db, "2014-01-12", 6, "3", "101", money("50"), Money(), "401");
    addLine(db, "2014-01-12", 6, "3", "401", Money(), money("50"), "101");
    addLine(db, "2014-01-15", 7, "3", "101", money("200"), Money(), "102"); // cash drawn from the bank
    addLine(db, "2014-01-15", 7, "3", "102", Money(), money("200"), "101");
    addLine(db, "2014-01-20", 8, "2", "501", money("1500"), Money(), "101"); // cash below nothing
    addLine(db, "2014-01-31", 9, "1", "401", Money(), money("700"), "102");
    closeOk(books, "2014-01-20");

    for (const QString &code : {QStringLiteral("101"), QStringLiteral("102")}) {
        const QList<LedgerRow> journal = ledgers::journal(db, {"2014", "01"}, code);
        // The journal's balance after each day, signed on the account's (debit) side.
        auto after = [&](const QString &day) {
            Money balance;
            for (const LedgerRow &r : journal)
                if (r.date <= day)
                    balance = r.balanceSide == QStringLiteral("贷") ? -r.runningBalance : r.runningBalance;
            return balance;
        };
        for (int d = 1; d <= 31; ++d) {
            const QString day = QStringLiteral("2014-01-%1").arg(d, 2, 10, QLatin1Char('0'));
            const QString previous = QStringLiteral("2014-01-%1").arg(d - 1, 2, 10, QLatin1Char('0'));
            const DailySheetLine l = dailysheet::compute(db, books.session().codeLevels(), day, "admin").at(code == "101" ? 0 : 1);
            QCOMPARE(l.carriedIn, d == 1 ? after("2014-01-01") : after(previous));
            QCOMPARE(l.carriedOut, after(day));
        }
    }
}

void TstBooks::dailySheetRefusesASumBeyondTheRange()
{
    test::TestBooks books;
    makeSmallChart(books);
    SqlConnection &db = books.db();
    const Money largest = Money::fromUnits(Money::kMaxUnits);
    setOpening(db, "101", "0");
    addLine(db, "2014-01-05", 1, "1", "401", Money(), largest, "101");
    addLine(db, "2014-01-06", 2, "1", "401", Money(), largest, "101");
    // Each receipt is an amount; the cash received before the 7th is not, and is never shown.
    QCOMPARE(dailysheet::compute(db, books.session().codeLevels(), "2014-01-05", "admin").at(0).carriedOut, largest);
    QString refusal;
    try {
        dailysheet::compute(db, books.session().codeLevels(), "2014-01-07", "admin");
    } catch (const DbError &e) {
        refusal = e.message();
    }
    QCOMPARE(refusal, Money::outOfRangeMessage());
}

QTEST_GUILESS_MAIN(TstBooks)
#include "tst_books.moc"
