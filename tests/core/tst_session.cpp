// The logon record, the rights check, the login and the password change.

#include "TestBooks.h"
#include "books/ChequeRegister.h"
#include "books/Closing.h"
#include "books/YearEnd.h"
#include "common/TextSanitizer.h"
#include "db/DbError.h"
#include "db/DataHome.h"
#include "db/Schema.h"
#include "db/ServerLocation.h"
#include "db/ServerSession.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "common/ImportTable.h"
#include "masterdata/ChartImport.h"
#include "masterdata/ChartOfAccounts.h"
#include "masterdata/Currencies.h"
#include "masterdata/Departments.h"
#include "masterdata/Operators.h"
#include "masterdata/SettlementMethods.h"
#include "session/Logon.h"
#include "session/PasswordHash.h"
#include "session/Rights.h"
#include "sets/Backup.h"
#include "sets/Cleanup.h"
#include "statements/Budgets.h"
#include "review/VoucherQuery.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherModification.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using qv::test::TestBooks;

// Registers Function with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// Function can be a column of the data tables below.
Q_DECLARE_METATYPE(qv::Function)

class TstSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs each private slot as one test function, in the order declared here; a slot ending
    // in _data fills the table that the slot of the same name then reads once per row through
    // QFETCH.
    void workDateGivesYearAndMonth();
    void hasRight_data();
    void hasRight();
    void rightsTableMatchesTheStoredStrings();
    void coreOperationsAskForTheirRight_data();
    void coreOperationsAskForTheirRight();
    void storedVouchersChangeUnderEitherListRight();
    void accountSetInfo();
    void login();
    void passwordsAreNeverStoredInClear();
    void oldClearTextPasswordIsRehashed();
    void emptyStoredPasswordTakesOnlyEmpty_data();
    void emptyStoredPasswordTakesOnlyEmpty();
    void passwordChange();
    void lostServerConnection();
    void serverSetsReadThroughOneConnection();
    void newerLayoutRefusedBeforeWriting();
};

void TstSession::workDateGivesYearAndMonth()
{
    // A bare SessionState is enough here, with no books: the work date is given as text and split
    // into the year field and the month text. From 2014-02-10 the year reads 2014 and the month
    // 2014-02.
    SessionState s;
    s.setWorkDate("2014-02-10");
    QCOMPARE(s.workYear, QStringLiteral("2014"));
    QCOMPARE(s.workMonth(), QStringLiteral("2014-02"));
}

// Each row stores its rights text in u_zwcl and states whether the operator may use the function.
// In 1101 VoucherEntry falls on a 1 and VoucherReview on the 0. DailySheets sits past the fourth
// character, so a four-character text refuses it. A null or empty text refuses everything.
// BalanceSheet is looked up outside u_zwcl, so 1111 there does not grant it.
void TstSession::hasRight_data()
{
    QTest::addColumn<QVariant>("rights"); // u_zwcl; u_tjbb is "0000"
    QTest::addColumn<Function>("function");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << QVariant("1101") << Function::VoucherEntry << true;
    QTest::newRow("zero at position") << QVariant("1101") << Function::VoucherReview << false;
    QTest::newRow("too short") << QVariant("1111") << Function::DailySheets << false;
    QTest::newRow("null") << QVariant() << Function::VoucherEntry << false;
    QTest::newRow("empty") << QVariant("") << Function::VoucherEntry << false;
    QTest::newRow("other column") << QVariant("1111") << Function::BalanceSheet << false;
}

void TstSession::hasRight()
{
    QFETCH(QVariant, rights);
    QFETCH(Function, function);
    QFETCH(bool, allowed);
    TestBooks books;
    // makeOperator stores a rights text of its own, x; the update just below replaces it in both
    // columns the rows depend on.
    books.makeOperator("li", "pw", "x");
    // The invalid QVariant of the null row is exchanged for a null QString variant, so the bound
    // value is a string-typed NULL and the column ends up NULL. The empty row covers an empty text
    // separately.
    books.db().execSql("update zw_user set u_zwcl=?, u_tjbb='0000' where u_name='li'",
                       {rights.isValid() ? rights : QVariant(QMetaType::fromType<QString>())});
    // has and require are asked the same question and must agree; the row's expectation holds for
    // both.
    QCOMPARE(rights::has(books.db(), "li", function), allowed);
    const Outcome required = rights::require(books.db(), "li", function);
    QCOMPARE(required.ok, allowed);
    // Only a refusal carries a message. It puts the right's name between a fixed opening and a
    // closing exclamation mark, the same shape that rightsTableMatchesTheStoredStrings checks for
    // Renumbering.
    if (!allowed)
        QCOMPARE(required.message, QStringLiteral("您没有权限进行") + rights::of(function).name + QStringLiteral("！"));
    // An operator name with no zw_user row gets no right, not even VoucherEntry, which the first
    // data row shows can be granted.
    QVERIFY(!rights::has(books.db(), "nobody", Function::VoucherEntry));
}

