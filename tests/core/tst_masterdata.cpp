// Operators and rights, departments, currencies, settlement methods, common summaries.

#include "TestBooks.h"
#include "masterdata/Currencies.h"
#include "masterdata/Departments.h"
#include "masterdata/Operators.h"
#include "masterdata/SettlementMethods.h"
#include "masterdata/Summaries.h"
#include "session/Logon.h"
#include "session/Rights.h"

#include <QTest>

using namespace qv;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// Builds the query by substituting the table and column names into the text, while the value goes
// in as a bound parameter, and returns the matching row's id as a 64-bit integer.
qint64 idOf(SqlConnection &db, const QString &table, const QString &column, const QString &value)
{
    // Table and column come from the test's own constants.
    return db.lookupValue(QStringLiteral("select id from %1 where %2=?").arg(table, column), {value}).toLongLong();
}

// Reads a department's k_mjf flag by its code. The tests below expect "2" while the department has
// sub-departments and "1" once it has none.
QString flagOf(SqlConnection &db, const QString &code)
{
    return db.lookupValue(QStringLiteral("select k_mjf from zw_dept where k_dh=?"), {code});
}

// Empty password and confirmation strings stand for "leave the password alone" when passed to
// modify. The trailing {} leaves the rights empty.
OperatorInput operatorInput(const QString &name, const QString &password = QString(),
                            const QString &confirmation = QString(), const QString &dept = QString())
{
    return {name, password, confirmation, dept, {}};
}

// Only the code and name are set; the default name lets tree tests add several departments without
// caring about names.
Department department(const QString &code, const QString &name = QStringLiteral("部门"))
{
    Department d;
    d.code = code;
    d.name = name;
    return d;
}

// Rates arrive as text and go through money(), so the test rows can spell exact four-place values
// such as "6.1234".
Currency currency(const QString &symbol, const char *rate, const char *adjust)
{
    Currency c;
    c.symbol = symbol;
    c.bookRate = money(rate);
    c.adjustRate = money(adjust);
    return c;
}

} // namespace

// Every test builds its own TestBooks, so no state carries over between tests or between rows of a
// data-driven test. QTest runs each *_data slot to feed the slot of the same name without the
// suffix.
class TstMasterData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operatorChecks_data();
    void operatorChecks();
    void rightsStringsRoundTrip();
    void operatorPasswordsAreHashesAndKeptWhenEmpty();
    void operatorRenameAndBuiltInAdmin();
    void departmentChecks_data();
    void departmentChecks();
    void departmentLeafFlagsFollowSubDepartments();
    void departmentModifyKeepsTheTree();
    void textsAreStoredSanitised();
    void currencyChecks_data();
    void currencyChecks();
    void currencyDeleteRefusedOnceAVoucherCarriesARate();
    void methodChecks_data();
    void methodChecks();
    void methodDeleteRefusedWhileAVoucherLineUsesIt();
    void summaryChecks_data();
    void summaryChecks();
};

// An empty message means the add must succeed. " abc" against "abc " is accepted, so both password
// boxes are trimmed before they are compared. " admin " clashes with the seeded admin after
// trimming. Sixteen emoji make a QString of length 32, yet they pass while seventeen '长' fail, so
// the limit counts characters rather than UTF-16 units.
void TstMasterData::operatorChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "  " << "" << "" << "" << "用户名称必须填写！";
    QTest::newRow("passwords differ") << "李四" << "abc" << "abd" << "" << "两次密码输入不一致！";
    QTest::newRow("passwords differ only in spaces") << "李四" << " abc" << "abc " << "" << "";
    QTest::newRow("duplicate") << "张三" << "" << "" << "" << "用户名称不能重复！";
    QTest::newRow("duplicate after trimming") << " admin " << "" << "" << "" << "用户名称不能重复！";
    QTest::newRow("seventeen characters") << QString(17, QChar(u'长')) << "" << "" << "" << "用户名称不能超过16个字！";
    QTest::newRow("sixteen characters") << QString(16, QChar(u'长')) << "" << "" << "" << "";
    QTest::newRow("sixteen emoji") << QString("😀").repeated(16) << "" << "" << "" << "";
    QTest::newRow("line break") << "李\n四" << "" << "" << "" << "用户名称不能含有换行或控制字符！";
    QTest::newRow("unknown department") << "李四" << "" << "" << "09" << "所在部门不存在！";
    QTest::newRow("no department item") << "李四" << "" << "" << "-1" << "";
    QTest::newRow("known department") << "李四" << "" << "" << "01" << "";
}

