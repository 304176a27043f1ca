// The chart of accounts: code rules, opening-balance roll-up, deletion rules, the import.

#include "TestBooks.h"
#include "db/DbError.h"
#include "masterdata/ChartImport.h"
#include "masterdata/ChartOfAccounts.h"

#include <QSqlQuery>
#include <QTest>

using namespace qv;
using qv::test::failWhen;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// Builds an Account with only code, name and opening balance set; the balance goes through money()
// from a decimal string, and the default "0" gives a zero opening balance. Every other field keeps
// the Account default.
Account account(const QString &code, const QString &name, const char *balance = "0")
{
    Account a;
    a.code = code;
    a.name = name;
    a.balance = money(balance);
    return a;
}

// Reads the stored k_ye of one code in one year and formats it with two decimals. Amounts are
// stored as integer units of one ten-thousandth: a stored 125000 reads back as "12.50". When no
// row matches, the lookup's empty text converts to 0, so the result is "0.00".
QString balanceOf(SqlConnection &db, const QString &code, const QString &year = "2014")
{
    return Money::fromUnits(
               db.lookupValue("select k_ye from zw_kmzh where k_kmdh=? and k_nian=?", {code, year}).toLongLong())
        .toFixed2();
}

// A sheet with every column the import reads; rows give code, name, class, side, balance.
ImportTable sheet(const QList<QVariantList> &rows)
{
    ImportTable t;
    // The header is the import's own column list, so each t.column() lookup below finds an index.
    t.header = chartimport::columns();
    for (const QVariantList &r : rows) {
        // Each row is as wide as the header, and cells that are not set stay invalid, which reads
        // as empty. The input row gives code, name, class, side and balance by position, and
        // r.value() returns an invalid value past the end.
        QVariantList row(t.header.size());
        row[t.column("k_kmdh")] = r.value(0);
        row[t.column("k_km")] = r.value(1);
        row[t.column("k_kmlx")] = r.value(2);
        row[t.column("k_jdfx")] = r.value(3);
        row[t.column("k_ye")] = r.value(4);
        // k_zhzl is filled only when the code is present, so a row of invalid values stays wholly
        // blank and the import skips it as a blank line.
        if (r.value(0).isValid())
            row[t.column("k_zhzl")] = 3.0;
        t.rows << row;
    }
    return t;
}

} // namespace

// Each test function builds its own TestBooks, so no test depends on rows left by another. The
// chart under test always works on the working year, and some tests add a previous-year row to
// show it is ignored.
class TstChart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addChecks_data();
    void addChecks();
    void addStoresDerivedColumns();
    void openingBalancesRollUp();
    void rollUpBeyondTheRangeIsRefused();
    void modifyKeepsOwnCodeAndLocksUsedAccounts();
    void modifyMovesTheWholeBalance_data();
    void modifyMovesTheWholeBalance();
    void deleteRules();
    void importReplacesTheYear();
    void importRowStatuses_data();
    void importRowStatuses();
    void importRefusesBadSheetsBeforeDeleting();
    void importFailureKeepsTheOldChart();
    void importAppliesTheRulesOfAdding();
    void importKeepsAccountsTheBooksUse();
};

// Each row gives a code, a name and the exact message add() must return; an empty message means
// the account is accepted. Valid code lengths follow the 3-2-2-2-2-2 levels: 3, 5, 7, 9, 11 or 13
// digits. So "1010" (4 digits), "10101010" (8) and fourteen digits are all refused.
void TstChart::addChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // All failures of length or character share this one format message.
    const QString format = "科目代码格式错误，正确的格式为：\n\n3-2-2-2-2-2";
    QTest::newRow("empty code") << "" << "x" << "科目代号必须填写！";
    QTest::newRow("empty name") << "102" << "  " << "科目名称必须填写！";
    QTest::newRow("too short") << "10" << "x" << format;
    QTest::newRow("off boundary") << "1010" << "x" << format;
    QTest::newRow("eight digits") << "10101010" << "x" << format;
    QTest::newRow("too long") << "10101010101010" << "x" << format;
    QTest::newRow("letters") << "10a" << "x" << format;
    QTest::newRow("duplicate") << "101" << "x" << "科目已经存在，请重新输入！";
    QTest::newRow("no parent") << "10201" << "x" << "没有上级科目，会计科目必须逐级建立！";
    // The fixture has 103 only in the previous year, so 10301 finds no parent in the working year.
    QTest::newRow("parent only in another year") << "10301" << "x" << "没有上级科目，会计科目必须逐级建立！";
    // The limit counts characters: 33 of them are refused.
    QTest::newRow("name of 33 characters") << "102" << QString(33, QChar(u'名')) << "科目名称不能超过32个字！";
    // 32 emoji pass even though each takes two UTF-16 units (64 in all), so the limit is not
    // QString::size().
    QTest::newRow("name of 32 emoji") << "102" << QString("💰").repeated(32) << "";
    QTest::newRow("name with a line break") << "102" << "银行\n存款" << "科目名称不能含有换行或控制字符！";
    QTest::newRow("33 digits") << QString(33, '1') << "x" << format;
    QTest::newRow("level 1") << "102" << "银行存款" << "";
    QTest::newRow("level 2 under existing parent") << "10101" << "人民币" << "";
}

