// Month-end closing, taking a month back, the new year, the ledger queries and the daily
// settlement sheet, on small books and on generated books.

#include "TestBooks.h"

#include "books/Closing.h"
#include "books/DailySheet.h"
#include "books/Ledgers.h"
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
#include <memory>

using namespace qv;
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
    void dayBalanceContinuesAcrossYearEnd();
    void generatedBooksAddUp();
    void ledgerQueries();
    void dailySheet_data();
    void dailySheet();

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
    // cash row carries the direction of the income account and names it as counter account.
    QTest::newRow("receipt line") << "zw_mxz" << "0" << "401" << "2014-01-05" << "现收-1" << "0" << "100" << "0" << "贷" << "101";
    QTest::newRow("receipt cash row") << "zw_mxz" << "0" << "101" << "2014-01-05" << "现收-1" << "100" << "0" << "0" << "贷" << "401";
    QTest::newRow("payment cash row") << "zw_mxz" << "0" << "101" << "2014-01-05" << "现付-2" << "0" << "30" << "0" << "借" << "501";
    QTest::newRow("bank receipt") << "zw_mxz" << "0" << "102" << "2014-01-07" << "银收-3" << "500" << "0" << "0" << "贷" << "401";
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
    // A line whose account has no chart row this year, and a receipt to a counter account
    // under neither cash nor bank.
    addLine(books.db(), "2014-01-10", 6, "3", "999", money("5"), Money(), "401");
    addLine(books.db(), "2014-01-10", 7, "1", "401", Money(), money("3"), "501");
    closeOk(books, "2014-01-15");
    SqlConnection &db = books.db();
    // 9 lines in the chart plus 4 counter rows of receipts and payments.
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='0'"), 12);
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_kmdh='999'"), 0);
    QCOMPARE(count(db, "select count(*) from zw_mxz where k_flag='0' and k_kmdh='501' and k_pzzh is null "
                       "and k_jf=30000"), 1);
    // Every line of the month is marked posted, the one left out included.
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
    // Another month keeps them, whatever the chart says now.
    setOpening(db, "101", "2000");
    closeOk(books, "2014-03-15");
    QCOMPARE(openingOfCash(), money("1000").units());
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
    db.execSql("create trigger fail_zz before insert on zw_zz when new.k_flag='4' "
               "begin select raise(abort,'forced failure'); end");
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
    db.execSql("drop trigger fail_zz");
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
    // Undoing a month never closed changes nothing and still answers.
    QCOMPARE(closing::undoPosting(db, periodAt(books, "2014-03-15")).message, QStringLiteral("凭证状态恢复完成！"));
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
    db.execSql("insert into zw_pztmp (k_kmdh,k_zz) values ('101','admin')");

    for (int run = 0; run < 2; ++run) {
        QStringList progress;
        const Outcome o = closing::generateNewYear(db, period, [&](const QString &t) { progress << t; });
        QCOMPARE(o.message, QStringLiteral("生成新年度帐套完成！"));
        QCOMPARE(progress, (QStringList{"正在生成新年度帐套....", "正在更新余额....", "生成新年度帐套完成。"}));
    }
    QCOMPARE(count(db, "select count(*) from zw_pztmp"), 0);
    QCOMPARE(count(db, "select count(*) from zw_kmzh where k_nian='2015'"),
             count(db, "select count(*) from zw_kmzh where k_nian='2014'"));
    // Leaves from their year to date, the parent from its sub-accounts, the unposted account
    // from its opening balance: the new year opens where the old one closed.
    const QMap<QString, const char *> expected{{"101", "1080"}, {"102", "5450"}, {"201", "270"}, {"20101", "120"},
                                               {"20102", "150"}, {"301", "999"}, {"401", "610"}, {"501", "50"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {it.key()}).toLongLong(),
                 money(it.value()).units());
    QCOMPARE(db.lookupValue("select k_km from zw_kmzh where k_nian='2015' and k_kmdh='20102'"), QStringLiteral("乙"));
}

void TstBooks::dayBalanceContinuesAcrossYearEnd()
{
    test::TestBooks books("2013-12-15");
    makeSmallChart(books, "2013");
    SqlConnection &db = books.db();
    addLine(db, "2013-12-20", 1, "1", "401", Money(), money("50"), "101");
    closeOk(books, "2013-12-15");
    QVERIFY(closing::generateNewYear(db, periodAt(books, "2013-12-15")).ok);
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
    QCOMPARE(income.at(1).balance, Money());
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

void TstBooks::dailySheet_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("cash");
    QTest::addColumn<QStringList>("bank");
    // Each line: carried in, received, paid, carried out, note.
    QTest::newRow("receipt and payment") << "2014-01-05" << QStringList{"1000", "100", "30", "1070", "现金收付款凭证共2张"}
                                         << QStringList{"5000", "0", "0", "5000", "银行收付款凭证共0张"};
    // The balance carried in is the real balance at the end of the previous day.
    // A transfer to the bank counts twice, as its bank line and as the line naming the bank as
    // counter account; an unreviewed voucher counts too.
    QTest::newRow("later day") << "2014-01-09" << QStringList{"1070", "1", "0", "1071", "现金收付款凭证共1张"}
                               << QStringList{"5500", "0", "100", "5400", "银行收付款凭证共1张"};
    QTest::newRow("next month") << "2014-02-04" << QStringList{"1081", "0", "0", "1081", "现金收付款凭证共0张"}
                                << QStringList{"5400", "0", "0", "5400", "银行收付款凭证共0张"};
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
    // A sub-account of cash is not the cash account.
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

QTEST_GUILESS_MAIN(TstBooks)
#include "tst_books.moc"