// Department 01 and operator 张三 are created first, so the "known department" and "duplicate" rows
// have something to hit.
void TstMasterData::operatorChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, dept);
    QFETCH(QString, message);
    TestBooks books;
    QVERIFY(Departments(books.db()).add(department("01", "办公室")));
    Operators ops(books.db());
    QVERIFY(ops.add(operatorInput("张三")));
    // The count already includes the seeded admin and 张三. A refused add must leave it unchanged,
    // and a successful one must raise it by exactly one.
    const int before = books.db().lookupValue("select count(*) from zw_user").toInt();
    const Outcome out = ops.add(operatorInput(name, password, confirmation, dept));
    QCOMPARE(out.message, message);
    QCOMPARE(out.ok, message.isEmpty());
    QCOMPARE(books.db().lookupValue("select count(*) from zw_user").toInt(), before + (out.ok ? 1 : 0));
    // The "-1" item means no department, so it is stored as an empty department. The new operator
    // is expected last in list().
    if (out.ok)
        QCOMPARE(ops.list().last().department, dept == "-1" ? QString() : dept);
}

void TstMasterData::rightsStringsRoundTrip()
{
    TestBooks books;
    Operators ops(books.db());
    // Going by the strings compared below, the tick groups hold 8, 6, 6 and 9 entries.
    RightTicks ticks = Operators::allTicks(false);
    ticks[0][0] = true; // 凭证录入
    ticks[0][7] = true; // 查询总帐
    ticks[3][8] = true; // 数据清理
    OperatorInput in = operatorInput("王五");
    in.rights = ticks;
    QVERIFY(ops.add(in));
    const Operator stored = ops.list().last();
    // Each group becomes a string of '1' and '0' in tick order. With [0][0] and [0][7] ticked the
    // first group is "10000001", and with [3][8] ticked the last one is "000000001".
    QCOMPARE(stored.rights, QStringList({"10000001", "000000", "000000", "000000001"}));
    QCOMPARE(Operators::ticksOf(stored.rights), ticks);
    // The three columns are joined with '|'. A new operator therefore gets empty u_cnsw and u_fzgn
    // and a u_mr of 0.
    QCOMPARE(books.db().lookupValue("select u_cnsw||'|'||u_fzgn||'|'||u_mr from zw_user where id=?", {stored.id}),
             QString("||0"));

    // Saving what was read back writes the same strings.
    in.rights = Operators::ticksOf(stored.rights);
    // Converting the stored strings back to ticks and saving them must reproduce the strings
    // exactly.
    QVERIFY(ops.modify(stored.id, in));
    QCOMPARE(ops.findById(stored.id)->rights, stored.rights);

    // The main window's check sees the change at once.
    QVERIFY(rights::has(books.db(), "王五", Function::GeneralLedger));
    QVERIFY(!rights::has(books.db(), "王五", Function::VoucherQuery));
    QVERIFY(rights::has(books.db(), "王五", Function::Cleanup));

    // The seeded admin's sixteen "1" read as every function ticked; short strings as unticked.
    const Operator admin = ops.list().first();
    // The admin is the first operator in list().
    QCOMPARE(Operators::ticksOf(admin.rights), Operators::allTicks(true));
    // "01" in the third group reads as false then true, and the missing positions pad with false
    // up to the group's six entries.
    QCOMPARE(Operators::ticksOf({"1", "", "01"}).at(2), QList<bool>({false, true, false, false, false, false}));
}

