// The change log: one row for every change, written in the change's own transaction, kept
// through the table creation routines, listed by date and operator.

#include "TestBooks.h"
#include "books/Closing.h"
#include "changelog/ChangeLog.h"
#include "common/ImportTable.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SchemaUpgrade.h"
#include "masterdata/ChartImport.h"
#include "masterdata/ChartOfAccounts.h"
#include "masterdata/Operators.h"
#include "review/VoucherQuery.h"
#include "session/Logon.h"
#include "vouchers/Renumbering.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherModification.h"
#include "sets/Cleanup.h"

#include <QTest>
#include <functional>

using namespace qv;
using changelog::Kind;
using qv::test::money;
using qv::test::TestBooks;

namespace {

const QString kPassword = QStringLiteral("s3cret99");

// Builds the period the closing routines take from the session's work date, work year, code levels
// and operator. Each call therefore sees whatever session state setup left.
BooksPeriod period(TestBooks &books)
{
    return BooksPeriod{books.session().workDate, books.session().workYear, books.session().codeLevels(),
                       books.session().operatorName};
}

// Returns a new chart object on every call, bound to the session's code levels, work year and
// operator. The account cases build one for each find, modify or remove rather than keeping one.
ChartOfAccounts chart(TestBooks &books)
{
    return ChartOfAccounts(books.db(), books.session().codeLevels(), books.session().workYear,
                           books.session().operatorName);
}

// Cash 101, bank 102, income 401, expenses 501 with 50101 and 50102, and a balanced reviewed
// transfer (serial 3) and an unreviewed receipt (serial 7) in March 2014.
void smallBooks(TestBooks &books)
{
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3);
    books.makeAccount("50101", "办公费", "5", 3);
    books.makeAccount("50102", "差旅费", "5", 3);
    // Serial 3 gets a debit and a credit line of equal amount, so it balances. Serial 7 below has
    // only a credit line.
    books.storeVoucherLine("2014-03-02", 3, 1, "3", "50101", money("10"), {});
    books.storeVoucherLine("2014-03-02", 3, 1, "3", "401", {}, money("10"));
    books.storeVoucherLine("2014-03-09", 7, 1, "1", "401", {}, money("25"));
    // Only serial 3 is marked here. That is why refusedChangeWritesNoRow can expect deleting
    // serial 3 and closing the month to be refused.
    books.db().execSql("update zw_pz set k_fhf='1', k_fh='admin' where k_lsh=3");
}

void reviewAll(TestBooks &books) { books.db().execSql("update zw_pz set k_fhf='1', k_fh='admin'"); }

// One logged operation. setup runs after smallBooks and before the log table is ensured. change
// returns true on success and is the only step whose log row is counted. kind is what the newest
// row must carry.
struct Case {
    const char *name;
    Kind kind;
    std::function<void(TestBooks &)> setup;
    std::function<bool(TestBooks &)> change;
    const char *probe; // what the change alters: must move on success and stay on failure
};