// Besides the message and the flag, the row count must grow by exactly one on success and stay the
// same on refusal, so a refused add writes nothing.
void TstChart::addChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestBooks books;
    books.makeAccount("101", "现金");
    // Creates 103 only in the previous year, for the "parent only in another year" row.
    books.makeAccount("103", "去年", "1", 3, "1", "2013");
    ChartOfAccounts chart(books.db(), books.session().codeLevels(), "2014");
    // Counted across all years, so a write in any year would show.
    const int before = books.db().lookupValue("select count(*) from zw_kmzh").toInt();
    const Outcome result = chart.add(account(code, name));
    QCOMPARE(result.message, message);
    QCOMPARE(result.ok, message.isEmpty());
    QCOMPARE(books.db().lookupValue("select count(*) from zw_kmzh").toInt(), before + (result.ok ? 1 : 0));
}

// Checks the columns add() derives from code and name: the sanitised name, the parent code, the
// leaf flag, the mnemonic, the full name joined with '-', and three more columns checked as one
// string.
void TstChart::addStoresDerivedColumns()
{
    TestBooks books;
    SqlConnection &db = books.db();
    ChartOfAccounts chart(db, books.session().codeLevels(), "2014");
    QVERIFY(chart.add(account("101", "现金")).ok);
    QVERIFY(chart.add(account("10101", "人民币'%")).ok);
    QVERIFY(chart.add(account("10102", "美元")).ok);
    const auto child = chart.find("10101");
    QVERIFY(child);
    // The ASCII apostrophe and percent sign are stored as their full-width forms.
    QCOMPARE(child->name, QStringLiteral("人民币‘％")); // stored sanitised
    QCOMPARE(child->parentCode, QStringLiteral("101"));
    // "1" marks an account without children; its parent 101 turned "2" when the first child was
    // added.
    QCOMPARE(child->leaf, QStringLiteral("1"));
    QCOMPARE(child->mnemonic, QStringLiteral("RMB"));
    QCOMPARE(child->fullName, QStringLiteral("现金-人民币‘％"));
    QCOMPARE(chart.find("101")->leaf, QStringLiteral("2")); // stays 2 after a second child
    // One concatenated string checks five columns: 101 in k_zzdh, the account's own code in
    // k_mxzdh, and "2" in each of the last three.
    QCOMPARE(db.lookupValue("select k_zzdh||'/'||k_mxzdh||'/'||k_gbf||k_rb||k_yb from zw_kmzh where k_kmdh='10102'"),
             QStringLiteral("101/10102/222"));
    // Three accounts fall under class "1" and none under "2".
    QCOMPARE(chart.listByClass("1").size(), 3);
    QCOMPARE(chart.listByClass("2").size(), 0);
}