void TstMasterData::operatorPasswordsAreHashesAndKeptWhenEmpty()
{
    TestBooks books;
    Operators ops(books.db());
    // The password " secret " is trimmed to "secret", so it matches its confirmation, and that
    // trimmed text is what later logs on.
    QVERIFY(ops.add(operatorInput("赵六", " secret ", "secret")));
    const qint64 id = ops.list().last().id;
    const QString stored = books.db().lookupValue("select u_pwd from zw_user where id=?", {id});
    // The stored u_pwd must not contain the plain text.
    QVERIFY(!stored.contains("secret"));
    QVERIFY(logon::checkPassword(books.db(), "赵六", "secret"));

    // Empty boxes keep the stored hash.
    QVERIFY(ops.modify(id, operatorInput("赵六")));
    QCOMPARE(books.db().lookupValue("select u_pwd from zw_user where id=?", {id}), stored);
    QVERIFY(logon::checkPassword(books.db(), "赵六", "secret"));

    // Different boxes are refused and change nothing; a new password replaces the old one.
    QCOMPARE(ops.modify(id, operatorInput("赵六改", "new", "other")).message, QString("两次密码输入不一致！"));
    QCOMPARE(ops.findById(id)->name, QString("赵六"));
    QVERIFY(ops.modify(id, operatorInput("赵六", "new", "new")));
    QVERIFY(!logon::checkPassword(books.db(), "赵六", "secret"));
    QVERIFY(logon::checkPassword(books.db(), "赵六", "new"));
}

void TstMasterData::operatorRenameAndBuiltInAdmin()
{
    TestBooks books;
    Operators ops(books.db());
    QVERIFY(ops.add(operatorInput("甲")));
    QVERIFY(ops.add(operatorInput("乙")));
    const qint64 a = idOf(books.db(), "zw_user", "u_name", "甲");
    const qint64 admin = idOf(books.db(), "zw_user", "u_name", "admin");
    // The duplicate-name check skips the operator being changed, so 甲 can keep its own name but
    // cannot take 乙's.
    QCOMPARE(ops.modify(a, operatorInput("乙")).message, QString("用户名称不能重复！"));
    QVERIFY(ops.modify(a, operatorInput("甲")));

    // admin: not deletable, but its rights and password can change; it stays the built-in one.
    QCOMPARE(ops.remove(admin).message, QString("该操作员是系统默认操作员，不能删除！"));
    OperatorInput in = operatorInput("admin", "pw", "pw");
    in.rights = Operators::allTicks(true);
    // The built-in flag survives a modify. Full ticks give the maximum-length strings in all four
    // groups.
    QVERIFY(ops.modify(admin, in));
    const Operator changed = *ops.findById(admin);
    QVERIFY(changed.builtIn);
    QCOMPARE(changed.rights, QStringList({"11111111", "111111", "111111", "111111111"}));
    QVERIFY(logon::checkPassword(books.db(), "admin", "pw"));

    // Ordinary operators can be deleted, and findById then returns nothing.
    QVERIFY(ops.remove(a));
    QVERIFY(!ops.findById(a));
}

void TstMasterData::departmentChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Codes are built from two-digit levels. "010" has an odd length and "0201" lacks 02, so both
    // fail the level-by-level rule. Eighteen '1's would also lack a parent, but they get the
    // length message, so the length check runs before the tree check. " 02 " passes after
    // trimming.
    QTest::newRow("empty code") << " " << "x" << "单位代号必须填写！";
    QTest::newRow("empty name") << "02" << " " << "单位名称必须填写！";
    QTest::newRow("letters") << "0A" << "x" << "部门代号只能输入数字！";
    QTest::newRow("one digit") << "1" << "x" << "单位代号长度不能小于2！";
    QTest::newRow("three digits") << "010" << "x" << "单位必须逐级建立！";
    QTest::newRow("no parent") << "0201" << "x" << "单位必须逐级建立！";
    QTest::newRow("grandchild without child") << "010101" << "x" << "单位必须逐级建立！";
    QTest::newRow("duplicate") << "01" << "x" << "单位代号不能重复！";
    QTest::newRow("eighteen digits") << QString(18, '1') << "x" << "部门代号不能超过16位！";
    QTest::newRow("long name") << "02" << QString(17, QChar(u'名')) << "部门名称和简称不能超过16个字！";
    QTest::newRow("name with a tab") << "02" << "办\t公室" << "部门名称和简称不能含有换行或控制字符！";
    QTest::newRow("child") << "0101" << "x" << "";
    QTest::newRow("second first level") << " 02 " << "x" << "";
}