// Built once as a function-local static, so both data functions index the same list. Only a row's
// index travels through the QTest data, and each test looks the Case up again by it.
const QList<Case> &cases()
{
    static const QList<Case> list = {
        {"voucher saved", Kind::VoucherSaved, {},
         [](TestBooks &b) {
             VoucherEntry entry(b.db(), b.session(), b.entrySession());
             // Two transfer rows with equal and opposite amounts, so the saved voucher balances.
             for (auto [code, debit, credit] : {std::tuple{"50101", "12", "0"}, std::tuple{"50102", "0", "12"}}) {
                 const qint64 id = entry.addRow(VoucherKind::Transfer);
                 entry.setLineAccount(id, QString::fromLatin1(code));
                 entry.setSummary(id, QStringLiteral("差旅"));
                 entry.setTransferAmounts(id, money(debit), money(credit));
             }
             VoucherHeader h;
             h.date = QStringLiteral("2014-03-15");
             // The header carries only a date. The case succeeds only if save reports ok in its
             // outcome.
             return entry.save(VoucherKind::Transfer, h).outcome.ok;
         },
         "select count(*) from zw_pz"},
        {"voucher deleted", Kind::VoucherDeleted, {},
         [](TestBooks &b) { return voucherquery::deleteVoucher(b.db(), "admin", "2014-03-09", 7).ok; },
         "select count(*) from zw_pz"},
        {"voucher reviewed", Kind::VoucherReviewed, {},
         [](TestBooks &b) { return voucherquery::setVoucherReview(b.db(), "admin", "2014-03-09", 7, true).ok; },
         "select group_concat(k_fhf) from zw_pz"},
        {"voucher unreviewed", Kind::VoucherUnreviewed, {},
         [](TestBooks &b) { return voucherquery::setVoucherReview(b.db(), "admin", "2014-03-02", 3, false).ok; },
         "select group_concat(k_fhf) from zw_pz"},
        {"batch review", Kind::VoucherReviewed, {},
         [](TestBooks &b) {
             VoucherQueryRow row;
             row.date = QStringLiteral("2014-03-09");
             row.serial = 7;
             // The same row is passed twice. The case counts as a success only when setCheck
             // reports one voucher, so the duplicate must not be counted again.
             return voucherquery::setCheck(b.db(), "admin", {row, row}, true).vouchers == 1;
         },
         "select group_concat(k_fhf) from zw_pz"},
        {"renumbered", Kind::VouchersRenumbered, {},
         [](TestBooks &b) { return renumbering::renumberMonth(b.db(), "2014-03", "admin").outcome.ok; },
         "select group_concat(k_lsh) from zw_pz"},
        {"month closed", Kind::MonthClosed, reviewAll,
         [](TestBooks &b) { return closing::closeMonth(b.db(), period(b)).ok; },
         "select group_concat(k_gzfh) from zw_pz"},
        {"month reopened", Kind::MonthReopened,
         [](TestBooks &b) {
             reviewAll(b);
             // QVERIFY in a void lambda returns only from the lambda. QTest still records the
             // failure for the running test.
             QVERIFY(closing::closeMonth(b.db(), period(b)).ok);
         },
         [](TestBooks &b) { return closing::reopenMonth(b.db(), period(b)).ok; },
         "select group_concat(k_gzfh) from zw_pz"},
        {"posting undone", Kind::PostingUndone,
         [](TestBooks &b) {
             reviewAll(b);
             QVERIFY(closing::closeMonth(b.db(), period(b)).ok);
         },
         [](TestBooks &b) { return closing::undoPosting(b.db(), period(b)).ok; },
         "select count(*) from zw_mxz"},
        {"new year", Kind::NewYear,
         [](TestBooks &b) {
             // Moves every voucher into month 12 and sets k_fhf, k_gzfh and k_byjz. The date's day
             // part is kept from position 8 on, so a 'YYYY-MM-DD' value becomes 'YYYY-12-DD'.
             b.db().execSql("update zw_pz set k_fhf='1', k_gzfh='1', k_byjz='1', k_yue='12', "
                            "k_rq='2014-12' || substr(k_rq,8)");
         },
         [](TestBooks &b) {
             // The probe counts account rows for the following year, which must appear when the
             // new year is generated.
             return closing::generateNewYear(b.db(), period(b), {}, closing::IncomeBalances::Keep).ok;
         },
         "select count(*) from zw_kmzh where k_nian='2015'"},
        {"account added", Kind::AccountAdded, {},
         [](TestBooks &b) {
             Account a;
             a.code = QStringLiteral("50103");
             a.name = QStringLiteral("会议费");
             a.accountClass = QStringLiteral("5");
             a.bookKind = 3;
             return chart(b).add(a).ok;
         },
         "select count(*) from zw_kmzh"},
        {"account modified", Kind::AccountModified, {},
         [](TestBooks &b) {
             // Only the name changes, which is exactly what the probe reads. The found account's
             // id tells modify which row to replace.
             Account a = *chart(b).find(QStringLiteral("50102"));
             a.name = QStringLiteral("差旅交通费");
             return chart(b).modify(a.id, a).ok;
         },
         "select k_km from zw_kmzh where k_kmdh='50102'"},
        {"account deleted", Kind::AccountDeleted, {},
         [](TestBooks &b) { return chart(b).remove(QStringLiteral("102")).ok; },
         "select count(*) from zw_kmzh"},
        {"chart imported", Kind::ChartImported, {},
         [](TestBooks &b) {
             // The new chart keeps the accounts the vouchers use.
             ImportTable t;
             // The header comes from columns(), and every row is sized to it. t.column then places
             // each value by field name, whatever the column order.
             t.header = chartimport::columns();
             for (const auto &[code, name] : {std::pair{"101", "库存现金"}, {"401", "会费"}, {"501", "支出"},
                                              {"50101", "办公"}}) {
                 QVariantList row(t.header.size());
                 row[t.column("k_kmdh")] = QString::fromUtf8(code);
                 row[t.column("k_km")] = QString::fromUtf8(name);
                 row[t.column("k_kmlx")] = 1.0;
                 row[t.column("k_jdfx")] = 1.0;
                 row[t.column("k_zhzl")] = 1.0;
                 t.rows << row;
             }
             // The import covers the 2014 year. Only the outcome's ok flag decides the result.
             return chartimport::importChart(b.db(), b.session().codeLevels(), "2014", t, "admin").outcome.ok;
         },
         "select group_concat(k_km) from zw_kmzh"},
        {"operator added", Kind::OperatorAdded, {},
         [](TestBooks &b) {
             return Operators(b.db(), "admin").add({QStringLiteral("clerk"), kPassword, kPassword, {}, {}}).ok;
         },
         "select group_concat(u_name) from zw_user"},
        {"operator rights changed", Kind::OperatorModified,
         [](TestBooks &b) { b.makeOperator("clerk", "", "11000000"); },
         [](TestBooks &b) {
             Operators ops(b.db(), "admin");
             // Takes the last listed operator as the clerk made in setup. This relies on list()
             // ordering the clerk after admin.
             const Operator clerk = ops.list().last();
             RightTicks ticks = Operators::ticksOf(clerk.rights);
             ticks[0][3] = true; // may close the month
             return ops.modify(clerk.id, {clerk.name, kPassword, kPassword, {}, ticks}).ok;
         },
         "select group_concat(u_zwcl||u_pwd) from zw_user"},
        {"operator deleted", Kind::OperatorDeleted,
         [](TestBooks &b) { b.makeOperator("clerk", "", "11000000"); },
         [](TestBooks &b) {
             Operators ops(b.db(), "admin");
             return ops.remove(ops.list().last().id).ok;
         },
         "select group_concat(u_name) from zw_user"},
        {"voucher modified", Kind::VoucherModified,
         [](TestBooks &b) { b.db().execSql("update zw_pz set k_fhf='0', k_fh='', k_zz='admin' where k_lsh=3"); },
         [](TestBooks &b) {
             // Setup undid the mark that smallBooks put on serial 3 and set k_zz to admin before
             // this load runs.
             VoucherModification modification(b.db(), b.session(), b.entrySession());
             const ModifyLoad loaded = modification.load("2014-03-02", 3);
             // A failed load ends the case as a failed change, with nothing saved.
             if (!loaded)
                 return false;
             VoucherHeader h;
             h.date = QStringLiteral("2014-03-04");
             // Saves with a new date. The probe concatenates every k_rq, so the moved date alters
             // it.
             return modification.save(loaded.header, h).outcome.ok;
         },
         "select group_concat(k_rq) from zw_pz"},
        {"data cleaned", Kind::DataCleaned, {},
         [](TestBooks &b) { return cleanup::run(b.ctx(), cleanup::Choice::KeepBasics).outcome.ok; },
         "select count(*) from zw_pz"},
        {"password changed", Kind::PasswordChanged, {},
         [](TestBooks &b) { return logon::changePassword(b.db(), "admin", "", kPassword, kPassword).ok; },
         "select u_pwd from zw_user where u_name='admin'"},
    };
    return list;
}

