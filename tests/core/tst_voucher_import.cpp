// Voucher import from a sheet: row verdicts, what is stored, refusals of whole files, one
// transaction. Sheets are written as workbooks and read back the way the window reads them.

#include "SheetImport.h"
#include "SheetWriter.h"
#include "TestBooks.h"
#include "changelog/ChangeLog.h"
#include "db/DbError.h"
#include "masterdata/UnionChart.h"
#include "vouchers/VoucherImport.h"
#include "vouchers/VoucherModification.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using qv::test::failWhen;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// One sheet row: the usual columns, and any other column by name. Numbers are written as
// numbers, texts as texts, as a bookkeeper's sheet would hold them.
struct Row {
    // The defaults make one valid receipt line: kind 3, serial 1, dated 2014-03-10, with 100 on
    // the credit side of 401. sheetOf adds counter account 102 unless `other` supplies k_dfkm.
    // Doubles are used so that these cells are written as number cells.
    QVariant year = 2014.0, month = 3.0, day = 10.0, kind = 3.0, serial = 1.0;
    QVariant account = QStringLiteral("401");
    QVariant debit = {};
    QVariant credit = 100.0;
    // Any other column, keyed by name. These entries are written into the sheet unchanged,
    // including BadCell values and explicit empty texts.
    QHash<QString, QVariant> other = {};
};

} // namespace

// Registered so that QList<Row> can serve as a QTest data column.
Q_DECLARE_METATYPE(Row)

namespace {

// The columns sheetOf declares with ColumnFormat::Number. Every other column of
// voucherimport::columns() is declared Text.
const QStringList kNumberColumns{"k_nian", "k_yue", "k_ri", "k_pzzl", "k_lsh", "k_kjh", "k_hang",
                                 "k_jf", "k_df", "k_hl", "k_wbjf", "k_wbdf"};

// The rows written to an .xlsx workbook (without the columns named in `drop`) and read back.
// A BadCell (an error value, a formula without value) cannot be written: it is written empty and
// put into the table read back, as the reader gives it.
ImportTable sheetOf(const QList<Row> &rows, const QStringList &drop = {})
{
    // Holds each BadCell's row index, column name and value, so the cell can be put back into the
    // table after it has been read.
    QList<std::tuple<int, QString, QVariant>> bad;
    sheet::WriteTable table;
    table.sheetName = QStringLiteral("凭证");
    QStringList names;
    for (const QString &name : voucherimport::columns()) {
        // A dropped column is left out of the header as well, which is how a sheet with a missing
        // column is produced.
        if (drop.contains(name))
            continue;
        names << name;
        table.columns << sheet::WriteColumn{
            name, kNumberColumns.contains(name) ? sheet::ColumnFormat::Number : sheet::ColumnFormat::Text};
    }
    for (const Row &r : rows) {
        QHash<QString, QVariant> cells = r.other;
        cells.insert("k_nian", r.year);
        cells.insert("k_yue", r.month);
        cells.insert("k_ri", r.day);
        cells.insert("k_pzzl", r.kind);
        cells.insert("k_lsh", r.serial);
        cells.insert("k_kmdh", r.account);
        cells.insert("k_jf", r.debit);
        cells.insert("k_df", r.credit);
        // The usual fields above overwrite entries of the same name in `other`. k_dfkm is the
        // exception: a value from `other` wins over the default 102, even when that value is
        // empty.
        if (!cells.contains("k_dfkm"))
            cells.insert("k_dfkm", QStringLiteral("102"));
        QVariantList row;
        for (const QString &name : names) {
            const QVariant cell = cells.value(name);
            if (cell.typeId() == qMetaTypeId<importcells::BadCell>()) {
                // The index is taken before the row is appended, so it is this row's position. It
                // is reused on the table read back, which relies on the reader returning the data
                // rows in the same order, without the header.
                bad << std::tuple{int(table.rows.size()), name, cell};
                row << QVariant();
            } else {
                row << cell;
            }
        }
        table.rows << row;
    }
    // The directory and its workbook are removed when `dir` goes out of scope, which is after the
    // table has already been read into memory.
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.xlsx");
    if (!sheet::writeXlsx(path, table).ok)
        qFatal("could not write the test sheet");
    ImportTable read;
    if (!sheet::readImportTable(path, read).ok)
        qFatal("could not read the test sheet back");
    for (const auto &[row, name, cell] : bad)
        read.rows[row][read.column(name)] = cell;
    return read;
}

// Books of 2014 with a bank account and a few income, expense and receivable accounts.
void makeChart(TestBooks &books)
{
    // 102 is the counter account that every default Row names. The income, expense and receivable
    // accounts are made with makeAccount's default arguments.
    books.makeAccount("102", "银行存款", "1", 2);
    for (const auto &[code, name] : {std::pair{"135", "其他应收款"}, {"401", "会费收入"}, {"402", "拨缴经费收入"},
                                     {"501", "职工活动支出"}, {"502", "维权支出"}})
        books.makeAccount(code, name);
}

QStringList statuses(const voucherimport::Result &result)
{
    QStringList out;
    // One status for each log row, in log order. The log is ordered by date and then serial, not
    // by sheet order.
    for (const voucherimport::LogRow &row : result.log)
        out << row.status;
    return out;
}

QString stored(SqlConnection &db, const QString &columns, const QString &where = "1=1")
{
    QStringList rows;
    // Ordered by k_rq, k_lsh and k_hang, so the result does not depend on sheet order. Fields are
    // joined with ',' and rows with '|'. Both `columns` and `where` are pasted straight into the
    // SQL.
    QSqlQuery q = db.openSelect("select " + columns + " from zw_pz where " + where + " order by k_rq,k_lsh,k_hang");
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        rows << fields.join(',');
    }
    return rows.join('|');
}

