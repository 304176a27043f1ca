// The account summary on a small closed book, the department ledger over voucher splits and the
// cheque register's checks, search and bank account.

#include "TestBooks.h"

#include "books/AccountSummary.h"
#include "books/ChequeRegister.h"
#include "books/Closing.h"
#include "books/DepartmentLedger.h"
#include "db/SqlConnection.h"

#include <QTest>

using namespace qv;
using qv::test::money;

namespace {

// Writes one voucher row straight into zw_pz. The date must be yyyy-MM-dd, because its first four,
// middle two and last two characters fill k_nian, k_yue and k_ri. The serial fills both k_lsh and
// k_kjh. Each call stores a single side, so a balanced voucher takes one call per side, each
// naming the other code in k_dfkm.
void addLine(SqlConnection &db, const QString &date, int serial, const QString &kind, const QString &code,
             Money debit, Money credit, const QString &counter)
{
    db.execSql(QStringLiteral("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,"
                              "k_jf,k_df,k_wbjf,k_wbdf,k_hl,k_dfkm,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq) values "
                              "(?,?,?,?,?,?,1,?,'摘要','0',?,?,0,0,0,?,'admin','1','2','2','2',?)"),
               {date.left(4), date.mid(5, 2), date.mid(8, 2), kind, serial, serial, code, debit.units(),
                credit.units(), counter, date});
}

// Overwrites k_ye of an account that makeAccount already created; a code with no account row
// updates nothing.
void setOpening(SqlConnection &db, const QString &code, const char *amount)
{
    db.execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_kmdh=?"), {money(amount).units(), code});
}

// Linear search that returns a pointer into the caller's list, so the list must outlive the
// pointer. Gives nullptr when the code is absent, which callers dereference only for codes they
// expect to find.
const AccountSummaryRow *rowOf(const QList<AccountSummaryRow> &rows, const QString &code)
{
    for (const AccountSummaryRow &r : rows)
        if (r.code == code)
            return &r;
    return nullptr;
}

// Wraps the parsed amount in std::optional so it compares directly with the summary row fields,
// which can be empty.
std::optional<Money> m(const char *text) { return money(text); }

// Takes the highest k_id, so it names the line just stored only when called right after that
// insert and before any other line is written.
qint64 lastLineId(SqlConnection &db) { return db.lookupValue(QStringLiteral("select max(k_id) from zw_pz")).toLongLong(); }

// In the ledger cases below, side 1 counts as debit and side 2 as credit; any other side adds a
// row with no amount.
void addSplit(SqlConnection &db, qint64 line, const QString &dept, const char *amount, int side)
{
    db.execSql(QStringLiteral("insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) values (?,?,?,?,'admin')"),
               {dept, money(amount).units(), line, side});
}

// Every cheque built here is taken on 2014-03-10 and settled on 2014-03-20, with the last two text
// fields empty; tests then change single fields to reach one rule at a time.
ChequeInput cheque(const QString &taker, const QString &number, const char *amount)
{
    return ChequeInput{QStringLiteral("2014-03-10"), QStringLiteral("2014-03-20"), taker, number, money(amount),
                       QString(), QString()};
}

} // namespace

// Registers ChequeInput as a Qt meta type, which QTest::addColumn and QFETCH need for a custom
// column type.
Q_DECLARE_METATYPE(qv::ChequeInput)

class TstSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryOfClosedMonth();
    void summaryOfOtherLevelLength();
    void departmentLedger();
    void chequeRefusals_data();
    void chequeRefusals();
    void chequeSearch_data();
    void chequeSearch();
    void chequeBankAccount();
};