// Setting or changing a leaf's opening balance adds the difference to every ancestor in the
// chart's year. Rows of another year and unrelated accounts keep their amounts.
void TstChart::openingBalancesRollUp()
{
    TestBooks books;
    SqlConnection &db = books.db();
    ChartOfAccounts chart(db, books.session().codeLevels(), "2014");
    QVERIFY(chart.add(account("101", "现金")).ok);
    QVERIFY(chart.add(account("10101", "人民币")).ok);
    // The previous-year 101 shows that the roll-up stays inside the chart's year: it still reads
    // 0.00 below.
    books.makeAccount("101", "现金", "1", 1, "1", "2013");
    books.makeAccount("102", "银行");
    // The 100 on 1010101 reaches both 10101 and 101.
    QVERIFY(chart.add(account("1010101", "库存", "100")).ok);
    QCOMPARE(balanceOf(db, "1010101"), QStringLiteral("100.00"));
    QCOMPARE(balanceOf(db, "10101"), QStringLiteral("100.00"));
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("100.00"));
    QCOMPARE(balanceOf(db, "101", "2013"), QStringLiteral("0.00"));
    QCOMPARE(balanceOf(db, "102"), QStringLiteral("0.00"));

    const qint64 id = chart.find("1010101")->id;
    Account changed = *chart.find("1010101");
    changed.balance = money("40");
    // Going from 100 to 40 moves each ancestor by -60, so both end at 40.00.
    QVERIFY(chart.modify(id, changed).ok);
    QCOMPARE(balanceOf(db, "10101"), QStringLiteral("40.00"));
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("40.00"));
    // One ten-thousandth is the smallest unit: 101 then stores raw k_ye 1 and k_wbye 30000. The
    // foreign balance rolls up the same way.
    changed.balance = money("0.0001");
    changed.foreignBalance = money("3");
    QVERIFY(chart.modify(id, changed).ok);
    QCOMPARE(db.lookupValue("select k_ye||'/'||k_wbye from zw_kmzh where k_kmdh='101' and k_nian='2014'"),
             QStringLiteral("1/30000"));
    // A default Money clears the balance, and the ancestors fall back to 0.00.
    changed.balance = Money();
    QVERIFY(chart.modify(id, changed).ok);
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("0.00"));

    // A level-1 account's own balance goes nowhere.
    Account top = *chart.find("102");
    // 102 has no parent, so its balance changes only its own row.
    top.balance = money("7");
    QVERIFY(chart.modify(top.id, top).ok);
    QCOMPARE(balanceOf(db, "102"), QStringLiteral("7.00"));

    // The ledgers' brought-forward rows (a closed month wrote them) follow a changed opening
    // balance, the ancestors' rows too.
    db.execSql("insert into zw_mxz (k_nian,k_rq,k_kmdh,k_zy,k_ye,k_jdfx,k_flag) values "
               "('2014','2014-01-01','1010101','上年结转',0,'借','1')");
    // After the leaf's brought-forward row was inserted with 0, the new 12.5 opening balance is
    // expected in the flag-'1' rows of the leaf and of both ancestors (125000 units each). Only
    // the leaf's row was inserted here.
    changed.balance = money("12.5");
    QVERIFY(chart.modify(id, changed).ok);
    for (const char *code : {"1010101", "10101", "101"})
        QCOMPARE(db.lookupValue("select k_ye from zw_mxz where k_flag='1' and k_kmdh=?", {code}),
                 QStringLiteral("125000"));
}

// A roll-up that would carry an ancestor past the largest amount is refused as a whole: the child
// is not written and the parent keeps its amount.
void TstChart::rollUpBeyondTheRangeIsRefused()
{
    TestBooks books;
    SqlConnection &db = books.db();
    ChartOfAccounts chart(db, books.session().codeLevels(), "2014");
    // The test treats this as the largest amount allowed; one child at this value is accepted.
    const char *largest = "90000000000000";
    QVERIFY(chart.add(account("101", "现金")).ok);
    QVERIFY(chart.add(account("10101", "一", largest)).ok);
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("90000000000000.00"));

    // A second child of the same size would carry the parent past the largest amount.
    const Outcome second = chart.add(account("10102", "二", largest));
    QVERIFY(!second.ok);
    // The message starts with the out-of-range text and names parent 101.
    QVERIFY2(second.message.startsWith(QStringLiteral("金额超出范围，上级科目101")), qPrintable(second.message));
    QVERIFY(!chart.find("10102"));
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("90000000000000.00"));

    // Raising an existing child is refused the same way and leaves the child as it was.
    QVERIFY(chart.add(account("10102", "二")).ok);
    Account raised = *chart.find("10102");
    // One cent more would put 101 one cent past the largest amount, so modify() refuses it and
    // both rows keep their amounts.
    raised.balance = money("0.01");
    QVERIFY(!chart.modify(raised.id, raised).ok);
    QCOMPARE(balanceOf(db, "10102"), QStringLiteral("0.00"));
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("90000000000000.00"));
    // A server's amount columns hold 64-bit integers only; the file's could hold a fraction.
    if (!db.isServer())
        QCOMPARE(db.lookupValue("select typeof(k_ye) from zw_kmzh where k_kmdh='101'"), QStringLiteral("integer"));

    // Going down is fine.
    raised.balance = -money(largest);
    // A negative balance of the same size brings 101 back to 0.00, so only growth past the limit
    // is refused.
    QVERIFY(chart.modify(raised.id, raised).ok);
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("0.00"));

    // A parent already stored beyond the range (a floating sum written before) refuses too.
    // A server's amount columns cannot hold one.
    if (db.isServer())
        return;
    // 9.9e18 is above the 64-bit integer maximum of about 9.22e18, so the file database holds it
    // as a floating value. Any add that rolls up into it is refused and leaves no row.
    db.execSql("update zw_kmzh set k_ye=9.9e18 where k_kmdh='101'");
    QVERIFY(!chart.add(account("10103", "三", "1")).ok);
    QVERIFY(!chart.find("10103"));
}