void TstMasterData::departmentChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestBooks books;
    Departments depts(books.db());
    QVERIFY(depts.add(department("01", "办公室")));
    const Outcome out = depts.add(department(code, name));
    QCOMPARE(out.message, message);
    QCOMPARE(books.db().lookupValue("select count(*) from zw_dept").toInt(), out.ok ? 2 : 1);
    // Department 01's flag turns to "2" only when the row that succeeded added its child 0101.
    QCOMPARE(flagOf(books.db(), "01"), QString(out.ok && code == "0101" ? "2" : "1"));
}

void TstMasterData::departmentLeafFlagsFollowSubDepartments()
{
    TestBooks books;
    Departments depts(books.db());
    // After these adds both 01 and 0102 have children, while 010201 is a leaf.
    for (const char *code : {"01", "0101", "0102", "010201"})
        QVERIFY(depts.add(department(code)));
    QCOMPARE(flagOf(books.db(), "01"), QString("2"));
    QCOMPARE(flagOf(books.db(), "0102"), QString("2"));
    QCOMPARE(flagOf(books.db(), "010201"), QString("1"));

    const qint64 d0102 = idOf(books.db(), "zw_dept", "k_dh", "0102");
    // Removing a parent is refused, and canDelete reports the same message without removing
    // anything.
    QCOMPARE(depts.remove(idOf(books.db(), "zw_dept", "k_dh", "01")).message, QString("该部门有下级部门，不能删除！"));
    QCOMPARE(depts.canDelete(d0102).message, QString("该部门有下级部门，不能删除！"));

    QVERIFY(depts.remove(idOf(books.db(), "zw_dept", "k_dh", "010201")));
    // Removing the last child sets the parent's flag back to "1".
    QCOMPARE(flagOf(books.db(), "0102"), QString("1"));
    QVERIFY(depts.remove(idOf(books.db(), "zw_dept", "k_dh", "0101")));
    // Department 01 still has 0102, so its flag stays "2" until that one is removed too.
    QCOMPARE(flagOf(books.db(), "01"), QString("2")); // 0102 is still there
    QVERIFY(depts.remove(d0102));
    QCOMPARE(flagOf(books.db(), "01"), QString("1"));
}

void TstMasterData::departmentModifyKeepsTheTree()
{
    TestBooks books;
    Departments depts(books.db());
    for (const char *code : {"01", "0101", "02"})
        QVERIFY(depts.add(department(code)));
    const qint64 d01 = idOf(books.db(), "zw_dept", "k_dh", "01");
    const qint64 d0101 = idOf(books.db(), "zw_dept", "k_dh", "0101");

    // Own unchanged code passes the duplicate test; another's is refused.
    Department renamed = department("01", "总部");
    renamed.shortName = "总";
    QVERIFY(depts.modify(d01, renamed));
    QCOMPARE(depts.findById(d01)->name, QString("总部"));
    // The leaf field follows the flag, and 01 still has 0101.
    QVERIFY(!depts.findById(d01)->leaf);
    QCOMPARE(depts.modify(d01, department("02")).message, QString("单位代号不能重复！"));
    // Its sub-department would be left without a parent.
    QCOMPARE(depts.modify(d01, department("03")).message, QString("该部门有下级部门，不能修改部门代号！"));

    // Moving the only sub-department under 02 makes 01 a leaf and 02 a parent.
    QVERIFY(depts.modify(d0101, department("0201")));
    // Changing 0101's code to 0201 re-parents it. The old parent is re-flagged as a leaf and the
    // new parent as a parent.
    QCOMPARE(flagOf(books.db(), "01"), QString("1"));
    QCOMPARE(flagOf(books.db(), "02"), QString("2"));
}

void TstMasterData::textsAreStoredSanitised()
{
    TestBooks books;
    // Stored texts have ASCII quote and percent signs replaced by full-width ones. For example, '
    // becomes ‘ and % becomes ％, and both straight double quotes become “.
    QVERIFY(Departments(books.db()).add(department("01", "工会'办%")));
    QCOMPARE(books.db().lookupValue("select k_mc from zw_dept"), QString("工会‘办％"));
    QVERIFY(Summaries(books.db()).add({0, "01", "付\"会费\"%"}));
    QCOMPARE(books.db().lookupValue("select k_mc from zw_cyzy"), QString("付“会费“％"));
    // Operator names keep ( ) + - /, as the login list shows them.
    QVERIFY(Operators(books.db()).add(operatorInput("A-(B)'")));
    // In operator names ' is still replaced, while the brackets and the hyphen stay as typed.
    QVERIFY(logon::operatorNames(books.db()).contains("A-(B)‘"));
}