// Counts rows in zw_czrz, the table every test here treats as the change log.
int logRows(SqlConnection &db) { return db.lookupValue("select count(*) from zw_czrz").toInt(); }

} // namespace

// Each test builds its own TestBooks, so cases share no database state.
class TstChangeLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyChangeRecordsOneRow_data();
    void everyChangeRecordsOneRow();
    // Reuses the same rows, so every success case is paired with a run where the log write is
    // forced to fail.
    void engineErrorLeavesNeitherChangeNorRow_data() { everyChangeRecordsOneRow_data(); }
    void engineErrorLeavesNeitherChangeNorRow();
    void refusedChangeWritesNoRow();
    void logSurvivesTableCreationAndRefusesEdits();
    void upgradeAddsTheLogOnce();
    void listByDateAndOperator();
    void onlyTheBuiltInAdministratorReads();
};

void TstChangeLog::everyChangeRecordsOneRow_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases().at(i).name) << i;
}

void TstChangeLog::everyChangeRecordsOneRow()
{
    QFETCH(int, index);
    const Case &c = cases().at(index);
    TestBooks books;
    smallBooks(books);
    if (c.setup)
        c.setup(books);
    // The baseline count and probe are read after setup. Only what the change itself writes is
    // measured.
    changelog::ensureTable(books.db());
    const int before = logRows(books.db());
    // The probe is kept as a string. One comparison then covers counts, concatenated flags and
    // single values alike.
    const QString probe = books.db().lookupValue(QString::fromLatin1(c.probe));

    QVERIFY(c.change(books));

    // The change must alter the probe, so a case that reports success without doing anything fails
    // here.
    QVERIFY(books.db().lookupValue(QString::fromLatin1(c.probe)) != probe);
    QCOMPARE(logRows(books.db()), before + 1);
    // Empty bounds list every entry. The last one is taken as the row the change just wrote.
    const changelog::Entry e = changelog::list(books.db(), {}, {}).last();
    QCOMPARE(e.kindCode, changelog::kindCode(c.kind));
    QCOMPARE(e.operatorName, QStringLiteral("admin"));
    QVERIFY(!e.object.isEmpty());
    // Compares only the first 10 characters, the date part of the stored time.
    QCOMPARE(e.time.left(10), QDate::currentDate().toString("yyyy-MM-dd"));
    // On failure, QVERIFY2 prints the detail text so a leaked value can be seen.
    QVERIFY2(!(e.object + e.detail).contains(kPassword), qPrintable(e.detail));
}