// Covers modify()'s duplicate check against other accounts, and the lock on an account the
// vouchers use.
void TstChart::modifyKeepsOwnCodeAndLocksUsedAccounts()
{
    TestBooks books;
    SqlConnection &db = books.db();
    ChartOfAccounts chart(db, books.session().codeLevels(), "2014");
    QVERIFY(chart.add(account("101", "现金")).ok);
    QVERIFY(chart.add(account("102", "银行")).ok);
    Account cash = *chart.find("101");
    cash.name = "库存'现金";
    // The account's own code does not count as a duplicate when modifying.
    QVERIFY(chart.modify(cash.id, cash).ok); // its own unchanged code passes
    // modify() stores the name with its ASCII apostrophe, while the full name built from it uses
    // the full-width form. add() stored the sanitised form in the name itself.
    QCOMPARE(chart.find("101")->name, QStringLiteral("库存'现金")); // stored as typed
    QCOMPARE(chart.find("101")->fullName, QStringLiteral("库存‘现金"));
    cash.code = "102";
    // Taking another account's code is refused with the duplicate message.
    QCOMPARE(chart.modify(cash.id, cash).message, QStringLiteral("科目已经存在，请重新输入！"));

    // Used only as the counter account of a voucher line: still locked.
    books.storeVoucherLine("2014-03-02", 1, 1, "1", "999", money("1"), {});
    // The line was stored on 999, and then every voucher row gets 101 as k_dfkm, so 101 appears
    // only as the counter account.
    db.execSql("update zw_pz set k_dfkm='101'");
    QVERIFY(chart.isUsed("101"));
    cash = *chart.find("101");
    cash.side = "2";
    // Changing the side of a used account is refused.
    QVERIFY(!chart.modify(cash.id, cash).ok);
    cash.side = "1";
    cash.name = "现金";
    // With its side back as it was, the used account may still be renamed.
    QVERIFY(chart.modify(cash.id, cash).ok);
}

// Fixture: 101 holds 10101 with 100 and foreign 10, 102 holds 10201, and 103 stands alone with 50.
// Each row moves `from` to `to` with a new balance and lists balance/foreign for 101, 102 and
// 10201, and for the moved account under its final code.
void TstChart::modifyMovesTheWholeBalance_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("balances"); // 101, 102, 10201 and the account under its stored code
    // 101 carries the 100/10 rolled up from 10101.
    const QString unchanged = "101 100.00/10.00, 102 0.00/0.00, 10201 0.00/0.00";
    // 101 loses the whole 100/10 and 102 gains it. 10201 is a sibling of 10202, so it stays 0.
    QTest::newRow("to another parent") << "10101" << "10202" << "100" << ""
                                       << "101 0.00/0.00, 102 100.00/10.00, 10201 0.00/0.00, 10202 100.00/10.00";
    // The old parent loses the full old 100 and the new one gains the new 30, not a difference of
    // -70. The foreign 10 moves unchanged.
    QTest::newRow("to another parent with a new balance")
        << "10101" << "10202" << "30" << "" << "101 0.00/0.00, 102 30.00/10.00, 10201 0.00/0.00, 10202 30.00/10.00";
    // Both new ancestors, 10201 and 102, gain the balance.
    QTest::newRow("two levels down elsewhere")
        << "10101" << "1020101" << "100" << "" << "101 0.00/0.00, 102 100.00/10.00, 10201 100.00/10.00, 1020101 100.00/10.00";
    // A level-1 code has no ancestors, so only 101 changes, losing 100/10.
    QTest::newRow("to level 1") << "10101" << "104" << "100" << ""
                                << "101 0.00/0.00, 102 0.00/0.00, 10201 0.00/0.00, 104 100.00/10.00";
    // Loss and gain on the same parent cancel, so 101 stays 100/10.
    QTest::newRow("under the same parent") << "10101" << "10105" << "100" << ""
                                           << unchanged + ", 10105 100.00/10.00";
    // 103 had no foreign balance, so 102 gains 50/0 and 101 is untouched.
    QTest::newRow("level 1 moved down") << "103" << "10202" << "50" << ""
                                        << "101 100.00/10.00, 102 50.00/0.00, 10201 0.00/0.00, 10202 50.00/0.00";
    // 102 has 10201 beneath it, so its code cannot change and every balance stays put.
    QTest::newRow("account with sub-accounts")
        << "102" << "105" << "0" << "该科目有下级科目，不能修改科目代号！" << unchanged + ", 102 0.00/0.00";
    // The new code would sit under 10101, the code the account is leaving, and that counts as
    // having no parent.
    QTest::newRow("under its own old code")
        << "10101" << "1010101" << "100" << "没有上级科目，会计科目必须逐级建立！" << unchanged + ", 10101 100.00/10.00";
}

