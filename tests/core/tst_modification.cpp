// Voucher modification: the round trip of a stored voucher through the working lines, the
// refusals of the save, rollback on an engine error, and lines whose account has left the chart.

#include "TestBooks.h"

#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherModification.h"

#include <QSqlQuery>
#include <QTest>

using namespace qv;
using qv::test::failWhen;
using qv::test::stopFailing;
using qv::test::money;

namespace {

void makeChart(test::TestBooks &books)
{
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3);
    books.makeAccount("50101", "办公费", "5", 3);
    books.makeAccount("50102", "差旅费", "5", 3);
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','',''),('02','财务科','','')");
}

qint64 keyLine(VoucherEntry &entry, VoucherKind kind, const QString &code, const QString &summary, const char *amount)
{
    const qint64 id = entry.addRow(kind);
    entry.setLineAccount(id, code);
    entry.setSummary(id, summary);
    entry.setAmount(id, money(amount));
    return id;
}

// A payment voucher of the 3rd: 50101 split 60/40 over two departments, 50102 of 25; paid by
// 电汇 (code 4) with cheque 778. Then a receipt of the same month, so serial 1 is not the last.
void storePayment(test::TestBooks &books)
{
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const qint64 split = keyLine(entry, VoucherKind::Payment, "50101", "办公用品", "0");
    entry.addDepartmentAmount(split, "01", money("60"), 1);
    entry.addDepartmentAmount(split, "02", money("40"), 1);
    QVERIFY(entry.confirmDepartments(split, 1).ok);
    keyLine(entry, VoucherKind::Payment, "50102", "车费", "25");
    VoucherHeader h;
    h.date = "2014-03-03";
    h.headerAccount = "102";
    h.settlementCode = "4";
    h.chequeNo = "778";
    h.attachments = "2";
    QVERIFY(entry.saveFkpz(h).outcome.ok);
    keyLine(entry, VoucherKind::Receipt, "401", "会费", "5");
    h.date = "2014-03-05";
    QVERIFY(entry.saveSkpz(h).outcome.ok);
}

// Everything stored of the vouchers and their department amounts, to see that nothing moved.
QString stored(SqlConnection &db)
{
    QStringList out;
    QSqlQuery q = db.openSelect("select k_id,k_rq,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_jf,k_df,k_dfkm,k_zpl,k_zph,k_bm,"
                                "k_fj,k_zz,k_fhf from zw_pz order by k_id");
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 16; ++i)
            row << q.value(i).toString();
        out << row.join('|');
    }
    QSqlQuery d = db.openSelect("select id,k_bm,k_id,k_je,k_jdfx from zw_pzdept order by id");
    while (d.next())
        out << QStringLiteral("dept %1|%2|%3|%4|%5")
                   .arg(d.value(0).toString(), d.value(1).toString(), d.value(2).toString(), d.value(3).toString(),
                        d.value(4).toString());
    return out.join('\n');
}

VoucherHeader headerOf(const StoredVoucherHeader &s, const QString &date)
{
    VoucherHeader h;
    h.date = date;
    h.headerAccount = s.headerAccount;
    h.settlementCode = s.settlementCode;
    h.chequeNo = s.chequeNo;
    h.attachments = s.attachments;
    return h;
}

} // namespace

class TstModification : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripMovesWithinTheMonth();
    void refusedSavesLeaveTheVoucher_data();
    void refusedSavesLeaveTheVoucher();
    void engineErrorLeavesTheVoucherAsItWas();
    void lineWhoseAccountLeftTheChart();
    void openAtAnotherDesk();
};