void TstMasterData::currencyChecks_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("adjust");
    QTest::addColumn<QString>("message");
    // Both rates must be above zero, even by 0.0001. Only four symbols are accepted, and "0.0001",
    // the smallest four-place value, passes for both rates.
    QTest::newRow("zero rate") << "GBP" << "0" << "1" << "记帐汇率必须大于0！";
    QTest::newRow("negative rate") << "GBP" << "-1" << "1" << "记帐汇率必须大于0！";
    QTest::newRow("zero adjustment") << "GBP" << "9.5" << "0" << "调整汇率必须大于0！";
    QTest::newRow("negative adjustment") << "GBP" << "9.5" << "-0.0001" << "调整汇率必须大于0！";
    QTest::newRow("duplicate") << "USD" << "6.2" << "6.2" << "币符已经存在，不能添加！";
    QTest::newRow("unknown symbol") << "EUR" << "8" << "8" << "币符只能是 RMB、USD、GBP 或 JPY！";
    QTest::newRow("smallest rate") << "JPY" << "0.0001" << "0.0001" << "";
}

void TstMasterData::currencyChecks()
{
    QFETCH(QString, symbol);
    QFETCH(QString, rate);
    QFETCH(QString, adjust);
    QFETCH(QString, message);
    TestBooks books;
    Currencies cur(books.db());
    QVERIFY(cur.add(currency("USD", "6.1234", "6.2")));
    // The row's text is passed to currency() as bytes, so money() parses it as it would a literal.
    const Outcome out = cur.add(currency(symbol, rate.toUtf8(), adjust.toUtf8()));
    QCOMPARE(out.message, message);
    QCOMPARE(books.db().lookupValue("select count(*) from zw_huilv").toInt(), out.ok ? 2 : 1);
}

void TstMasterData::currencyDeleteRefusedOnceAVoucherCarriesARate()
{
    TestBooks books;
    Currencies cur(books.db());
    QVERIFY(cur.add(currency("USD", "6.1234", "6.2")));
    QVERIFY(cur.add(currency("JPY", "0.0612", "0.0612")));
    const qint64 usd = idOf(books.db(), "zw_huilv", "k_bf", "USD");
    const qint64 jpy = idOf(books.db(), "zw_huilv", "k_bf", "JPY");
    const Currency stored = *cur.findById(usd);
    // The name is filled in from the symbol, not from input: USD reads back as 美元, and after the
    // change to GBP it reads as 英镑.
    QCOMPARE(stored.name, QString("美元"));
    QCOMPARE(stored.bookRate.toFixed4(), QString("6.1234"));
    // Keeping its own symbol is accepted; the name follows a new symbol.
    QVERIFY(cur.modify(usd, currency("USD", "6.3", "6.3")));
    QVERIFY(cur.modify(usd, currency("GBP", "9", "9")));
    QCOMPARE(cur.findById(usd)->name, QString("英镑"));

    // Lines with a zero rate (every saved voucher today) do not count.
    books.storeVoucherLine("2013-12-01", 1, 1, "1", "101", money("5"), Money());
    // Lines whose k_hl is zero are ignored, so canDelete() passes.
    books.db().execSql("update zw_pz set k_hl=0");
    QVERIFY(cur.canDelete());
    // The rate is stored in money units. 6.2 now matches neither stored currency, yet deleting JPY
    // is refused, so the check does not compare the line's rate with the currency being removed.
    books.db().execSql("update zw_pz set k_hl=?", {money("6.2").units()});
    QCOMPARE(cur.remove(jpy).message, QString("该外币汇率已发生过业务，不能删除！"));
    QVERIFY(cur.findById(jpy));
    // With the voucher lines gone, the same delete goes through.
    books.db().execSql("delete from zw_pz");
    QVERIFY(cur.remove(jpy));
    QVERIFY(!cur.findById(jpy));
}