// Changing an account's code moves it in the tree: its old ancestors lose its whole opening
// balance and its new ones gain it, not just the change of the amount.
void TstChart::modifyMovesTheWholeBalance()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, balance);
    QFETCH(QString, message);
    QFETCH(QString, balances);
    TestBooks books;
    SqlConnection &db = books.db();
    ChartOfAccounts chart(db, books.session().codeLevels(), "2014");
    // The foreign balance is set so that each move carries both amount columns.
    Account child = account("10101", "人民币", "100");
    child.foreignBalance = money("10");
    // Parents are listed before their children because add() refuses a code whose parent does not
    // exist yet.
    for (const Account &a : {account("101", "现金"), child, account("102", "银行"), account("10201", "工行"),
                             account("103", "其他", "50")})
        QVERIFY(chart.add(a).ok);
    Account moved = *chart.find(from);
    moved.code = to;
    moved.balance = money(balance.toLatin1().constData());
    const Outcome result = chart.modify(moved.id, moved);
    QCOMPARE(result.message, message);
    QCOMPARE(result.ok, message.isEmpty());
    QStringList got;
    // The last code is `to` on success and `from` on refusal, so the moved row is read under
    // whatever code it was left with.
    for (const QString &code : {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("10201"),
                                result.ok ? to : from}) {
        QSqlQuery q = db.openSelect("select k_ye,k_wbye from zw_kmzh where k_kmdh=? and k_nian='2014'", {code});
        // Every code checked must have a working-year row.
        QVERIFY(q.next());
        got << code + " " + Money::fromUnits(q.value(0).toLongLong()).toFixed2() + "/" +
                   Money::fromUnits(q.value(1).toLongLong()).toFixed2();
    }
    QCOMPARE(got.join(", "), balances);
    // The stored parent code must equal what a default-constructed CodeLevels computes for the new
    // code.
    if (result.ok)
        QCOMPARE(chart.find(to)->parentCode, CodeLevels().parentOf(to));
}

// Deleting is refused while the account has children in its year, or is used on a voucher line of
// its year. Deleting does not undo what was rolled up into the parent.
void TstChart::deleteRules()
{
    TestBooks books;
    SqlConnection &db = books.db();
    ChartOfAccounts chart(db, books.session().codeLevels(), "2014");
    QVERIFY(chart.add(account("101", "现金")).ok);
    QVERIFY(chart.add(account("10101", "人民币", "5")).ok);
    // A 4-digit code fails the format rule, so no stray row is added.
    QVERIFY(chart.add(account("1011", "x")).ok == false);
    // A previous-year grandchild: below, it neither blocks the deletes nor is removed by them.
    books.makeAccount("1010101", "去年的下级", "1", 3, "1", "2013");
    // The working-year child 10101 blocks deleting 101.
    QCOMPARE(chart.remove("101").message, QStringLiteral("该科目有下级科目，不能删除！"));
    books.storeVoucherLine("2013-12-31", 1, 1, "1", "999", money("1"), {});
    // This voucher line is dated in the previous year, so 10101 as its counter account does not
    // make 10101 used.
    db.execSql("update zw_pz set k_dfkm='10101'"); // a line of another year does not count
    QVERIFY(chart.canDelete("10101").ok);
    books.storeVoucherLine("2014-01-05", 1, 1, "1", "10101", money("1"), {});
    // A working-year line on 10101 makes it used, and it can no longer be deleted.
    QCOMPARE(chart.remove("10101").message, QStringLiteral("该科目已发生过业务，不能删除！"));
    db.execSql("delete from zw_pz");
    QVERIFY(chart.remove("10101").ok);
    // The parent keeps its flag and its rolled-up balance.
    QCOMPARE(chart.find("101")->leaf, QStringLiteral("2"));
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("5.00"));
    QVERIFY(chart.remove("101").ok);
    // The previous-year row survives deleting 101 in the working year.
    QCOMPARE(db.lookupValue("select count(*) from zw_kmzh where k_nian='2013'"), QStringLiteral("1"));
}