// Cash 101 (debit side, 1000), payables 201 (credit side, 300) with 20101, income 401 (credit
// side), expenses 501, an idle account 601 (0, never posted); January is closed, February not.
void TstSummary::summaryOfClosedMonth()
{
    // The January work date feeds the BooksPeriod handed to closeMonth below.
    test::TestBooks books(QStringLiteral("2014-01-31"));
    books.makeAccount("101", "现金", "1", 1, "1");
    books.makeAccount("201", "应付款", "2", 3, "2");
    books.makeAccount("20101", "甲", "2", 3, "2");
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3, "1");
    books.makeAccount("601", "闲置", "5", 3, "1");
    setOpening(books.db(), "101", "1000");
    setOpening(books.db(), "201", "300");
    setOpening(books.db(), "20101", "300");
    // Cash never has a line of its own and appears only as the counter account, yet the summary
    // below credits it with 100 debit and 30 credit.
    addLine(books.db(), "2014-01-05", 1, "1", "401", Money(), money("100"), "101");
    addLine(books.db(), "2014-01-06", 2, "2", "501", money("30"), Money(), "101");
    addLine(books.db(), "2014-01-09", 3, "3", "20101", money("50"), Money(), "501");
    addLine(books.db(), "2014-01-09", 3, "3", "501", Money(), money("50"), "20101");
    const SessionState &s = books.session();
    const Outcome closed =
        closing::closeMonth(books.db(), BooksPeriod{s.workDate, s.workYear, s.codeLevels(), s.operatorName});
    QVERIFY2(closed.ok, qPrintable(closed.message));

    // Queried only after a successful close; the final true keeps accounts that carry no amount at
    // all.
    const QList<AccountSummaryRow> rows = accountsummary::query(books.db(), s.codeLevels(), "2014", "01", true);
    QStringList codes;
    for (const AccountSummaryRow &r : rows)
        codes << r.code;
    QCOMPARE(codes, QStringList({"101", "201", "401", "501", "601"})); // level 1 only, by code

    const AccountSummaryRow *cash = rowOf(rows, "101");
    QCOMPARE(cash->opening, m("1000"));
    QCOMPARE(cash->monthDebit, m("100"));
    QCOMPARE(cash->monthCredit, m("30"));
    QCOMPARE(cash->monthNet, m("70"));
    // 1000 opening + 100 debit − 30 credit = 1070.
    QCOMPARE(cash->yearBalance, m("1070"));
    // A credit-side account keeps its net and balance on its own side.
    const AccountSummaryRow *payables = rowOf(rows, "201");
    // The 50 debit sits on sub-account 20101 but shows on 201: net 0 − 50 = −50, balance 300 − 50
    // = 250.
    QCOMPARE(payables->monthDebit, m("50"));
    QCOMPARE(payables->monthNet, m("-50"));
    QCOMPARE(payables->yearBalance, m("250"));
    const AccountSummaryRow *income = rowOf(rows, "401");
    QCOMPARE(income->monthCredit, m("100"));
    // Opening 0 plus 100 credit gives a balance of 100 on the credit side.
    QCOMPARE(income->yearBalance, m("100"));

    const std::optional<AccountSummaryTotals> t = accountsummary::totals(rows);
    QVERIFY(t);
    // Only level-1 rows are summed: 1000 for 101 plus 300 for 201, so the 300 of 20101 is not
    // counted a second time.
    QCOMPARE(t->opening, money("1300"));
    // Debits are 100 cash + 50 payables + 30 expenses = 180, and credits are 30 cash + 100 income
    // + 50 expenses = 180. The equal totals show each voucher side is counted once.
    QCOMPARE(t->monthDebit, money("180"));
    QCOMPARE(t->monthCredit, money("180"));
    QCOMPARE(t->yearDebit, t->monthDebit); // the first month of the year
    QCOMPARE(t->yearCredit, t->monthCredit);

    // Without the tick the idle account goes; every account with an amount stays.
    const QList<AccountSummaryRow> nonZero = accountsummary::query(books.db(), s.codeLevels(), "2014", "01", false);
    // Of the five level-1 rows, only 601 has neither an opening nor a movement, so four remain.
    QCOMPARE(nonZero.size(), 4);
    QVERIFY(!rowOf(nonZero, "601"));

    // A month not yet closed: openings and empty movements.
    const QList<AccountSummaryRow> feb = accountsummary::query(books.db(), s.codeLevels(), "2014", "02", true);
    // Still five rows because the tick is set. The cash opening is expected to stay at the stored
    // 1000, not January's closing 1070.
    QCOMPARE(feb.size(), 5);
    QCOMPARE(rowOf(feb, "101")->opening, m("1000"));
    for (const AccountSummaryRow &r : feb)
        QVERIFY(!r.monthDebit && !r.monthCredit && !r.monthNet && !r.yearDebit && !r.yearCredit && !r.yearBalance);
    const RowTable table = accountsummary::table(feb);
    // An empty movement becomes a null cell instead of 0.00, while the opening column stays typed
    // as money.
    QVERIFY(table.value(0, "bqjf").isNull());
    QVERIFY(table.columns().at(table.columnIndex("qcye")).isMoney());
}