void TstSession::rightsTableMatchesTheStoredStrings()
{
    // Each column's rights take its positions 1, 2, 3, ... in enum order, and the rights
    // tree of the operator windows is the same table.
    QHash<QString, int> next;
    // Visits the enum values from 0 through Cleanup in order. Each value must map to a Right whose
    // function is that same value, so the table can have no gap and no swapped entries.
    for (int f = 0; f <= int(Function::Cleanup); ++f) {
        const Right &r = rights::of(Function(f));
        QCOMPARE(int(r.function), f);
        // QHash::operator[] inserts 0 for a column seen for the first time. So the first right of
        // each column must have position 1, the next position 2, and so on; a skipped or repeated
        // position fails here.
        QCOMPARE(r.position, ++next[r.column]);
    }
    // The counts add up to 8 + 6 + 6 + 9 = 29, one per value walked, so Cleanup is 28. These are
    // also the lengths of the rights texts that coreOperationsAskForTheirRight writes into the
    // four columns.
    QCOMPARE(next, (QHash<QString, int>{{"u_zwcl", 8}, {"u_tjbb", 6}, {"u_rcgl", 6}, {"u_xtsz", 9}}));
    QCOMPARE(rights::refusal(Function::Renumbering), QStringLiteral("您没有权限进行整理凭证编号！"));
}

// Each row names an operation that the test body dispatches, and the one right whose absence must
// stop it. Several operations share a right: closing, reopening, the new year and the transfer all
// need MonthClosing. The backup taken before a cleanup needs Cleanup rather than Backup.
void TstSession::coreOperationsAskForTheirRight_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Function>("right");
    QTest::newRow("close the month") << "close" << Function::MonthClosing;
    QTest::newRow("take the month back") << "reopen" << Function::MonthClosing;
    QTest::newRow("new year") << "new year" << Function::MonthClosing;
    QTest::newRow("carry the year's income") << "transfer" << Function::MonthClosing;
    QTest::newRow("undo posting") << "undo posting" << Function::UndoPosting;
    QTest::newRow("backup") << "backup" << Function::Backup;
    QTest::newRow("restore") << "restore" << Function::Restore;
    QTest::newRow("cleanup") << "cleanup" << Function::Cleanup;
    QTest::newRow("backup before a cleanup") << "backup first" << Function::Cleanup;
    // The account-set list belongs to 帐套管理, and so do its backups and restores of any set.
    QTest::newRow("back up a listed set") << "backup listed" << Function::AccountSets;
    QTest::newRow("restore a listed set") << "restore listed" << Function::AccountSets;
    QTest::newRow("add an account") << "add account" << Function::Accounts;
    QTest::newRow("modify an account") << "modify account" << Function::Accounts;
    QTest::newRow("delete an account") << "delete account" << Function::Accounts;
    QTest::newRow("import the chart") << "import chart" << Function::Accounts;
    QTest::newRow("add an operator") << "add operator" << Function::Users;
    QTest::newRow("delete an operator") << "delete operator" << Function::Users;
    QTest::newRow("add a department") << "add department" << Function::Departments;
    QTest::newRow("delete a department") << "delete department" << Function::Departments;
    QTest::newRow("add a settlement method") << "add method" << Function::SettlementMethods;
    QTest::newRow("add a currency") << "add currency" << Function::Currencies;
    QTest::newRow("save a voucher") << "save voucher" << Function::VoucherEntry;
    QTest::newRow("add a cheque") << "add cheque" << Function::Cheques;
    QTest::newRow("delete a cheque") << "delete cheque" << Function::Cheques;
    QTest::newRow("set a budget") << "set budget" << Function::Budget;
    QTest::newRow("save the year's budgets") << "set budgets" << Function::Budget;
}