void TstModification::roundTripMovesWithinTheMonth()
{
    test::TestBooks books;
    makeChart(books);
    storePayment(books);
    const QStringList oldIds =
        books.db().lookupValue("select group_concat(k_id) from zw_pz where k_lsh=1").split(',');

    VoucherModification modification(books.db(), books.session(), books.entrySession());
    const ModifyLoad loaded = modification.load("2014-03-03", 1);
    QVERIFY2(loaded.outcome.ok, qPrintable(loaded.outcome.message));
    QVERIFY(loaded.notice.isEmpty());
    QCOMPARE(loaded.header.kind, VoucherKind::Payment);
    QCOMPARE(loaded.header.kindNumber, 1);
    QCOMPARE(loaded.header.settlementCode, QStringLiteral("4"));
    QCOMPARE(loaded.header.chequeNo, QStringLiteral("778"));
    QCOMPARE(loaded.header.headerAccountLabel, QStringLiteral("银行存款..."));

    // The lines come back as keyed, the split line marked and its split listed.
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    QList<WorkLine> lines = entry.lines(VoucherKind::Payment);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).name, QStringLiteral("办公费"));
    QCOMPARE(lines.at(0).amount, money("100"));
    QCOMPARE(lines.at(0).departmentCell, QStringLiteral("是"));
    QCOMPARE(lines.at(1).amount, money("25"));
    const std::optional<DepartmentSplit> split = entry.openDepartments(lines.at(0).id);
    QVERIFY(split);
    QCOMPARE(split->rows.size(), 2);
    QCOMPARE(split->total, money("100"));

    // A line is added and the voucher moves from the 3rd to the 20th.
    keyLine(entry, VoucherKind::Payment, "401", "杂费", "7.5");
    const SaveResult saved = modification.save(loaded.header, headerOf(loaded.header, "2014-03-20"));
    QVERIFY2(saved.outcome.ok, qPrintable(saved.outcome.message));
    QCOMPARE(saved.serial, 1);
    QCOMPARE(saved.kindNumber, 1);
    QCOMPARE(saved.linesWritten, 3);

    SqlConnection &db = books.db();
    QCOMPARE(db.lookupValue("select group_concat(k_rq||'#'||k_lsh||'#'||k_kjh||'#'||k_hang||'#'||k_zpl||'#'||k_zph) from "
                            "(select * from zw_pz where k_pzzl='2' order by k_id)"),
             QStringLiteral("2014-03-20#1#1#1#4#778,2014-03-20#1#1#2#4#778,2014-03-20#1#1#3#4#778"));
    QCOMPARE(db.lookupValue("select count(*) from zw_pz where k_rq='2014-03-03'"), QStringLiteral("0"));
    // New identities; the department rows follow the split line to its new one.
    for (qint64 id : saved.storedIds)
        QVERIFY(!oldIds.contains(QString::number(id)));
    QCOMPARE(db.lookupValue("select group_concat(k_id||':'||k_bm||':'||k_je) from (select * from zw_pzdept order by id)"),
             QStringLiteral("%1:01:600000,%1:02:400000").arg(saved.storedIds.first()));
    QCOMPARE(db.lookupValue("select count(*) from work.zw_pztmp"), QStringLiteral("0"));
    QCOMPARE(db.lookupValue("select count(*) from work.zw_pzdepttmp"), QStringLiteral("0"));
    // The other voucher of the month is untouched and numbers go on after both.
    QCOMPARE(db.lookupValue("select k_lsh from zw_pz where k_pzzl='1'"), QStringLiteral("2"));
}

void TstModification::refusedSavesLeaveTheVoucher_data()
{
    QTest::addColumn<QString>("newDate");
    QTest::addColumn<bool>("blankAll");
    QTest::addColumn<QString>("message");
    QTest::newRow("moved into another month")
        << "2014-04-01" << false << "只能修改与工作日期同月的凭证，不能修改跨月份的凭证！";
    QTest::newRow("moved onto a date sharing its serial")
        << "2014-03-25" << false << "日期为2014-03-25、流水号为1的凭证已经存在，不能把凭证改到这一天！";
    QTest::newRow("every line blanked") << "2014-03-03" << true << VoucherModification::msgNothingLeft();
    QTest::newRow("reviewed since it was loaded") << "2014-03-03" << false << "已审核的凭证不能修改！";
    // Closing has passed the month since (April closed on imported vouchers): the voucher could
    // never be posted again.
    QTest::newRow("month passed by closing since it was loaded")
        << "2014-03-10" << false << "该月份已经结帐，不能录入凭证！";
}

void TstModification::refusedSavesLeaveTheVoucher()
{
    QFETCH(QString, newDate);
    QFETCH(bool, blankAll);
    QFETCH(QString, message);
    test::TestBooks books;
    makeChart(books);
    storePayment(books);
    // An imported voucher shares serial 1 on another date.
    books.storeVoucherLine("2014-03-25", 1, 1, "3", "50101", money("1"), {});
    VoucherModification modification(books.db(), books.session(), books.entrySession());
    const ModifyLoad loaded = modification.load("2014-03-03", 1);
    QVERIFY(loaded.outcome.ok);
    if (QTest::currentDataTag() == QByteArray("month passed by closing since it was loaded")) {
        books.storeVoucherLine("2014-04-02", 1, 1, "3", "50101", money("1"), {});
        books.db().execSql("update zw_pz set k_fhf='1',k_gzfh='1',k_byjz='1' where k_rq='2014-04-02'");
    }
    const QString before = stored(books.db());

    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    if (blankAll)
        for (const WorkLine &l : entry.lines(VoucherKind::Payment))
            entry.setSummary(l.id, "");
    if (QTest::currentDataTag() == QByteArray("reviewed since it was loaded"))
        books.db().execSql("update zw_pz set k_fhf='1',k_fh='审核人' where k_rq='2014-03-03'");
    const SaveResult r = modification.save(loaded.header, headerOf(loaded.header, newDate));
    QCOMPARE(r.outcome.message, message);
    QVERIFY(!r.outcome.ok);
    if (!QByteArray(QTest::currentDataTag()).startsWith("reviewed"))
        QCOMPARE(stored(books.db()), before);
    QCOMPARE(entry.lines(VoucherKind::Payment).size(), 2);
}