void TstSummary::summaryOfOtherLevelLength()
{
    test::TestBooks books;
    books.makeAccount("1001", "现金", "1", 1, "1");
    books.makeAccount("100101", "零用金", "1", 1, "1");
    books.makeAccount("4001", "会费收入", "5", 3, "2");
    books.makeAccount("401", "三位代号", "5", 3, "2"); // not a level-1 code of this set
    // With a four-character first level, 1001 and 4001 are level-1 codes. 100101 is level 2, and
    // 401 falls on no boundary, so neither is listed even with the tick set.
    const CodeLevels fourTwo({4, 2, 2, 2, 2, 2});
    QStringList codes;
    for (const AccountSummaryRow &r : accountsummary::query(books.db(), fourTwo, "2014", "03", true))
        codes << r.code;
    QCOMPARE(codes, QStringList({"1001", "4001"}));
}

// Departments 01 with 0101 and 0102, 02; 03 has split rows but was deleted since.
void TstSummary::departmentLedger()
{
    test::TestBooks books;
    SqlConnection &db = books.db();
    books.makeAccount("501", "业务支出", "5", 3, "1");
    // Department 03 is never inserted, so its splits point to a code that is missing here.
    db.execSql(QStringLiteral("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','办公室','','2'),"
                              "('0101','文书','','1'),('0102','后勤','','1'),('02','财务','','1')"));
    // The January line debits 100 to 501, split 60 to 0101 and 40 to 02.
    books.storeVoucherLine("2014-01-10", 1, 1, "2", "501", money("100"), Money());
    const qint64 jan = lastLineId(db);
    addSplit(db, jan, "0101", "60", 1);
    addSplit(db, jan, "02", "40", 1);
    // The March line credits 75, split 25 + 30 + 20. The extra 7 on side 3 is expected as a row
    // but is counted on neither side.
    books.storeVoucherLine("2014-03-05", 2, 2, "3", "501", Money(), money("75"));
    const qint64 mar = lastLineId(db);
    addSplit(db, mar, "0102", "25", 2);
    addSplit(db, mar, "01", "30", 2);
    addSplit(db, mar, "03", "20", 2);
    addSplit(db, mar, "02", "7", 3); // neither side
    // A line without splits gives no ledger row, and the 2013 line's split falls outside the
    // queried year.
    books.storeVoucherLine("2014-03-06", 3, 3, "3", "501", money("9"), Money()); // no split
    books.storeVoucherLine("2013-03-06", 1, 1, "3", "501", money("9"), Money());
    addSplit(db, lastLineId(db), "01", "9", 1); // another year

    struct Case {
        QString month, dept;
        int rows;
        const char *debit, *credit;
    };
    // Each case gives a month, a department prefix, the row count and the debit and credit sums
    // over those rows. For example, "01" matches 0101 (60 debit), 0102 (25 credit) and 01 (30
    // credit): 3 rows, 60/55. "02" matches the 40 debit and the side-3 row: 2 rows, 40/0.
    const Case cases[] = {
        {"", "", 6, "100", "75"},   {"03", "", 4, "0", "75"}, {"01", "", 2, "100", "0"},
        {"", "01", 3, "60", "55"},  {"", "0101", 1, "60", "0"}, {"", "02", 2, "40", "0"},
        {"", "03", 1, "0", "20"},   {"02", "01", 0, "0", "0"},
    };
    for (const Case &c : cases) {
        const QList<DepartmentLedgerRow> rows = departmentledger::query(db, "2014", c.month, c.dept);
        Money debit, credit;
        for (const DepartmentLedgerRow &r : rows) {
            debit += r.debit;
            credit += r.credit;
            // The department filter matches by code prefix, so sub-departments come along with
            // their parent.
            QVERIFY(c.dept.isEmpty() || r.department.startsWith(c.dept));
        }
        const QByteArray tag = (c.month + "/" + c.dept).toUtf8();
        QVERIFY2(rows.size() == c.rows, tag.constData());
        QVERIFY2(debit == money(c.debit) && credit == money(c.credit), tag.constData());
    }

    const QList<DepartmentLedgerRow> all = departmentledger::query(db, "2014", "", "");
    // The March voucher, kind "3" number 2, heads the list as 转-2; the January one, kind "2"
    // number 1, ends it as 付-1.
    QCOMPARE(all.first().date, QStringLiteral("2014-03-05")); // newest line first
    QCOMPARE(all.first().voucherText, QStringLiteral("转-2"));
    QCOMPARE(all.first().accountName, QStringLiteral("业务支出"));
    QCOMPARE(all.last().voucherText, QStringLiteral("付-1"));
    QStringList names;
    for (const DepartmentLedgerRow &r : all)
        names << r.departmentName;
    // A split whose department no longer exists still shows, named by its code plus a deleted
    // marker.
    QVERIFY(names.contains(QStringLiteral("03（已删除）")));
    const RowTable table = departmentledger::table(all);
    QCOMPARE(table.value(0, "k_lsh").toLongLong(), 2); // the voucher behind the row

    // One subtotal per department, in code order; sub-departments stand on their own.
    const std::optional<QList<DepartmentSubtotal>> sums = departmentledger::subtotals(all);
    QVERIFY(sums);
    QStringList got;
    for (const DepartmentSubtotal &s : *sums)
        got << QStringLiteral("%1 %2 %3/%4").arg(s.department).arg(s.rows).arg(s.debit.toFixed2(), s.credit.toFixed2());
    // 02 counts two rows because the side-3 split is a row with zero amounts. 01 shows only its
    // own 30, not the 60 and 25 of its children.
    QCOMPARE(got, (QStringList{"01 1 0.00/30.00", "0101 1 60.00/0.00", "0102 1 0.00/25.00", "02 2 40.00/0.00",
                               "03 1 0.00/20.00"}));
}