// The operator holds every right but one: the core operation itself refuses, whichever front
// end called it, and writes no file and no row.
void TstSession::coreOperationsAskForTheirRight()
{
    QFETCH(QString, operation);
    QFETCH(Function, right);
    TestBooks books;
    QTemporaryDir folder;
    // The backup is taken before li is made and set as the session's operator. The restore rows
    // later try to bring this file back; the other rows ignore it.
    const QString backupFile = backup::backupOpenSet(books.ctx(), folder.path()).file;
    // An empty file name would mean no backup was made, and the two restore rows would then be
    // refused for some reason other than the right.
    QVERIFY(!backupFile.isEmpty());
    // Cash, bank and income accounts, a spare account, a second operator and a cheque, each of
    // which the operation at hand could change.
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("401", "会费收入", "5", 3, "2");
    // Account 109 is the one the modify and delete rows work on; its stored name is part of the
    // rows snapshot below.
    books.makeAccount("109", "备用金", "1", 3);
    // wang is the operator that the delete-operator row tries to remove.
    books.makeOperator("wang", "pw", "11111111");
    // Department 01 is the target of the delete-department row; the add row offers 02.
    QVERIFY(Departments(books.db()).add({0, "01", "工会办", QString()}).ok);
    qint64 chequeId = 0;
    const ChequeInput cheque{"2014-03-02", QString(), "工会甲", "A001", test::money("10"), "办公", QString()};
    // The cheque is registered through the constructor that takes no operator name, before li
    // exists. Its id is kept for the delete-cheque row, and the add-cheque row offers the same
    // input again.
    QVERIFY(ChequeRegister(books.db(), "2014", books.session().codeLevels()).add(cheque, &chequeId).ok);
    // li starts with the rights text 11111111; the two updates below rewrite its columns so that
    // exactly one position holds a 0.
    books.makeOperator("li", "pw", "11111111");
    const Right &r = rights::of(right);
    // A 16-character text of ones with a 0 at the right's position: a right at position 3 gives
    // 1101111111111111. Sixteen characters reach past the largest column, which holds 9 rights.
    QString held(16, QLatin1Char('1'));
    held[r.position - 1] = QLatin1Char('0');
    // Fills the other three columns with as many ones as they hold rights (6, 6 and 9). The next
    // statement then overwrites the column of the right under test, which may be any of the four,
    // with the single zero.
    books.db().execSql("update zw_user set u_tjbb='111111',u_rcgl='111111',u_xtsz='111111111' where u_name='li'");
    // The column name comes from the rights table and is joined into the SQL text, because only
    // values can be bound; the rights text itself is bound.
    books.db().execSql("update zw_user set " + r.column + "=? where u_name='li'", {held});
    // The session's operator becomes li as well, matching the name passed explicitly to the calls
    // below.
    books.session().operatorName = "li";
    // Period handed to the closing, undo-posting and year-end calls: the session's work date, year
    // and code levels, with li as the operator.
    const BooksPeriod period{books.session().workDate, books.session().workYear, books.session().codeLevels(), "li"};
    const QDir dataFolder(datahome::dataDir(books.home()));
    // Counts the files in the temporary folder, in the default backup folder and in the data
    // folder. A refused backup, restore or cleanup that still wrote a file would change the total.
    auto files = [&] {
        return QDir(folder.path()).entryList(QDir::Files).size() +
               QDir(backup::defaultBackupFolder(books.home())).entryList(QDir::Files).size() +
               dataFolder.entryList(QDir::Files).size();
    };
    // Row counts of the eight tables the operations write, plus the stored name of account 109. A
    // refused modify could change that name without changing any count.
    auto rows = [&] {
        QStringList out;
        for (const char *table : {"zw_kmzh", "zw_user", "zw_pz", "zw_zpdj", "zw_ysb", "zw_dept", "zw_jsfs", "zw_huilv"})
            out << QString::fromLatin1(table) + ':' +
                       books.db().lookupValue(QStringLiteral("select count(*) from ") + QLatin1String(table));
        out << books.db().lookupValue("select k_km from zw_kmzh where k_kmdh='109'");
        return out;
    };
    // Both snapshots are taken after all setup, so only the operation under test can move them.
    const qsizetype filesBefore = files();
    const QStringList rowsBefore = rows();

    Outcome o;
    // Dispatches on the row's operation text. Each branch calls the core function directly, with
    // li wherever the call takes an operator name.
    if (operation == "close")
        o = closing::closeMonth(books.db(), period);
    else if (operation == "reopen")
        o = closing::reopenMonth(books.db(), period);
    else if (operation == "new year")
        o = closing::generateNewYear(books.db(), period);
    else if (operation == "transfer")
        o = yearend::makeTransferVoucher(books.db(), period, {}).outcome;
    else if (operation == "undo posting")
        o = closing::undoPosting(books.db(), period);
    else if (operation == "backup")
        o = backup::backupOpenSet(books.ctx(), folder.path()).outcome;
    else if (operation == "restore")
        o = backup::restoreOpenSet(books.ctx(), backupFile).outcome;
    else if (operation == "cleanup")
        o = cleanup::run(books.ctx(), cleanup::Choice::KeepBasics).outcome;
    else if (operation == "backup first")
        o = cleanup::backupFirst(books.ctx()).outcome;
    else if (operation == "backup listed")
        o = backup::backupSet(books.dm(), books.setName(), folder.path(), "li").outcome;
    else if (operation == "restore listed")
        o = backup::restoreSet(books.dm(), "cwgl_100009.mdb", backupFile, "li").outcome;
    else if (operation.endsWith(" account")) {
        // The three account operations share one 2014 chart acting as li. Add offers a new account
        // 103, modify renames the stored 109, and delete removes 109.
        ChartOfAccounts chart(books.db(), books.session().codeLevels(), "2014", "li");
        Account a;
        a.code = "103";
        a.name = "零余额帐户";
        if (operation == "add account") {
            o = chart.add(a);
        } else if (operation == "modify account") {
            // Modify starts from the stored 109 record, so only the name differs from what is
            // stored.
            a = *chart.find("109");
            a.name = "周转金";
            o = chart.modify(a.id, a);
        } else {
            o = chart.remove("109");
        }
    } else if (operation == "import chart") {
        // A one-row sheet with the import's own header. Cells are placed by column name, so the
        // test does not depend on the order of chartimport::columns().
        ImportTable sheet;
        sheet.header = chartimport::columns();
        QVariantList row(sheet.header.size());
        row[sheet.column("k_kmdh")] = "103";
        row[sheet.column("k_km")] = "零余额帐户";
        row[sheet.column("k_kmlx")] = 1.0;
        row[sheet.column("k_jdfx")] = 1.0;
        row[sheet.column("k_zhzl")] = 3.0;
        sheet.rows << row;
        o = chartimport::importChart(books.db(), books.session().codeLevels(), "2014", sheet, "li").outcome;
    } else if (operation.endsWith(" operator")) {
        Operators ops(books.db(), "li");
        // Adding tries a new operator zhao with every tick set; removing targets wang by the id
        // read from zw_user.
        o = operation == "add operator"
                ? ops.add(OperatorInput{"zhao", "pw", "pw", QString(), Operators::allTicks(true)})
                : ops.remove(books.db().lookupValue("select id from zw_user where u_name='wang'").toLongLong());
    } else if (operation.endsWith(" department")) {
        Departments depts(books.db(), "li");
        o = operation == "add department" ? depts.add({0, "02", "财务室", QString()})
                                          : depts.remove(depts.find("01")->id);
    } else if (operation == "add method") {
        o = SettlementMethods(books.db(), "li").add({0, "Z", "网上支付"});
    } else if (operation == "add currency") {
        o = Currencies(books.db(), "li").add({0, "USD", QString(), test::money("7.1"), test::money("7.1")});
    } else if (operation == "save voucher") {
        // The voucher is built step by step and each step is checked, so the refusal can only come
        // from saveSkpz: one receipt line on 401 for 100, with 101 as the header account.
        VoucherEntry entry(books.db(), books.session(), books.entrySession());
        QVERIFY(entry.initValue().ok);
        const qint64 line = entry.addRow(VoucherKind::Receipt);
        QVERIFY(entry.setLineAccount(line, "401").ok);
        entry.setSummary(line, "会费");
        QVERIFY(entry.setTransferAmounts(line, Money(), test::money("100")).ok);
        VoucherHeader h;
        h.date = "2014-03-15";
        h.headerAccount = "101";
        o = entry.saveSkpz(h).outcome;
    } else if (operation.endsWith(" cheque")) {
        ChequeRegister reg(books.db(), "2014", books.session().codeLevels(), "li");
        // This register acts as li, unlike the one that registered the cheque during setup.
        o = operation == "add cheque" ? reg.add(cheque) : reg.remove(chequeId);
    } else if (operation == "set budget") {
        // Budgets for 401 in 2014: set takes one account's two amounts, and setAll a whole list of
        // Budget records.
        o = budgets::set(books.db(), "li", "2014", "401", test::money("5"), test::money("5"));
    } else if (operation == "set budgets") {
        o = budgets::setAll(books.db(), "li", "2014", {Budget{"2014", "401", QString(), test::money("5"), Money()}});
    }

    // Every row must end in the refusal for exactly the right that was zeroed above, with the
    // files and the rows as they were before the call.
    QVERIFY(!o.ok);
    QCOMPARE(o.message, rights::refusal(right));
    QCOMPARE(files(), filesBefore);
    QCOMPARE(rows(), rowsBefore);
}