// The status of a row taken without any remark. Rows that had marks or a department flag get a
// longer status with a remark appended.
const QString kTaken = QStringLiteral("凭证信息顺利导入");

} // namespace

class TstVoucherImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowVerdicts_data();
    void rowVerdicts();
    void storesTheSheetsColumns();
    void numbersLeftEmptyContinueTheMonth();
    void missingColumnRefusesTheFile();
    void engineErrorWritesNothing();
    void closedMonthsTakeNoVoucher();
    void departmentFlagWithoutDepartmentsIsDropped();
    void readsAnXlsMadeByCalc();
    void shippedTemplateImports();
};

void TstVoucherImport::rowVerdicts_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("expected"); // statuses in the order of the log (date, serial)

    const QString exists = QStringLiteral("该凭证信息已存在");
    const QString noAccount = QStringLiteral("该年度2014会计科目不存在");
    // Every row of a voucher that appears twice gets this status, including the rows of its first
    // appearance.
    const QString repeated = QStringLiteral("该凭证在导入文件中重复出现");

    // Serial 5 of 2014-03-10 is stored before each case.
    QTest::newRow("stored voucher refused, next one taken")
        << QList<Row>{{.serial = 5.0}, {.serial = 5.0, .account = "402"}, {.serial = 6.0}}
        << QStringList{exists, exists, kTaken};
    // A row can fail several checks, but only one status is logged. The message about the stored
    // voucher comes before the one about the unknown account.
    QTest::newRow("stored voucher's message wins over the account's")
        << QList<Row>{{.serial = 5.0, .account = "999"}} << QStringList{exists};
    // Both rows are serial 1, i.e. one receipt. The row with the unknown account is refused and
    // the other row is still taken.
    QTest::newRow("missing account refuses only its row")
        << QList<Row>{{.account = "999"}, {.account = "402"}} << QStringList{noAccount, kTaken};
    // The account is looked up in the chart of the row's own year, and the chart holds 401 only
    // for 2014.
    QTest::newRow("account of another year's chart")
        << QList<Row>{{.year = 2013.0}} << QStringList{QStringLiteral("该年度2013会计科目不存在")};
    // An unknown counter account and an empty one get the same message on a receipt and on a
    // payment. A transfer (kind 5) with an empty one is taken.
    QTest::newRow("receipt or payment without its counter account")
        << QList<Row>{{.other = {{"k_dfkm", "999"}}}, {.kind = 4.0, .serial = 2.0, .account = "501", .debit = 1.0, .credit = QVariant(),
                       .other = {{"k_dfkm", ""}}},
                      {.kind = 5.0, .serial = 3.0, .credit = 0.0, .other = {{"k_dfkm", ""}}}}
        << QStringList{"该年度2014对方科目不存在", "该年度2014对方科目不存在", kTaken};
    QTest::newRow("empty account") << QList<Row>{{.account = QVariant()}} << QStringList{"科目代号为空"};
    // The amounts arrive as text here. Text that is not a decimal number is refused, and the
    // message names the column it was in.
    QTest::newRow("text in an amount cell")
        << QList<Row>{{.credit = "一百"}, {.serial = 2.0, .debit = "12.3.4", .credit = QVariant()}}
        << QStringList{"金额格式不正确(k_df)", "金额格式不正确(k_jf)"};
    // 30 February, a two-digit year, month 13 and a day with a suffix all fail the same date
    // check.
    QTest::newRow("impossible and malformed dates")
        << QList<Row>{{.month = 2.0, .day = 30.0}, {.year = "14"}, {.month = 13.0}, {.day = "1日"}}
        << QStringList(4, "凭证日期不正确");
    // 3, 4 and 5 are the sheet's kind codes; storesTheSheetsColumns shows them stored as k_pzzl 1,
    // 2 and 3. A 9, a 1 and an empty cell are all refused.
    QTest::newRow("kind codes outside 3, 4, 5")
        << QList<Row>{{.kind = 9.0}, {.kind = 1.0, .serial = 2.0}, {.kind = QVariant(), .serial = 3.0}}
        << QStringList(3, "凭证类型不正确(应是3、4或5)");
    // 1.5 and an empty cell are both refused, because a serial must be a whole number.
    QTest::newRow("serial not a whole number")
        << QList<Row>{{.serial = 1.5}, {.serial = QVariant()}} << QStringList(2, "流水号不正确");
    // Review and posting marks are read and never taken, whatever they hold.
    QTest::newRow("mark other than 1 or 2") << QList<Row>{{.other = {{"k_fhf", "Y"}}}} << QStringList{kTaken};
    QTest::newRow("voucher entered twice in the sheet")
        << QList<Row>{{.serial = 1.0}, {.serial = 2.0}, {.serial = 1.0, .account = "402"}}
        << QStringList{repeated, repeated, kTaken};
    // Two lines of one voucher with the same k_hang make the whole voucher count as repeated.
    QTest::newRow("line number given twice")
        << QList<Row>{{.other = {{"k_hang", 1.0}}}, {.account = "402", .other = {{"k_hang", 1.0}}}}
        << QStringList{repeated, repeated};
    // A kind-3 row and a kind-4 row with the same date and serial form one voucher, so both rows
    // are refused.
    QTest::newRow("kinds differ within a voucher")
        << QList<Row>{{.kind = 3.0}, {.kind = 4.0, .account = "501", .debit = 100.0, .credit = QVariant()}}
        << QStringList(2, "同一凭证各行的凭证类型或会计号不一致");
    // A line in yuan and fen only, as voucher entry takes it: a transfer of 100.004 against
    // 100.00 was stored out of balance.
    QTest::newRow("more than two decimals")
        << QList<Row>{{.kind = 5.0, .account = "501", .debit = "100.004", .credit = QVariant()},
                      {.kind = 5.0, .account = "135", .credit = 100.0},
                      {.serial = 2.0, .credit = 50.004}}
        << QStringList{"金额最多两位小数(k_jf)", "借贷不平，该凭证未导入(借方0.00，贷方100.00)",
                       "金额最多两位小数(k_df)"};
    // One fen beyond the largest allowed amount, given as text.
    QTest::newRow("beyond a line's limit")
        << QList<Row>{{.credit = "1000000000000.00"}}
        << QStringList{"金额超出范围，单笔金额不能超过999,999,999,999.99(k_df)"};
    // The status names the column, and for an error value it also gives the error's text. A
    // BadCell with no text is reported as a formula without a result.
    QTest::newRow("cells without a value")
        << QList<Row>{{.credit = QVariant::fromValue(importcells::BadCell{"#DIV/0!"})},
                      {.serial = 2.0, .debit = QVariant::fromValue(importcells::BadCell{})},
                      {.serial = 3.0, .other = {{"k_zy", QVariant::fromValue(importcells::BadCell{"#N/A"})}}}}
        << QStringList{"k_df列是错误值#DIV/0!", "k_jf列是没有计算结果的公式", "k_zy列是错误值#N/A"};
    // Receipts take only credits and payments only debits, and a transfer line may not hold
    // amounts on both sides. The fourth row, a plain default receipt, is taken.
    QTest::newRow("amounts on the wrong side for the kind")
        << QList<Row>{{.debit = 100.0, .credit = QVariant()},
                      {.kind = 4.0, .serial = 2.0, .account = "501"},
                      {.kind = 5.0, .serial = 3.0, .account = "501", .debit = 100.0},
                      {.kind = 3.0, .serial = 4.0}}
        << QStringList{"收款凭证的金额应在贷方(k_df)", "付款凭证的金额应在借方(k_jf)",
                       "转帐凭证的一行不能同时有借方和贷方金额", kTaken};
    // 135 and 402 both exist in the chart, but neither is accepted as the counter account of a
    // receipt or a payment, whereas the default 102 is.
    QTest::newRow("receipt or payment whose counter account is not cash or bank")
        << QList<Row>{{.other = {{"k_dfkm", "135"}}},
                      {.kind = 4.0, .serial = 2.0, .account = "501", .debit = 1.0, .credit = QVariant(),
                       .other = {{"k_dfkm", "402"}}}}
        << QStringList{"收款凭证的对方科目应是现金或银行科目", "付款凭证的对方科目应是现金或银行科目"};
    // 100 debit against 90 credit: both rows carry the message with both totals, and the
    // zero-credit row of serial 2 is still taken.
    const QString unbalanced = QStringLiteral("借贷不平，该凭证未导入(借方100.00，贷方90.00)");
    QTest::newRow("unbalanced transfer refused whole")
        << QList<Row>{{.kind = 5.0, .account = "501", .debit = 100.0, .credit = QVariant()},
                      {.kind = 5.0, .account = "135", .credit = 90.0}, {.kind = 5.0, .serial = 2.0, .credit = 0.0}}
        << QStringList{unbalanced, unbalanced, kTaken};
    // The refused 999 row drops out of the total, so the remaining debit row is refused for
    // balance at 100.00 against 0.00.
    QTest::newRow("transfer left unbalanced by a refused row")
        << QList<Row>{{.kind = 5.0, .account = "501", .debit = 100.0, .credit = QVariant()},
                      {.kind = 5.0, .account = "999", .credit = 100.0}}
        << QStringList{QStringLiteral("借贷不平，该凭证未导入(借方100.00，贷方0.00)"), noAccount};
}