void TstSummary::chequeRefusals_data()
{
    // Each row gives an input, whether both add and modify must succeed, and the exact message; an
    // accepted row can still carry a warning.
    QTest::addColumn<ChequeInput>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    const QString long33(33, QLatin1Char('x'));
    ChequeInput longPurpose = cheque("张三", "A1", "10");
    longPurpose.purpose = long33;
    ChequeInput badDate = cheque("张三", "A1", "10");
    badDate.takenDate = QStringLiteral("2014-02-30");
    ChequeInput settledEarly = cheque("张三", "A1", "10");
    settledEarly.settledDate = QStringLiteral("2014-03-01");
    // A taker made only of spaces counts as missing.
    QTest::newRow("no taker") << cheque("  ", "A1", "10") << false << "领用单位及领用人必须填写！";
    // This row also has a zero amount yet expects the number message, so the number is checked
    // before the amount.
    QTest::newRow("no number") << cheque("张三", "", "0") << false << "支票号必须填写！";
    QTest::newRow("zero amount") << cheque("张三", "A1", "0") << false << "预计金额不能为0！";
    // 33 characters are refused while the 32-character row passes, so the limit of 32 itself is
    // allowed.
    QTest::newRow("33 characters") << cheque(long33, "A1", "10") << false << "领用单位及领用人不能超过32个字符！";
    QTest::newRow("long purpose") << longPurpose << false << "用途不能超过32个字符！";
    // February 30 is not a real date and is refused.
    QTest::newRow("bad date") << badDate << false << "领用日期不正确！";
    QTest::newRow("32 characters") << cheque(QString(32, QLatin1Char('x')), "A1", "10") << true << "";
    // Only a zero amount is refused; a negative one is accepted.
    QTest::newRow("negative amount") << cheque("张三", "A1", "-10.5") << true << "";
    // Settling before taking still succeeds but returns a warning.
    QTest::newRow("settled before taken") << settledEarly << true << "报销日期早于领用日期，请核对。";
    ChequeInput unsettled = cheque("张三", "A1", "10");
    // An empty settled date is accepted as a cheque not yet settled.
    unsettled.settledDate.clear();
    QTest::newRow("not yet settled") << unsettled << true << "";
    ChequeInput badSettled = cheque("张三", "A1", "10");
    badSettled.settledDate = QStringLiteral("2014-13-01");
    QTest::newRow("bad settled date") << badSettled << false << "报销日期不正确！";
}