// Stored vouchers are modified and deleted from the voucher list, which opens under 凭证查询 or
// 凭证审核: an operator holding neither is refused by the core and the voucher stays as it was;
// either one is enough.
void TstSession::storedVouchersChangeUnderEitherListRight()
{
    // The first text has 0 at positions 2 and 3, the second only at 3, the third only at 2. The
    // first is refused in the name of VoucherQuery and the other two succeed, so holding either of
    // these two positions is enough.
    for (const char *held : {"10011111", "11011111", "10111111"}) {
        // Fresh books for each rights text, so a deletion in one pass cannot affect the next.
        TestBooks books;
        books.makeAccount("401", "会费收入", "5", 3, "2");
        books.makeAccount("501", "业务支出", "5", 3);
        books.makeOperator("li", "pw", QString::fromLatin1(held));
        books.session().operatorName = "li";
        // Two balanced vouchers dated 2014-03-05, numbers 1 and 2, each 10 on 501 against 10 on
        // 401. Number 1 is the one modified and number 2 the one deleted.
        for (int serial : {1, 2}) {
            books.storeVoucherLine("2014-03-05", serial, serial, "3", "501", test::money("10"), Money());
            books.storeVoucherLine("2014-03-05", serial, serial, "3", "401", Money(), test::money("10"));
        }
        // Every stored line gets k_zz='li', the same operator that then tries to change the
        // vouchers.
        books.db().execSql("update zw_pz set k_zz='li'");
        // Line count and k_jf sum joined into one text, compared after a refused pass to show that
        // neither voucher changed.
        const QString stored = books.db().lookupValue("select count(*)||'/'||sum(k_jf) from zw_pz");

        const EntrySession session = EntrySession::start(books.db(), "li");
        VoucherModification modification(books.db(), books.session(), session);
        // The load must succeed under every rights text; only the save and the delete are expected
        // to refuse.
        const ModifyLoad loaded = modification.load("2014-03-05", 1);
        QVERIFY2(loaded.outcome.ok, qPrintable(loaded.outcome.message));
        VoucherHeader header;
        header.date = "2014-03-05";
        // Saves voucher 1 again with a fresh header that gives only the date.
        const Outcome modified = modification.save(loaded.header, header).outcome;
        const Outcome deleted = voucherquery::deleteVoucher(books.db(), "li", "2014-03-05", 2);
        VoucherEntry(books.db(), books.session(), session).clearWork();
        // held is wrapped in a QByteArray because == on two const char pointers would compare
        // addresses, not texts.
        if (QByteArray(held) == "10011111") {
            QCOMPARE(modified.message, rights::refusal(Function::VoucherQuery));
            QCOMPARE(deleted.message, rights::refusal(Function::VoucherQuery));
            QCOMPARE(books.db().lookupValue("select count(*)||'/'||sum(k_jf) from zw_pz"), stored);
        } else {
            QVERIFY2(modified.ok, qPrintable(modified.message));
            QVERIFY2(deleted.ok, qPrintable(deleted.message));
        }
    }
}