void TstVoucherImport::rowVerdicts()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, expected);
    TestBooks books;
    makeChart(books);
    // A stored serial 5 is what triggers the "exists" cases. It is also why zw_pz is expected to
    // hold taken + 1 rows after the import.
    books.storeVoucherLine("2014-03-10", 5, 1, "1", "401", Money(), money("50"));
    // The import records itself in zw_czrz, which the count below reads, so that table must exist
    // first.
    changelog::ensureTable(books.db());

    const auto result = voucherimport::importVouchers(books.db(), books.session().operatorName, books.session().codeLevels(), sheetOf(rows));
    QVERIFY(result.outcome.ok);
    QCOMPARE(statuses(result), expected);
    const int taken = int(expected.count(kTaken));
    QCOMPARE(result.imported, taken);
    QCOMPARE(result.refused, int(expected.size()) - taken);
    // Every taken row becomes exactly one zw_pz line, in addition to the line stored before the
    // import.
    QCOMPARE(books.db().lookupValue("select count(*) from zw_pz"), QString::number(taken + 1));
    // An import that took rows records itself once in the change log; one that took none, never.
    QCOMPARE(books.db().lookupValue("select count(*) from zw_czrz where rz_lx='" +
                                    changelog::kindCode(changelog::Kind::VouchersImported) + "'"),
             QString::number(taken > 0 ? 1 : 0));
    // zw_importdata gets one row for each sheet row, in log order, with id_image "2" for a taken
    // row and "3" for a refused one.
    QStringList images;
    for (const QString &status : expected)
        images << (status == kTaken ? "2" : "3");
    QCOMPARE(books.db().lookupValue("select group_concat(id_image,'') from (select id_image from zw_importdata "
                                    "order by id)"),
             images.join(QString()));
}