void TstMasterData::methodChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Codes are a single character, and the check is case-sensitive: "c" is accepted next to the
    // seeded "C". The twelve seeded methods make the count go from 12 to 13 on success.
    QTest::newRow("empty code") << "" << "x" << "结算方式代号必须填写！";
    QTest::newRow("empty name") << "E" << "  " << "结算方式名称必须填写！";
    QTest::newRow("seeded code") << "C" << "x" << "结算方式代号不能重复！";
    QTest::newRow("two characters") << "EF" << "x" << "结算方式代号只能是一个字符！";
    QTest::newRow("long name") << "E" << QString(17, QChar(u'汇')) << "结算方式名称不能超过16个字！";
    QTest::newRow("lower case is another code") << "c" << "x" << "";
}

void TstMasterData::methodChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestBooks books;
    SettlementMethods methods(books.db());
    const Outcome out = methods.add({0, code, name});
    QCOMPARE(out.message, message);
    QCOMPARE(books.db().lookupValue("select count(*) from zw_jsfs").toInt(), out.ok ? 13 : 12);
}

void TstMasterData::methodDeleteRefusedWhileAVoucherLineUsesIt()
{
    TestBooks books;
    SettlementMethods methods(books.db());
    QStringList codes;
    for (const SettlementMethod &m : methods.list())
        codes << m.code;
    // The seeded methods come back from list() in this order.
    QCOMPARE(codes.join(""), QString("1234567890CD"));

    const qint64 transfer = idOf(books.db(), "zw_jsfs", "k_dh", "2");
    const qint64 cash = idOf(books.db(), "zw_jsfs", "k_dh", "1");
    // Keeping its own code passes the duplicate check, while taking method 1's code is refused.
    QVERIFY(methods.modify(transfer, {0, "2", "转帐支票"})); // own code
    QCOMPARE(methods.modify(transfer, {0, "1", "x"}).message, QString("结算方式代号不能重复！"));

    // A line of an earlier year still counts.
    books.storeVoucherLine("2009-06-30", 1, 1, "2", "102", Money(), money("100"));
    // k_zpl holds the settlement code. The line dated 2009 still blocks deleting method 2, while
    // method 1, which no line uses, can be removed.
    books.db().execSql("update zw_pz set k_zpl='2'");
    QCOMPARE(methods.remove(transfer).message, QString("该结算方式已发生过业务，不能删除！"));
    QVERIFY(methods.findById(transfer));
    QVERIFY(methods.remove(cash));
    QVERIFY(!methods.findById(cash));
}

void TstMasterData::summaryChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("message");
    // Codes may have at most five characters. On modify, the summary's own code "01" is accepted,
    // while "02" already belongs to the second summary.
    QTest::newRow("empty code") << " " << "x" << false << "常用摘要代号必须填写！";
    QTest::newRow("empty text") << "02" << "" << false << "常用摘要名称必须填写！";
    QTest::newRow("duplicate") << "01" << "x" << false << "常用摘要代号不能重复！";
    QTest::newRow("six characters") << "000001" << "x" << false << "常用摘要代号不能超过5个字符！";
    QTest::newRow("long text") << "02" << QString(17, QChar(u'摘')) << false << "常用摘要名称不能超过16个字！";
    QTest::newRow("text with a line break") << "02" << "提取\n现金" << false << "常用摘要名称不能含有换行或控制字符！";
    QTest::newRow("own code on modify") << "01" << "新摘要" << true << "";
    QTest::newRow("other code on modify") << "02" << "x" << true << "常用摘要代号不能重复！";
}

void TstMasterData::summaryChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, modify);
    QFETCH(QString, message);
    TestBooks books;
    Summaries summaries(books.db());
    QVERIFY(summaries.add({0, "01", "提取现金"}));
    if (modify)
        QVERIFY(summaries.add({0, "02", "报销差旅费"}));
    const qint64 first = idOf(books.db(), "zw_cyzy", "k_dh", "01");
    const Outcome out = modify ? summaries.modify(first, {0, code, text}) : summaries.add({0, code, text});
    QCOMPARE(out.message, message);
    // The first summary's text changes only when a modify succeeded. A refused modify, or any add,
    // leaves 提取现金 in place.
    QCOMPARE(summaries.findById(first)->text, QString(out.ok && modify ? text : "提取现金"));
}

// Runs the tests without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstMasterData)
#include "tst_masterdata.moc"