// Adding and modifying refuse alike, and a refusal writes nothing.
void TstSummary::chequeRefusals()
{
    QFETCH(ChequeInput, input);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    test::TestBooks books;
    ChequeRegister reg(books.db(), "2014", books.session().codeLevels());
    qint64 id = 0;
    // The baseline cheque gives modify an id to act on; the same input is then both added and
    // applied to it.
    QVERIFY(reg.add(cheque("李四", "B2", "5"), &id).ok);
    const Outcome added = reg.add(input);
    QCOMPARE(added.ok, ok);
    QCOMPARE(added.message, message);
    const Outcome modified = reg.modify(id, input);
    QCOMPARE(modified.ok, ok);
    QCOMPARE(modified.message, message);
    const QList<Cheque> listed = reg.list("2010-01-01", "2014-12-31");
    // Accepted input adds a second cheque. Refused input leaves one, still with the baseline
    // taker, which shows the refused modify wrote nothing.
    QCOMPARE(listed.size(), ok ? 2 : 1);
    if (!ok)
        QCOMPARE(listed.first().taker, QStringLiteral("李四"));
    QCOMPARE(reg.remove(id).ok, true);
    // Removing a second time, and modifying a removed id, both report that the cheque no longer
    // exists.
    QCOMPARE(reg.remove(id).message, QStringLiteral("该支票信息已不存在！"));
    QCOMPARE(reg.modify(id, cheque("李四", "B2", "5")).message, QStringLiteral("该支票信息已不存在！"));
}

void TstSummary::chequeSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // With empty text all three March cheques come back, in the reverse of the order they were
    // stored.
    QTest::newRow("empty") << "" << QStringList{"Z3", "Z2", "Z1"};
    // The dates and Z2's amount of 20 also contain a 2, yet only Z2 is expected, so neither dates
    // nor amounts are searched.
    QTest::newRow("number part") << "2" << QStringList{"Z2"};
    QTest::newRow("taker") << "工会" << QStringList{"Z1"};
    QTest::newRow("purpose") << "慰问" << QStringList{"Z2"};
    QTest::newRow("note") << "加急" << QStringList{"Z3"};
    // The single quote must match O'Brien literally.
    QTest::newRow("quote") << "O'B" << QStringList{"Z3"};
    // % and _ are taken literally: % finds only the purpose 100%, and _ finds nothing, where a
    // wildcard would match every cheque.
    QTest::newRow("percent") << "%" << QStringList{"Z1"};
    QTest::newRow("underscore is no wildcard") << "_" << QStringList{};
}

void TstSummary::chequeSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    test::TestBooks books;
    ChequeRegister reg(books.db(), "2014", books.session().codeLevels());
    ChequeInput a = cheque("市总工会", "Z1", "10");
    a.purpose = QStringLiteral("100%");
    ChequeInput b = cheque("张三", "Z2", "20");
    b.purpose = QStringLiteral("春节慰问");
    ChequeInput c = cheque("O'Brien", "Z3", "30");
    c.note = QStringLiteral("加急");
    ChequeInput outside = cheque("张三", "Z4", "40");
    // Taken in April, outside the listed March range, so no search text brings it up.
    outside.takenDate = QStringLiteral("2014-04-01");
    for (const ChequeInput &in : {a, b, c, outside})
        QVERIFY(reg.add(in).ok);
    QStringList found;
    for (const Cheque &ch : reg.list("2014-03-01", "2014-03-31", text))
        found << ch.number;
    QCOMPARE(found, numbers);
}

// Saved while the year has no level-1 bank account: listed with an empty account; modifying
// moves it to the bank account the year has by then.
void TstSummary::chequeBankAccount()
{
    test::TestBooks books;
    ChequeRegister reg(books.db(), "2014", books.session().codeLevels());
    qint64 id = 0;
    QVERIFY(reg.add(cheque("张三", "Q1", "10"), &id).ok);
    QList<Cheque> listed = reg.list("2014-03-01", "2014-03-31");
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().account, QString());
    // The bank account is created only after the cheque exists; the amount 12 below confirms the
    // modify was stored.
    books.makeAccount("102", "银行存款", "1", 2, "1");
    QVERIFY(reg.modify(id, cheque("张三", "Q1", "12")).ok);
    listed = reg.list("2014-03-01", "2014-03-31");
    QCOMPARE(listed.first().account, QStringLiteral("102"));
    QCOMPARE(listed.first().accountName, QStringLiteral("银行存款"));
    QCOMPARE(listed.first().amount, money("12"));
}

QTEST_GUILESS_MAIN(TstSummary)
#include "tst_summary.moc"