// A log row that cannot be written takes its change down with it.
void TstChangeLog::engineErrorLeavesNeitherChangeNorRow()
{
    QFETCH(int, index);
    const Case &c = cases().at(index);
    TestBooks books;
    smallBooks(books);
    if (c.setup)
        c.setup(books);
    SqlConnection &db = books.db();
    changelog::ensureTable(db);
    const int before = logRows(db);
    const QString probe = db.lookupValue(QString::fromLatin1(c.probe));
    // Arms failWhen on inserts into zw_czrz with the message "forced", so any attempt to write a
    // log row errors.
    test::failWhen(db, "fail_log", "before insert on zw_czrz", {}, "forced");

    bool ok = true;
    // A change may report failure through its result or by throwing DbError. Both count as not ok.
    try {
        ok = c.change(books);
    } catch (const DbError &) {
        ok = false;
    }

    QVERIFY(!ok);
    // An unchanged probe shows the change was rolled back together with its log row.
    QCOMPARE(db.lookupValue(QString::fromLatin1(c.probe)), probe);
    QCOMPARE(logRows(db), before);
}

void TstChangeLog::refusedChangeWritesNoRow()
{
    TestBooks books;
    smallBooks(books);
    SqlConnection &db = books.db();
    changelog::ensureTable(db);
    QVERIFY(!voucherquery::deleteVoucher(db, "admin", "2014-03-02", 3).ok); // reviewed
    QVERIFY(!closing::closeMonth(db, period(books)).ok);                    // an unreviewed voucher
    QVERIFY(!chart(books).remove("501").ok);                                // has sub-accounts
    QVERIFY(!logon::changePassword(db, "admin", "wrong", "x", "x").ok);
    // March is the only month with vouchers, so renumbering April moves nothing and must log
    // nothing.
    QCOMPARE(renumbering::renumberMonth(db, "2014-04", "admin").changed, 0); // nothing to move
    // None of the four refused calls nor the empty renumbering may add a row.
    QCOMPARE(logRows(db), 0);
}

void TstChangeLog::logSurvivesTableCreationAndRefusesEdits()
{
    TestBooks books;
    SqlConnection &db = books.db();
    changelog::record(db, "admin", Kind::VoucherSaved, "2014-03-01 第1号");
    schema::recreateBusinessTables(db);
    schema::createAllTables(db, "2014-03-15"); // 删除所有数据
    QCOMPARE(logRows(db), 1);
    // Direct SQL edits and deletes on the log must both throw DbError, so rows cannot be altered
    // or emptied.
    QVERIFY_THROWS_EXCEPTION(DbError, db.execSql("update zw_czrz set rz_czy='someone'"));
    QVERIFY_THROWS_EXCEPTION(DbError, db.execSql("delete from zw_czrz"));
    QCOMPARE(changelog::list(db, {}, {}).first().operatorName, QStringLiteral("admin"));
}