// The import deletes the working year's chart and inserts the sheet's rows. Other years are not
// touched, duplicates are logged and skipped, and balances are not rolled up.
void TstChart::importReplacesTheYear()
{
    TestBooks books;
    SqlConnection &db = books.db();
    const CodeLevels levels = books.session().codeLevels();
    // 999 is replaced by the import, and the previous-year 998 is still counted at the end.
    books.makeAccount("999", "旧科目");
    books.makeAccount("998", "别的年度", "1", 3, "1", "2013");
    QList<chartimport::LogRow> progress;
    const auto result = chartimport::importChart(
        db, levels, "2014",
        sheet({{101.0, "库存现金", 1.0, 1.0, 12.5},
               {"10101", "人民币", "1", "1", "1,234.50"},
               {"1010101", "零钱", 1.0, 1.0, QVariant()},
               {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}, // blank line skipped
               {"101", "重复", 1.0, 1.0, 0.0}}),
        "admin", [&](const chartimport::LogRow &r) { progress << r; });
    QVERIFY(result.outcome.ok);
    // A blank row is not counted, so five rows give four entries: three imported and the repeated
    // 101 refused.
    QCOMPARE(result.outcome.message, QStringLiteral("共计：4条信息，成功：3条，失败：1条。"));
    QCOMPARE(progress.size(), 4);
    QCOMPARE(progress.last().status, QStringLiteral("该科目已存在"));
    // The code 101.0 is rendered as "101" in the log's "code-name" data.
    QCOMPARE(progress.first().data, QStringLiteral("101-库存现金"));
    QCOMPARE(db.lookupValue("select count(*) from zw_kmzh where k_nian='2014'"), QStringLiteral("3"));
    QCOMPARE(db.lookupValue("select count(*) from zw_kmzh where k_nian='2013'"), QStringLiteral("1"));
    // Imported rows get their full name and parent code from rows imported earlier in the same
    // sheet.
    QCOMPARE(db.lookupValue("select k_kmqc||'|'||k_pkmdh from zw_kmzh where k_kmdh='1010101'"),
             QStringLiteral("库存现金-人民币-零钱|10101"));
    QCOMPARE(balanceOf(db, "10101"), QStringLiteral("1234.50"));
    // 101 keeps its own 12.50 and does not gain 10101's 1234.50.
    QCOMPARE(balanceOf(db, "101"), QStringLiteral("12.50")); // no roll-up on import
    // zw_importdata's id_image values, joined in row order, are compared as a single string.
    QCOMPARE(db.lookupValue("select group_concat(id_image,'') from zw_importdata"), QStringLiteral("2223"));
}

// The checks have a precedence. An out-of-range side other than zero outranks an out-of-range
// class, which outranks a duplicate. A class of 0 is reported only when the row is not a
// duplicate, and a side of 0 only when the class is valid.
void TstChart::importRowStatuses_data()
{
    QTest::addColumn<QVariant>("accountClass");
    QTest::addColumn<QVariant>("side");
    QTest::addColumn<QVariant>("balance");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("status");
    const QString ok = "科目信息顺利导入";
    const QString badClass = "科目类型不存在(应是1-5中的一个)";
    const QString badSide = "余额方向不正确(应是1或2)";
    QTest::newRow("accepted") << QVariant(5.0) << QVariant(2.0) << QVariant("10") << false << ok;
    QTest::newRow("duplicate") << QVariant(1.0) << QVariant(1.0) << QVariant() << true << "该科目已存在";
    QTest::newRow("class 7 beats duplicate") << QVariant(7.0) << QVariant(1.0) << QVariant() << true << badClass;
    QTest::newRow("class 0 keeps duplicate") << QVariant(0.0) << QVariant(1.0) << QVariant() << true
                                             << "该科目已存在";
    QTest::newRow("class 0") << QVariant(0.0) << QVariant(1.0) << QVariant() << false << badClass;
    QTest::newRow("side 3 beats class 7") << QVariant(7.0) << QVariant(3.0) << QVariant() << false << badSide;
    QTest::newRow("side 0 keeps class") << QVariant(9.0) << QVariant(0.0) << QVariant() << false << badClass;
    QTest::newRow("side 0") << QVariant(1.0) << QVariant(0.0) << QVariant() << false << badSide;
    QTest::newRow("class text") << QVariant("abc") << QVariant(1.0) << QVariant() << false << badClass;
    // Misplaced separators are refused, though "1,234.50" is accepted.
    QTest::newRow("amount 1,0,0") << QVariant(1.0) << QVariant(1.0) << QVariant("1,0,0") << false
                                  << "金额格式不正确(k_ye)";
    QTest::newRow("amount abc") << QVariant(1.0) << QVariant(1.0) << QVariant("abc") << false
                                << "金额格式不正确(k_ye)";
    // Fifteen digits once wrapped to a negative amount and were stored.
    QTest::newRow("amount beyond the range") << QVariant(1.0) << QVariant(1.0) << QVariant("999999999999999")
                                             << false << "金额格式不正确(k_ye)";
    // A numeric cell beyond the range is refused like the text form.
    QTest::newRow("number beyond the range") << QVariant(1.0) << QVariant(1.0) << QVariant(1e15) << false
                                             << "金额格式不正确(k_ye)";
}