void TstSession::accountSetInfo()
{
    TestBooks books;
    {
        // The braces end the CatalogScope before the load runs; the last check expects the catalog
        // to be closed after the load as well.
        CatalogScope scope(books.dm());
        // Writes the values that the load should copy into the session. zt_kmjc1 at 4 shows up
        // below as a second code-level boundary of 6.
        books.dm().catalog().execSql("update zw_ztxx set dw_jc='工会', zt_kmjc1='4', zt_cwfzr='张三'");
    }
    SessionState &s = books.session();
    logon::loadAccountSetInfo(books.dm(), s);
    QCOMPARE(s.unitShortName, QStringLiteral("工会"));
    QCOMPARE(s.finManager, QStringLiteral("张三"));
    // The set name is not part of the update; it comes from the catalog row as the books created
    // it.
    QCOMPARE(s.setName, QStringLiteral("系统默认帐套"));
    QCOMPARE(s.codeLevels().boundary(2), 6);
    QVERIFY(!s.helpUrl.isEmpty());
    QVERIFY(!books.dm().catalog().isOpen());
}

void TstSession::login()
{
    TestBooks books;
    DataModule &dm = books.dm();
    SessionState s;
    // New books list one account set, given by its title and file name, and one operator, admin.
    QCOMPARE(logon::accountSets(dm), (QList<ComboItem>{{"系统默认帐套", books.setName()}}));
    QCOMPARE(logon::operatorNames(dm.account()), QStringList{"admin"});

    // A wrong password is refused with its message, and the session is left without an operator.
    Outcome refused = logon::login(dm, s, books.setName(), "系统默认帐套", "admin", "wrong", "2014-02-10");
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, QStringLiteral("用户密码不正确，请重新输入！"));
    QVERIFY(s.operatorName.isEmpty());

    // Two spaces log admin in, and admin's stored hash is of the empty password (see
    // passwordsAreNeverStoredInClear), so surrounding spaces in a typed password do not count. The
    // session then holds the operator, the work year, the set's file name and the unit name.
    QVERIFY(logon::login(dm, s, books.setName(), "系统默认帐套", "admin", "  ", "2014-02-10").ok);
    QCOMPARE(s.operatorName, QStringLiteral("admin"));
    QCOMPARE(s.workYear, QStringLiteral("2014"));
    QCOMPARE(s.curDbName, books.setName());
    QCOMPARE(s.unitName, QStringLiteral("Quorvane信息技术"));

    // A NULL password never logs in, not even with an empty text.
    dm.execSql("insert into zw_user (u_name,u_pwd) values ('nopwd',NULL)");
    QVERIFY(!logon::checkPassword(dm.account(), "nopwd", ""));
    // A name with a quote is just a name.
    QVERIFY(!logon::checkPassword(dm.account(), "admin' --", "x"));

    // A missing account set file: a clear refusal (an engine error), the session unchanged.
    SessionState other;
    // login is given a set file that does not exist. The engine's DbError comes out of login
    // itself, and the fresh SessionState handed to it keeps an empty operator.
    QVERIFY_THROWS_EXCEPTION(DbError, logon::login(dm, other, "cwgl_404.mdb", "x", "admin", "", "2014-01-01"));
    QVERIFY(other.operatorName.isEmpty());
}