void TstVoucherImport::storesTheSheetsColumns()
{
    TestBooks books;
    makeChart(books);
    // Sheet order is not date order; kinds are coded 3, 4, 5 in the sheet.
    const QList<Row> rows{
        {.day = 20.0, .kind = 5.0, .serial = 3.0, .account = "501", .debit = 80.0, .credit = QVariant(),
         .other = {{"k_kjh", 1.0}, {"k_hang", 1.0}, {"k_dfkm", "135"}, {"k_fhf", "1"}, {"k_gzfh", "1"}}},
        {.day = 20.0, .kind = 5.0, .serial = 3.0, .account = "135", .credit = 80.0,
         .other = {{"k_kjh", 1.0}, {"k_hang", 2.0}, {"k_dfkm", "501"}, {"k_fhf", "1"}, {"k_gzfh", "1"}}},
        {.day = 2.0, .kind = 3.0, .serial = 1.0, .credit = QVariant(),
         .other = {{"k_kjh", 4.0}, {"k_zy", "会费"}, {"k_zz", "王"}, {"k_zpl", "1"}, {"k_zph", "8812"}}},
        {.day = 2.0, .kind = 4.0, .serial = 2.0, .account = "502", .debit = 12.5, .credit = QVariant(),
         .other = {{"k_kjh", 2.0}, {"k_hl", 6.8}}},
    };
    const auto result = voucherimport::importVouchers(books.db(), books.session().operatorName, books.session().codeLevels(), sheetOf(rows));
    QCOMPARE(result.imported, 4);
    // The summary counts sheet rows, not vouchers: four rows make two one-line vouchers and one
    // two-line transfer.
    QCOMPARE(result.summary(), QStringLiteral("共计：4条信息，成功：4条，失败：0条。"));
    // The log is ordered by date, so the sheet's third row (day 2, serial 1) comes first. Its data
    // gives the kind, date, serial and account.
    QCOMPARE(result.log.first().data, QStringLiteral("收款凭证 日期:2014-03-02 流水号:1(401)"));
    // Marks of the sheet are read and not taken, and the log says so on the rows that had them.
    const QString marksIgnored = QStringLiteral("凭证信息顺利导入（表中的审核、登帐标志不导入，凭证为未审核、未登帐）");
    QCOMPARE(statuses(result), (QStringList{kTaken, kTaken, marksIgnored, marksIgnored}));
    QCOMPARE(result.log.last().data, QStringLiteral("转帐凭证 日期:2014-03-20 流水号:3(135)"));
    // Kinds 3, 4 and 5 are stored as k_pzzl 1, 2 and 3. Amounts and the rate are stored in
    // ten-thousandths: 12.5 becomes 125000, 6.8 becomes 68000 and 80 becomes 800000. Month and day
    // are zero-padded, and k_kjh and k_hang are kept as given.
    QCOMPARE(stored(books.db(), "k_rq,k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_jf,k_df,k_hl,k_dfkm"),
             QStringLiteral("2014-03-02,2014,03,02,1,1,4,1,401,0,0,0,102|"
                            "2014-03-02,2014,03,02,2,2,2,1,502,125000,0,68000,102|"
                            "2014-03-20,2014,03,20,3,3,1,1,501,800000,0,0,135|"
                            "2014-03-20,2014,03,20,3,3,1,2,135,0,800000,0,501"));
    // Texts copied unchanged; every voucher unreviewed, unposted and unbooked.
    QCOMPARE(stored(books.db(), "k_zy,k_zz,k_zpl,k_zph,k_fhf,k_gzfh,k_b,k_byjz", "k_lsh=1"),
             QStringLiteral("会费,王,1,8812,2,2,2,2"));
    // The transfer's lines had "1" in both mark columns of the sheet and are stored with "2"; k_fh
    // stays empty.
    QCOMPARE(stored(books.db(), "k_fhf,k_gzfh,k_b,k_byjz,k_fh", "k_lsh=3"), QStringLiteral("2,2,2,2,|2,2,2,2,"));
}