void TstChangeLog::upgradeAddsTheLogOnce()
{
    TestBooks books;
    SqlConnection &db = books.db();
    // A server set has its log from its first opening on (DataModule::openAccountDb).
    if (!db.isServer()) {
        // On a non-server set the fresh books have no log table yet. Listing then returns nothing
        // instead of failing.
        QVERIFY(!db.tableExists(changelog::kTable));
        QVERIFY(changelog::list(db, {}, {}).isEmpty()); // a set without the log lists nothing
    }
    const CodeLevels levels = books.session().codeLevels();
    // updateCwgl is expected to report UpToDate even though it adds the log table.
    QCOMPARE(schemaupgrade::updateCwgl(db, levels), schemaupgrade::Step::UpToDate);
    QVERIFY(db.tableExists(changelog::kTable));
    changelog::record(db, "admin", Kind::MonthClosed, "2014-03");
    // A second upgrade after a row is recorded must leave that row in place, so the count stays at
    // 1.
    schemaupgrade::updateCwgl(db, levels);
    QCOMPARE(logRows(db), 1);
}

void TstChangeLog::listByDateAndOperator()
{
    TestBooks books;
    SqlConnection &db = books.db();
    changelog::ensureTable(db);
    // The times sit at the last second of one day and the first second of the next. This lets the
    // range tests check both bounds.
    const QList<QStringList> rows = {
        {"2026-11-30 23:59:59", "admin", "month.close"},
        {"2026-12-01 00:00:00", "clerk", "voucher.save"},
        {"2026-12-13 23:59:59", "admin", "voucher.delete"},
        {"2026-12-14 00:00:00", "admin", "something.later"},
    };
    // Inserted directly, bypassing record, so the times and kind codes are exactly as listed.
    for (const QStringList &r : rows)
        db.execSql("insert into zw_czrz (rz_sj,rz_czy,rz_lx,rz_dx,rz_nr) values (?,?,?,'x','')", {r[0], r[1], r[2]});

    // Lists the matching entries and keeps characters 5 to 9 of each time, the month-day part,
    // joined by spaces.
    auto times = [&](const QString &from, const QString &to, const QString &who) {
        QStringList out;
        for (const changelog::Entry &e : changelog::list(db, from, to, who))
            out << e.time.mid(5, 5);
        return out.join(' ');
    };
    QCOMPARE(times("2026-12-01", "2026-12-13", {}), QStringLiteral("12-01 12-13")); // both ends whole days
    QCOMPARE(times({}, "2026-12-01", {}), QStringLiteral("11-30 12-01"));
    // With only a start day and an operator, admin's two rows from the second day on are kept. The
    // clerk's row and the earlier admin row are left out.
    QCOMPARE(times("2026-12-02", {}, "admin"), QStringLiteral("12-13 12-14"));
    QCOMPARE(times({}, {}, "clerk"), QStringLiteral("12-01"));
    // An operator with no rows gives an empty list, which joins to an empty string.
    QCOMPARE(times({}, {}, "nobody"), QString());

    // Converts entries into a RowTable with the log's five columns. rz_lx shows a display name for
    // a known code and the raw code for an unknown one.
    const RowTable t = changelog::table(changelog::list(db, {}, {}));
    QCOMPARE(t.fields(), (QStringList{"rz_sj", "rz_czy", "rz_lx", "rz_dx", "rz_nr"}));
    QCOMPARE(t.value(0, "rz_lx").toString(), QStringLiteral("月末结帐"));
    QCOMPARE(t.value(3, "rz_lx").toString(), QStringLiteral("something.later")); // a code of a later release
    // Each operator appears once, in sorted order, although admin has three rows.
    QCOMPARE(changelog::operatorsInLog(db), (QStringList{"admin", "clerk"}));
}

void TstChangeLog::onlyTheBuiltInAdministratorReads()
{
    TestBooks books;
    SqlConnection &db = books.db();
    books.makeOperator("clerk", "", "11111111");
    // The clerk gets every system right yet still may not read. Reading is therefore not granted
    // through rights.
    db.execSql("update zw_user set u_xtsz='111111111' where u_name='clerk'"); // every system right
    QVERIFY(changelog::mayRead(db, "admin"));
    QVERIFY(!changelog::mayRead(db, "clerk"));
    QVERIFY(!changelog::mayRead(db, "nobody"));
    // After admin is renamed to chief, reading is still allowed. The check follows the built-in
    // account, not the name "admin".
    db.execSql("update zw_user set u_name='chief' where u_name='admin'");
    QVERIFY(changelog::mayRead(db, "chief"));
}

QTEST_GUILESS_MAIN(TstChangeLog)
#include "tst_changelog.moc"