void TstSession::passwordsAreNeverStoredInClear()
{
    TestBooks books;
    SqlConnection &db = books.db();
    const QString stored = db.lookupValue("select u_pwd from zw_user where u_name='admin'");
    // The admin row of new books holds a hash that verifies the empty password and nothing else. A
    // null stored value verifies nothing, not even the empty text.
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(PasswordHash::verify(stored, ""));
    QVERIFY(!PasswordHash::verify(stored, "x"));
    QVERIFY(!PasswordHash::verify(QString(), ""));
}

void TstSession::oldClearTextPasswordIsRehashed()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // Plants a clear-text password where the hash was.
    db.execSql("update zw_user set u_pwd='abc' where u_name='admin'");
    // A wrong attempt leaves the clear text as it was. The select needs no where clause because
    // admin is the only row in zw_user.
    QVERIFY(!logon::checkPassword(db, "admin", "abd"));
    QCOMPARE(db.lookupValue("select u_pwd from zw_user"), QStringLiteral("abc"));
    // The first right attempt succeeds against the clear text and replaces it with a hash; the
    // next check shows that the hash accepts the same password.
    QVERIFY(logon::checkPassword(db, "admin", "abc"));
    QVERIFY(PasswordHash::isHash(db.lookupValue("select u_pwd from zw_user")));
    QVERIFY(logon::checkPassword(db, "admin", "abc"));
}

void TstSession::emptyStoredPasswordTakesOnlyEmpty_data()
{
    // Two ways an empty password can be stored: as empty text, and as the hash of the empty text.
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty text") << QString("");
    QTest::newRow("hash of empty") << PasswordHash::hash("");
}

void TstSession::emptyStoredPasswordTakesOnlyEmpty()
{
    QFETCH(QString, stored);
    TestBooks books;
    SqlConnection &db = books.db();
    db.execSql("update zw_user set u_pwd=? where u_name='admin'", {stored});
    // x is refused both before and after the successful empty login, so whatever that login may
    // rewrite still refuses a non-empty password.
    QVERIFY(!logon::checkPassword(db, "admin", "x"));
    QVERIFY(logon::checkPassword(db, "admin", ""));
    QVERIFY(!logon::checkPassword(db, "admin", "x"));
}

void TstSession::passwordChange()
{
    TestBooks books;
    SqlConnection &db = books.db();
    auto change = [&](const QString &current, const QString &next, const QString &confirm) {
        return logon::changePassword(db, "admin", current, next, confirm);
    };
    // New and confirmation differ, so the change is refused even though the current password,
    // empty, is right.
    QCOMPARE(change("", "a", "b").message, QStringLiteral("新密码和验证密码不一致，不能修改密码！"));
    // The new passwords match, but the current one is wrong.
    QCOMPARE(change("wrong", "a", "a").message, QStringLiteral("当前密码错误，不能修改密码！"));
    // The new text has spaces around it and the confirmation has none, yet the change is accepted.
    // The two are therefore compared without the surrounding spaces, and the login below accepts
    // the text without them.
    const Outcome done = change("", " s~e^c ", "s~e^c");
    QVERIFY(done.ok);
    QCOMPARE(done.message, QStringLiteral("密码修改成功！"));
    // What the password window stored, the login accepts when typed the same way.
    QVERIFY(logon::checkPassword(db, "admin", "s~e^c"));
    // After the change, the empty password no longer logs in.
    QVERIFY(!logon::checkPassword(db, "admin", ""));
    // ... and the changed password is the current one for the next change.
    QVERIFY(change("s~e^c", "n", "n").ok);
    QVERIFY(logon::checkPassword(db, "admin", "n"));
}