void TstVoucherImport::numbersLeftEmptyContinueTheMonth()
{
    TestBooks books;
    makeChart(books);
    // The earlier receipt holds k_kjh 7. Imported receipts without a k_kjh continue from it:
    // serial 2's two lines share 8 and serial 3 takes 9. The payment is counted apart and takes 1.
    // In April the given 5 is kept and the next empty one takes 6.
    books.storeVoucherLine("2014-03-01", 1, 7, "1", "401", Money(), money("5"));
    const auto result = voucherimport::importVouchers(
        books.db(), books.session().operatorName, books.session().codeLevels(), sheetOf({{.serial = 2.0}, {.serial = 2.0, .account = "402"}, {.serial = 3.0},
                             {.kind = 4.0, .serial = 4.0, .account = "501", .debit = 1.0, .credit = QVariant()},
                             // April: the sheet's own number 5, then one left empty takes 6.
                             {.month = 4.0, .serial = 1.0, .other = {{"k_kjh", 5.0}}}, {.month = 4.0, .serial = 2.0}}));
    QCOMPARE(result.imported, 6);
    QCOMPARE(stored(books.db(), "k_lsh,k_kjh,k_hang", "k_rq>'2014-03-01'"),
             QStringLiteral("2,8,1|2,8,2|3,9,1|4,1,1|1,5,1|2,6,1"));
}