// For duplicate rows, a first "201" is imported ahead of the row under test. The import as a whole
// succeeds whatever the row's status, and the row counts as imported only with the success status.
void TstChart::importRowStatuses()
{
    QFETCH(QVariant, accountClass);
    QFETCH(QVariant, side);
    QFETCH(QVariant, balance);
    QFETCH(bool, duplicate);
    QFETCH(QString, status);
    TestBooks books;
    QList<QVariantList> rows;
    if (duplicate)
        rows << QVariantList{"201", "先到", 2.0, 2.0, QVariant()};
    rows << QVariantList{"201", "测试", accountClass, side, balance};
    const auto result = chartimport::importChart(books.db(), books.session().codeLevels(), "2014", sheet(rows), "admin");
    QVERIFY(result.outcome.ok);
    QCOMPARE(result.log.last().status, status);
    QCOMPARE(result.log.last().imported, status == QStringLiteral("科目信息顺利导入"));
}

// A sheet without a column the import reads is refused before anything is deleted. An empty sheet
// with every column is accepted and clears the year.
void TstChart::importRefusesBadSheetsBeforeDeleting()
{
    TestBooks books;
    SqlConnection &db = books.db();
    books.makeAccount("101", "现金");
    ImportTable noCode = sheet({{"102", "银行", 1.0, 1.0, 0.0}});
    const int codeColumn = noCode.column("k_kmdh");
    // The column is removed from the header and from each row at the same index, so the rows stay
    // aligned with the header.
    noCode.header.removeAt(codeColumn);
    for (QVariantList &row : noCode.rows)
        row.removeAt(codeColumn);
    const auto result = chartimport::importChart(db, books.session().codeLevels(), "2014", noCode, "admin");
    QVERIFY(!result.outcome.ok);
    // The refusal names the missing column.
    QVERIFY2(result.outcome.message.contains("k_kmdh"), qPrintable(result.outcome.message));
    QCOMPARE(db.lookupValue("select group_concat(k_kmdh) from zw_kmzh"), QStringLiteral("101"));

    // An empty sheet empties the year, as asked.
    QVERIFY(chartimport::importChart(db, books.session().codeLevels(), "2014", sheet({}), "admin").outcome.ok);
    QCOMPARE(db.lookupValue("select count(*) from zw_kmzh"), QStringLiteral("0"));
}

// A database error halfway through the inserts leaves the old chart exactly as it was, so deleting
// and inserting form one unit.
void TstChart::importFailureKeepsTheOldChart()
{
    TestBooks books;
    SqlConnection &db = books.db();
    books.makeAccount("101", "现金");
    // failWhen is given a condition on the code 102 and a message, so the second row's insert
    // fails after 103 was written.
    failWhen(db, "fail_on_second", "before insert on zw_kmzh", "new.k_kmdh='102'", "disk full");
    QVERIFY_THROWS_EXCEPTION(DbError, chartimport::importChart(db, books.session().codeLevels(), "2014",
                                                               sheet({{"103", "甲", 1.0, 1.0, 0.0},
                                                                      {"102", "乙", 1.0, 1.0, 0.0}}),
                                                               "admin"));
    // Neither the deletion of 101 nor the insert of 103 remains.
    QCOMPARE(db.lookupValue("select group_concat(k_kmdh) from zw_kmzh"), QStringLiteral("101"));
}