// QTEST_GUILESS_MAIN expands to a main() that runs TstSession's test slots under a
// QCoreApplication. The slots defined after it still belong to the class declared above.
QTEST_GUILESS_MAIN(TstSession)
// A server connection that goes away in the middle of work: the action that finds it gone is
// refused with the reason and writes nothing; the next one connects again.
void TstSession::lostServerConnection()
{
    // Skipped unless the tests run against a server.
    if (!test::onServer())
        QSKIP("only a server connection can go away");
    TestBooks books;
    SqlConnection &db = books.db();
    // A second connection under its own name, used to end the first connection's server process
    // from outside.
    SqlConnection admin(QStringLiteral("tst_session_admin"));
    admin.openServer({test::serverTestUrl(), QString()});
    // The server process id of the books' connection, read back as text.
    const QString first = db.lookupValue("select pg_backend_pid()");
    bool refused = false;
    try {
        // Both inserts run in one transaction; the first succeeds but is never committed.
        Transaction tx(db);
        db.execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','','')");
        // The id came back as text, so it is cast to integer for pg_terminate_backend.
        admin.lookupValue("select pg_terminate_backend(cast(? as integer))", {first});
        // The second insert is the first statement to find the connection gone and must throw, so
        // the commit is never reached.
        db.execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('02','财务科','','')");
        tx.commit();
    } catch (const DbError &e) {
        refused = true;
        // The refusal must open with the fixed server prefix and say that the connection was lost.
        QVERIFY2(e.message().startsWith(QStringLiteral("与数据库服务器 ")) && e.message().contains("连接已断开"),
                 qPrintable(e.message()));
    }
    QVERIFY(refused);
    // Connected again: nothing of the interrupted work was stored, and the connection's own
    // working tables are there.
    QCOMPARE(db.lookupValue("select count(*) from zw_dept"), QStringLiteral("0"));
    // A different process id shows that this is a new connection.
    QVERIFY(db.lookupValue("select pg_backend_pid()") != first);
    // This select would fail if the reconnected session had no work.zw_pztmp, so its 0 shows that
    // the working table was made again.
    QCOMPARE(db.lookupValue("select count(*) from work.zw_pztmp"), QStringLiteral("0"));
}

namespace {
// Tries one department insert and returns true only when it throws DbError. Any other exception
// passes through; if the insert goes through, the row stays and the result is false.
bool writeRefused(SqlConnection &db)
{
    try {
        db.execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('09','写入','','')");
    } catch (const DbError &) {
        return true;
    }
    return false;
}
} // namespace