void TstModification::engineErrorLeavesTheVoucherAsItWas()
{
    test::TestBooks books;
    makeChart(books);
    storePayment(books);
    VoucherModification modification(books.db(), books.session(), books.entrySession());
    const ModifyLoad loaded = modification.load("2014-03-03", 1);
    QVERIFY(loaded.outcome.ok);
    const QString before = stored(books.db());
    // The second new row fails, after the old rows are gone and the first new one is written.
    failWhen(books.db(), "boom", "before insert on zw_pz", "new.k_hang=2", "磁盘已满");
    const SaveResult r = modification.save(loaded.header, headerOf(loaded.header, "2014-03-10"));
    QVERIFY(!r.outcome.ok);
    QVERIFY(r.engineError);
    QVERIFY2(r.outcome.message.contains("磁盘已满"), qPrintable(r.outcome.message));
    QCOMPARE(stored(books.db()), before);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    QCOMPARE(entry.lines(VoucherKind::Payment).size(), 2);

    stopFailing(books.db(), "boom");
    QVERIFY(modification.save(loaded.header, headerOf(loaded.header, "2014-03-10")).outcome.ok);
    QCOMPARE(books.db().lookupValue("select count(*) from zw_pz where k_rq='2014-03-10' and k_lsh=1"),
             QStringLiteral("2"));
}

void TstModification::lineWhoseAccountLeftTheChart()
{
    test::TestBooks books;
    makeChart(books);
    storePayment(books);
    books.db().execSql("delete from zw_kmzh where k_kmdh='50102'");
    VoucherModification modification(books.db(), books.session(), books.entrySession());
    const ModifyLoad loaded = modification.load("2014-03-03", 1);
    QVERIFY(loaded.outcome.ok);
    QCOMPARE(loaded.notice, QStringLiteral("第2行“50102”的科目已不在本年度科目表中，请重新选择科目后再保存！"));
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const QList<WorkLine> lines = entry.lines(VoucherKind::Payment);
    QCOMPARE(lines.size(), 2); // shown, not silently dropped
    QCOMPARE(lines.at(1).code, QStringLiteral("50102"));
    QVERIFY(lines.at(1).name.isEmpty());

    const QString before = stored(books.db());
    const SaveResult refused = modification.save(loaded.header, headerOf(loaded.header, "2014-03-03"));
    QCOMPARE(refused.outcome.message, QStringLiteral("第2行的科目“50102”不存在或不是明细科目，请重新选择！"));
    QCOMPARE(stored(books.db()), before);

    QVERIFY(entry.setLineAccount(lines.at(1).id, "401").ok);
    QVERIFY(modification.save(loaded.header, headerOf(loaded.header, "2014-03-03")).outcome.ok);
    QCOMPARE(books.db().lookupValue("select group_concat(k_kmdh) from (select k_kmdh from zw_pz where k_lsh=1 and "
                                    "k_pzzl='2' order by k_id)"),
             QStringLiteral("50101,401"));
}

// On a server, a voucher open in 凭证修改 at one desk is refused at another, named by the
// operator who has it, until it is saved, left, or that desk goes away.
void TstModification::openAtAnotherDesk()
{
    if (!test::onServer())
        QSKIP("several desks share books only on a server");
    test::TestBooks books;
    makeChart(books);
    storePayment(books);
    DataModule other(books.home());
    other.openAccountDb(books.setName());
    const EntrySession otherEntry = EntrySession::start(other.account(), "admin");
    VoucherModification here(books.db(), books.session(), books.entrySession());
    VoucherModification there(other.account(), books.session(), otherEntry);

    const ModifyLoad loaded = here.load("2014-03-03", 1);
    QVERIFY(loaded.outcome.ok);
    const QString busy = QStringLiteral("该凭证正在被admin修改！");
    QCOMPARE(there.canModify("2014-03-03", 1).message, busy);
    QCOMPARE(there.load("2014-03-03", 1).outcome.message, busy);
    // Another voucher is free.
    QVERIFY(there.load("2014-03-05", 2).outcome.ok);

    // Saved at this desk: free again, and now open at the other one.
    VoucherHeader h;
    h.date = loaded.header.date;
    h.headerAccount = loaded.header.headerAccount;
    h.settlementCode = loaded.header.settlementCode;
    h.chequeNo = loaded.header.chequeNo;
    const SaveResult saved = here.save(loaded.header, h);
    QVERIFY2(saved.outcome.ok, qPrintable(saved.outcome.message));
    QVERIFY(there.load("2014-03-03", 1).outcome.ok);
    QCOMPARE(here.load("2014-03-03", 1).outcome.message, busy);
    // Left without saving.
    there.release();
    QVERIFY(here.load("2014-03-03", 1).outcome.ok);
    // A desk that goes away (its program ends, or is killed) leaves nothing marked.
    QVERIFY(there.load("2014-03-05", 2).outcome.ok);
    here.release();
    other.closeAccountDb();
    // The server lets go of a closed connection's locks as its session ends, a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(here.load("2014-03-05", 2).outcome.ok, 10000);
}

QTEST_GUILESS_MAIN(TstModification)
#include "tst_modification.moc"