// Rows go through the same checks as add(). A parent counts if it is anywhere among the accepted
// rows, even below its child, and a row whose ancestor was refused finds no parent.
void TstChart::importAppliesTheRulesOfAdding()
{
    TestBooks books;
    // The import's format message has no blank line before the pattern, unlike the one add()
    // returns.
    const QString format = QStringLiteral("科目代码格式错误，正确的格式为：3-2-2-2-2-2");
    const auto result = chartimport::importChart(
        books.db(), books.session().codeLevels(), "2014",
        sheet({{"2010101", "孙科目在父科目之前", 2.0, 2.0, 0.0},
               {"201", "应付款", 2.0, 2.0, 0.0},
               {"20101", "子科目", 2.0, 2.0, 0.0},
               {QString(40, '1'), "四十位代号", 1.0, 1.0, 0.0},
               {"1010", "不在级次上", 1.0, 1.0, 0.0},
               {"202", QString(5000, QChar(u'名')), 2.0, 2.0, 0.0},
               {"203", "两行\n名称", 2.0, 2.0, 0.0},
               {"204", QVariant(), 2.0, 2.0, 0.0},
               {"20201", "父科目被拒", 2.0, 2.0, 0.0},
               {"2020101", "祖父科目被拒", 2.0, 2.0, 0.0},
               {"20501", "没有父科目", 2.0, 2.0, 0.0}}),
        "admin");
    // The import succeeds as a whole while individual rows are refused.
    QVERIFY(result.outcome.ok);
    QStringList statuses;
    for (const chartimport::LogRow &row : result.log)
        statuses << row.status;
    const QString ok = QStringLiteral("科目信息顺利导入");
    const QString noParent = QStringLiteral("没有上级科目，会计科目必须逐级建立");
    // The three 2 rows come first, then the two format failures, the over-long name, the line
    // break, the missing name, and the three codes without a parent.
    QCOMPARE(statuses, (QStringList{ok, ok, ok, format, format, "科目名称不能超过32个字！",
                                    "科目名称不能含有换行或控制字符！", "科目名称必须填写", noParent, noParent,
                                    noParent}));
    // Only the three accounts that passed remain in the chart.
    QCOMPARE(books.db().lookupValue("select group_concat(k_kmdh) from (select k_kmdh from zw_kmzh order by k_kmdh)"),
             QStringLiteral("201,20101,2010101"));
}

// Before deleting, the import lists working-year codes that carry an opening balance, appear on
// voucher lines (as account or counter account) or appear in a ledger total. Any that the sheet
// lacks make it refuse the whole import.
void TstChart::importKeepsAccountsTheBooksUse()
{
    TestBooks books;
    SqlConnection &db = books.db();
    books.makeAccount("101", "现金");
    // 500000 units give 101 an opening balance of 50.00.
    db.execSql("update zw_kmzh set k_ye=500000 where k_kmdh='101'");
    for (const char *code : {"102", "403", "40301", "40302", "501", "502", "503"})
        books.makeAccount(code, "科目");
    // Lines on 40301 and 40302 with 501 as counter account, 502 in a month total of the
    // ledger; 503 has only a zero balance brought forward, and a voucher of 2013 uses 102.
    books.storeVoucherLine("2014-02-10", 1, 1, "3", "40301", money("1"), {});
    books.storeVoucherLine("2014-02-10", 1, 1, "3", "40302", {}, money("1"));
    // This runs before the previous-year line is stored, so only the two working-year lines get
    // 501 as their counter account.
    db.execSql("update zw_pz set k_dfkm='501'");
    books.storeVoucherLine("2013-12-10", 1, 1, "3", "102", money("1"), {});
    db.execSql("insert into zw_mxz (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_wbye,k_jdfx,k_flag) values "
               "('2014','2014-01-31','502','本月合计',10000,0,10000,0,'借','3'),"
               "('2014','2014-01-01','503','上年结转',0,0,0,0,'借','1')");
    // Snapshot of the codes, to show that the refusal changed nothing.
    const QString before = db.lookupValue("select group_concat(k_kmdh) from zw_kmzh");

    const auto refused = chartimport::importChart(db, books.session().codeLevels(), "2014",
                                                  sheet({{"102", "银行", 1.0, 1.0, 0.0}, {"403", "收入", 5.0, 2.0, 0.0},
                                                         {"40301", "会费", 5.0, 2.0, 0.0}}),
                                                  "admin");
    QVERIFY(!refused.outcome.ok);
    // The message lists missing codes in code order, each with the kind of use. 40301 is in the
    // sheet; 102 is used only in the previous year and 503 only by a zero brought-forward row, so
    // neither is listed.
    QCOMPARE(refused.outcome.message,
             QStringLiteral("导入的科目中没有2014年已经使用的科目：101（年初余额）、40302（凭证）、501（凭证）、"
                            "502（帐簿）。\n请在导入文件中保留这些科目。原有科目没有改动。"));
    QCOMPARE(db.lookupValue("select group_concat(k_kmdh) from zw_kmzh"), before);

    // Keeping every used code is enough: 102 and 503 can still be dropped.
    const auto taken = chartimport::importChart(
        db, books.session().codeLevels(), "2014",
        sheet({{"101", "现金", 1.0, 1.0, 50.0}, {"403", "收入", 5.0, 2.0, 0.0}, {"40301", "会费", 5.0, 2.0, 0.0},
               {"40302", "拨款", 5.0, 2.0, 0.0}, {"501", "支出", 5.0, 1.0, 0.0}, {"502", "支出", 5.0, 1.0, 0.0}}),
        "admin");
    QVERIFY2(taken.outcome.ok, qPrintable(taken.outcome.message));
}

// Generates a main() that runs every slot without a GUI application.
QTEST_GUILESS_MAIN(TstChart)
#include "tst_chart.moc"