// Sets of one server opened only to read (consolidation) are read one after another through one
// connection, turned from set to set: each refuses writes, and only the set being read is marked
// in use. When that connection goes away, it comes back only to read: writes are still refused
// and nothing is made for writing (no working tables).
void TstSession::serverSetsReadThroughOneConnection()
{
    if (!test::onServer())
        QSKIP("only a server keeps several sets behind one connection");
    // Two books, each with department 01 under a different name, so a select shows which set is
    // being read.
    TestBooks first;
    TestBooks second;
    first.dm().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','甲','','')");
    second.dm().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','乙','','')");
    // Both books close their own account databases, so no mark seen below comes from them.
    first.dm().closeAccountDb();
    second.dm().closeAccountDb();
    // Desks of their own on each set, to see which one the reader marks in use.
    SqlConnection deskFirst(QStringLiteral("tst_session_desk_first"));
    deskFirst.openServer(serverlocation::parse(first.setName()));
    SqlConnection deskSecond(QStringLiteral("tst_session_desk_second"));
    deskSecond.openServer(serverlocation::parse(second.setName()));

    // A separate DataModule over the first books' home. Its account connection is the single one
    // switched from set to set.
    DataModule reader(first.home());
    SqlConnection &db = reader.account();
    reader.openAccountDbForReading(first.setName());
    QCOMPARE(db.lookupValue("select k_mc from zw_dept"), QStringLiteral("甲"));
    // The process id is kept to show later that switching sets keeps the same server connection.
    const QString connection = db.lookupValue("select pg_backend_pid()");
    // Only the first set's desk sees another desk open: the reader's.
    QVERIFY(server::otherDesksOpen(deskFirst));
    QVERIFY(!server::otherDesksOpen(deskSecond));

    // Switching to the second set moves the name, the rows read and the in-use mark, while the
    // process id stays the same.
    reader.openAccountDbForReading(second.setName());
    QCOMPARE(reader.accountDbName(), second.setName());
    QCOMPARE(db.lookupValue("select k_mc from zw_dept"), QStringLiteral("乙"));
    QCOMPARE(db.lookupValue("select pg_backend_pid()"), connection);
    QVERIFY(!server::otherDesksOpen(deskFirst));
    QVERIFY(server::otherDesksOpen(deskSecond));
    QVERIFY(writeRefused(db));

    // A set that is not there is refused by name, as when a connection is opened for it.
    ServerLocation missing = serverlocation::parse(second.setName());
    missing.schema = QStringLiteral("zt_999999999");
    try {
        reader.openAccountDbForReading(missing.text());
        QFAIL("a missing set was opened");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("zt_999999999"), qPrintable(e.message()));
    }
    // After the failed switch the second set is reopened explicitly, so the rest of the test
    // starts from a known set.
    reader.openAccountDbForReading(second.setName());

    // The connection goes away and comes back only to read.
    const QString lost = db.lookupValue("select pg_backend_pid()");
    SqlConnection admin(QStringLiteral("tst_session_reader_admin"));
    admin.openServer({test::serverTestUrl(), QString()});
    admin.lookupValue("select pg_terminate_backend(cast(? as integer))", {lost});
    // Whether this first statement after the loss throws is not checked; the catch only lets the
    // test go on.
    try {
        db.lookupValue("select count(*) from zw_dept");
    } catch (const DbError &) {
        // The statement that finds it gone is refused; the next one connects again.
    }
    // The reconnected reader is back on the second set, still refusing writes, with a new process
    // id.
    QCOMPARE(db.lookupValue("select k_mc from zw_dept"), QStringLiteral("乙"));
    QVERIFY(db.lookupValue("select pg_backend_pid()") != lost);
    QVERIFY(writeRefused(db));
    // No relations in the new connection's own temporary schema: nothing was made for writing.
    QCOMPARE(db.lookupValue("select count(*) from pg_catalog.pg_class where relnamespace=pg_my_temp_schema()"),
             QStringLiteral("0"));
    QVERIFY(server::otherDesksOpen(deskSecond));
    reader.closeAccountDb();
    // The server lets a closed connection's mark go a moment after the connection ends.
    QTRY_VERIFY(!server::otherDesksOpen(deskSecond));
}

// Books stamped by a later release with a layout this one does not know are refused at opening,
// with the reason, before anything is written to them; books of the known layout open.
void TstSession::newerLayoutRefusedBeforeWriting()
{
    TestBooks books;
    DataModule &dm = books.dm();
    const QString name = books.setName();
    // What opening writes: the change log (made when missing) and, on a server, the table of
    // voucher marks; both go first so that their absence shows nothing was written.
    dm.execSql("drop table if exists zw_czrz");
    // zw_pzsd is dropped only on a server, where the table exists.
    if (books.db().isServer())
        dm.execSql("drop table zw_pzsd");
    // Stamps the books with a layout version one above the known one.
    schema::setLayoutVersion(books.db(), schema::kKnownLayoutVersion + 1);
    // Closed first, so the next open goes through the layout check.
    dm.closeAccountDb();
    try {
        dm.openAccountDb(name);
        QFAIL("books of a newer layout were opened");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("由较新版本的程序写成，本程序不能读取它的数据结构")), qPrintable(e.message()));
    }
    // After the refusal, no account connection is left open.
    QVERIFY(!dm.account().isOpen());
    // A separate plain connection looks at the same books, on a server through the parsed location
    // and otherwise through the file path.
    SqlConnection look(QStringLiteral("tst_session_look"));
    if (test::onServer())
        look.openServer(serverlocation::parse(name));
    else
        look.open(datahome::accountSetPath(books.home(), name));
    QVERIFY(!look.tableExists(QStringLiteral("zw_czrz")));
    QVERIFY(!look.tableExists(QStringLiteral("zw_pzsd")));
    // The stamp still shows the newer version, so the refused open did not rewrite it either.
    QCOMPARE(schema::layoutVersion(look), schema::kKnownLayoutVersion + 1);
    // Stamped back with the known layout, the same books open.
    schema::setLayoutVersion(look, schema::kKnownLayoutVersion);
    // look is closed before the books are opened again through the data module.
    look.close();
    dm.openAccountDb(name);
    QVERIFY(dm.account().isOpen());
}

#include "tst_session.moc"