void TstVoucherImport::missingColumnRefusesTheFile()
{
    TestBooks books;
    makeChart(books);
    // A row left by an earlier import. A refused file must leave it in place.
    books.db().execSql("insert into zw_importdata (id_exceldata,id_status,id_sele,id_image) values ('x','y',1,2)");
    const auto result = voucherimport::importVouchers(books.db(), books.session().operatorName, books.session().codeLevels(), sheetOf({{}, {.serial = 2.0}}, {"k_df", "k_gzfh"}));
    QVERIFY(!result.outcome.ok);
    QCOMPARE(result.outcome.message,
             QStringLiteral("导入文件缺少以下列：k_df、k_gzfh\n请使用软件提供的Excel模板。没有导入任何凭证。"));
    // A missing column refuses the file before any row is looked at: no log rows are made, nothing
    // is stored and zw_importdata keeps only its earlier row.
    QVERIFY(result.log.isEmpty());
    QCOMPARE(books.db().lookupValue("select count(*) from zw_pz"), QStringLiteral("0"));
    QCOMPARE(books.db().lookupValue("select count(*) from zw_importdata"), QStringLiteral("1"));
}

void TstVoucherImport::engineErrorWritesNothing()
{
    TestBooks books;
    makeChart(books);
    SqlConnection &db = books.db();
    db.execSql("insert into zw_importdata (id_exceldata,id_status,id_sele,id_image) values ('earlier','y',1,2)");
    // The trigger fails the insert of serial 3 after serials 1 and 2 have been written.
    failWhen(db, "fail_on_third", "before insert on zw_pz", "new.k_lsh=3", "disk full");
    QVERIFY_THROWS_EXCEPTION(DbError,
                             voucherimport::importVouchers(db, books.session().operatorName, books.session().codeLevels(), sheetOf({{.serial = 1.0}, {.serial = 2.0}, {.serial = 3.0}})));
    // Serials 1 and 2 are gone as well, and zw_importdata keeps only "earlier", so the stored
    // lines and the import's own rows are written in one transaction.
    QCOMPARE(db.lookupValue("select count(*) from zw_pz"), QStringLiteral("0"));
    QCOMPARE(db.lookupValue("select group_concat(id_exceldata) from zw_importdata"), QStringLiteral("earlier"));
}

void TstVoucherImport::closedMonthsTakeNoVoucher()
{
    TestBooks books;
    makeChart(books);
    // April is closed: March lies behind it and could never be posted; May is open.
    books.storeVoucherLine("2014-04-10", 1, 1, "1", "401", Money(), money("5"));
    books.db().execSql("update zw_pz set k_dfkm='102',k_fhf='1',k_gzfh='1',k_byjz='1'");
    const auto result = voucherimport::importVouchers(
        books.db(), books.session().operatorName, books.session().codeLevels(),
        sheetOf({{.month = 3.0}, {.month = 4.0, .serial = 2.0}, {.month = 5.0}}));
    const QString closed = QStringLiteral("该月份已经结帐，不能录入凭证！");
    QCOMPARE(statuses(result), (QStringList{closed, closed, kTaken}));
    // May's voucher is stored with serial 1 and "2" in both columns. The April line it is listed
    // with keeps its "1" marks.
    QCOMPARE(stored(books.db(), "k_rq,k_fhf,k_gzfh", "k_lsh=1"), QStringLiteral("2014-04-10,1,1|2014-05-10,2,2"));
}

void TstVoucherImport::departmentFlagWithoutDepartmentsIsDropped()
{
    // Department amounts are not imported: a line flagged for them is stored unflagged, so
    // modification can save it unchanged.
    TestBooks books;
    makeChart(books);
    // The sheet's k_zz is the operator's own name, so the department flag is the only remark the
    // row earns.
    const QString maker = books.session().operatorName;
    const auto result = voucherimport::importVouchers(books.db(), maker, books.session().codeLevels(),
                                                      sheetOf({{.other = {{"k_bm", "1"}, {"k_zz", maker}, {"k_zy", "会费"}}}}));
    QCOMPARE(statuses(result),
             QStringList{QStringLiteral("凭证信息顺利导入（部门标志不导入，部门发生额不随凭证导入）")});
    QCOMPARE(stored(books.db(), "k_bm"), QStringLiteral("0"));

    // The imported line is loaded for modification and saved with a header that carries only its
    // date and header account. Both steps must succeed on a line stored without the department
    // flag.
    VoucherModification modification(books.db(), books.session(), books.entrySession());
    const ModifyLoad loaded = modification.load("2014-03-10", 1);
    QVERIFY2(loaded.outcome.ok, qPrintable(loaded.outcome.message));
    VoucherHeader header;
    header.date = loaded.header.date;
    header.headerAccount = loaded.header.headerAccount;
    const SaveResult saved = modification.save(loaded.header, header);
    QVERIFY2(saved.outcome.ok, qPrintable(saved.outcome.message));
}

void TstVoucherImport::readsAnXlsMadeByCalc()
{
    // vouchers-calc.xls: vouchers-calc.csv converted by a spreadsheet program to the old binary
    // format; month, day, kind and amounts are number cells there.
    TestBooks books;
    makeChart(books);
    ImportTable table;
    const Outcome read = sheet::readImportTable(QStringLiteral(QV_VOUCHER_FIXTURES "/vouchers-calc.xls"), table);
    QVERIFY2(read.ok, qPrintable(read.message));
    const auto result = voucherimport::importVouchers(books.db(), books.session().operatorName, books.session().codeLevels(), table);
    const QString marksIgnored = QStringLiteral("凭证信息顺利导入（表中的审核、登帐标志不导入，凭证为未审核、未登帐）");
    // The first two rows, a two-line voucher, carried marks and are reported as such; the two rows
    // of the transfer carried none.
    QCOMPARE(statuses(result), (QStringList{marksIgnored, marksIgnored, kTaken, kTaken}));
    // Amounts are stored in ten-thousandths: 1250.5 becomes 12505000.
    QCOMPARE(stored(books.db(), "k_rq,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_jf,k_df,k_zph,k_fh,k_fhf"),
             QStringLiteral("2014-03-02,2,7,3,1,501,购买慰问品,12505000,0,10086,,2|"
                            "2014-03-02,2,7,3,2,502,法律援助,495000,0,10086,,2|"
                            "2014-03-09,3,8,1,1,501,结转,3000000,0,,,2|"
                            "2014-03-09,3,8,1,2,135,结转,0,3000000,,,2"));
}

void TstVoucherImport::shippedTemplateImports()
{
    // The template's examples stand on the standard chart of their year.
    TestBooks books("2026-01-15");
    // The standard chart for 2026 is loaded so that the accounts of the template's four rows, two
    // vouchers, all exist.
    unionchart::load(books.db(), books.session().codeLevels(), "2026");
    ImportTable table;
    QVERIFY(sheet::readImportTable(QStringLiteral(QV_TEMPLATE_DIR "/凭证信息导入模板.xlsx"), table).ok);
    const auto result = voucherimport::importVouchers(books.db(), books.session().operatorName, books.session().codeLevels(), table);
    QCOMPARE(statuses(result), QStringList(4, kTaken));
    QCOMPARE(books.db().lookupValue("select count(distinct k_lsh) from zw_pz"), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TstVoucherImport)
#include "tst_voucher_import.moc"
