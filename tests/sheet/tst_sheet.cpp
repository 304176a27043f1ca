/*
 * Tests the spreadsheet layer: the writer's output read back cell by cell, the readers for zipped
 * XML workbooks and older binary workbooks, and the exact messages with which unreadable,
 * malformed or oversized files are refused. Files come from three places: fixtures under the
 * QV_SHEET_FIXTURES folder, templates under QV_TEMPLATE_DIR, and files written at run time into
 * the object's temporary folder m_dir. Data functions write their files into m_dir before the
 * matching test function runs, so the folder lives as long as the test object. Small zipped
 * workbooks with chosen contents are packed with libzip rather than kept as fixtures.
 */
#include "SheetImport.h"
#include "SheetReader.h"
#include "SheetWriter.h"
#include "common/Money.h"
#include "statements/StandardTemplates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace qv;
using namespace qv::sheet;

namespace {

QString fixture(const QString &name)
{
    // The folder macro must be a string literal, as it is joined to the slash at compile time.
    return QStringLiteral(QV_SHEET_FIXTURES "/") + name;
}

Money moneyOf(const Cell &cell)
{
    // Number cells go through the same conversion the importers use; any other kind, or a number
    // that does not convert, gives -1 units, a value none of the checks expect.
    return cell.kind == CellKind::Number ? Money::fromSpreadsheetNumber(cell.number).value_or(Money::fromUnits(-1))
                                         : Money::fromUnits(-1);
}

// Aggregate order is kind, text, number.
Cell number(double v) { return Cell{CellKind::Number, QString(), v}; }

// A zipped workbook of one sheet and its shared strings, packed here so that a hostile file
// needs no big fixture: the parts hold the texts given.
QString packWorkbook(const QString &path, const QByteArray &sheetData, const QByteArray &strings)
{
    // Namespace declarations shared by the workbook, sheet and shared-string parts.
    const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The package is the smallest chain a reader follows: the package relationships point to the
    // workbook, whose relationships name the one sheet and the shared strings.
    const QList<QPair<const char *, QByteArray>> parts = {
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="rId1" Type=")" + rel + R"(officeDocument" Target="xl/workbook.xml"/>)"
                        "</Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + R"(><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + rel + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type=")" + rel + R"(sharedStrings" Target="sharedStrings.xml"/>)"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst " + ns + ">" + strings + "</sst>"},
    };
    int error = 0;
    // ZIP_TRUNCATE replaces a file left by an earlier run.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return QString();
    for (const auto &[name, bytes] : parts) {
        // libzip reads a source's bytes only when the archive is closed, so each part is copied
        // into a buffer that outlives the loop; the final argument 1 hands that buffer to libzip
        // to free.
        void *copy = malloc(size_t(bytes.size()));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(bytes.size()), 1);
        if (!source || zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // On failure the source still belongs to the caller and is freed here; zip_discard
            // drops the archive without writing anything.
            zip_source_free(source);
            zip_discard(zip);
            return QString();
        }
    }
    // Any failure yields an empty string, which the hostile-workbook test checks before reading.
    return zip_close(zip) == 0 ? path : QString();
}

QByteArray stringItems(const QByteArray &text, int count)
{
    // The text is inserted without escaping, so callers pass only plain letters.
    return QByteArray("<si><t>" + text + "</t></si>").repeated(count);
}

} // namespace

class TstSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numberCellsReadAsPlainText_data();
    void numberCellsReadAsPlainText();
    void columnsAreFoundByNameIgnoringCase();
    void writtenTableReadsBackCellByCell();
    void headerOnlyTableReadsBackWithoutRows();
    void replacingAFileLeavesNoTemporaryFiles();
    void unwritableTargetsAreRefused_data();
    void unwritableTargetsAreRefused();
    void binaryWorkbooksRead_data();
    void binaryWorkbooksRead();
    void foreignXmlWorkbookRead_data();
    void foreignXmlWorkbookRead();
    void binaryWorkbookFormulasAndErrorValues_data();
    void binaryWorkbookFormulasAndErrorValues();
    void shippedImportTemplateCarriesTheChart();
    void shippedStatementTemplatesAreTheBuiltInOnes();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void hostileWorkbooksAreRefusedEarly_data();
    void hostileWorkbooksAreRefusedEarly();

private:
    // Lives as long as the test object, so files made in a data function are still there when its
    // test function runs.
    QTemporaryDir m_dir;
};

void TstSheet::numberCellsReadAsPlainText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("code") << 1001.0 << "1001";
    QTest::newRow("decimals") << 12.5 << "12.5";
    QTest::newRow("binary fraction") << 0.1 << "0.1";
    // Numbers are spelled out in positional notation at both ends of the range, using the shortest
    // text that reads back as the same double, so 0.1 is not shown with its binary tail.
    QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("small, no exponent") << 1e-7 << "0.0000001";
    // Negative zero prints without a sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -1234.56 << "-1234.56";
}

void TstSheet::numberCellsReadAsPlainText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(number(value).asText(), text);
    // A default cell is empty and gives an empty string.
    QCOMPARE(Cell().asText(), QString());
}

void TstSheet::columnsAreFoundByNameIgnoringCase()
{
    Sheet sheet;
    sheet.header = {QStringLiteral("k_kmdh"), QStringLiteral("K_KM"), QString(), QStringLiteral("余额")};
    QCOMPARE(sheet.column(QStringLiteral("K_KMDH")), 0);
    QCOMPARE(sheet.column(QStringLiteral("k_km")), 1);
    // The name searched for is trimmed before comparing.
    QCOMPARE(sheet.column(QStringLiteral(" 余额 ")), 3);
    QCOMPARE(sheet.column(QStringLiteral("k_ye")), -1);
    // An empty name finds nothing, even though the header has an empty third column.
    QCOMPARE(sheet.column(QString()), -1);
}

void TstSheet::writtenTableReadsBackCellByCell()
{
    WriteTable table;
    // Each character a sheet name may not hold becomes an underscore, so the name reads back as
    // checked below.
    table.sheetName = QStringLiteral("科目/汇总[2024]"); // characters a sheet name cannot hold
    table.columns = {
        {QStringLiteral("代号"), ColumnFormat::Text, 0},
        {QStringLiteral("名称"), ColumnFormat::Text, 30},
        {QStringLiteral("金额"), ColumnFormat::Money, 0},
        {QStringLiteral("笔数"), ColumnFormat::Integer, 0},
        {QStringLiteral("汇率"), ColumnFormat::Number, 0},
    };
    // Money counts in ten-thousandths, so fromUnits(12345678) is 1234.5678; this value has 16
    // significant digits and checks that they survive the trip through a spreadsheet number.
    const Money big = Money::fromUnits(1234567890123456LL); // 123,456,789,012.3456
    table.rows = {
        {QStringLiteral("1001"), QStringLiteral("库存现金"), QVariant::fromValue(Money::fromUnits(12345678)), 3, 6.5432},
        {QStringLiteral("001"), QStringLiteral("“引号” <&> 'x'\t换行\n第二行"), QVariant(qint64(-500)), QVariant(), QVariant()},
        {QStringLiteral("1e5"), QString(), QVariant::fromValue(big), qint64(-7), 0.0001},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}, // a blank row carries nothing
        {QStringLiteral("0012.50"), QStringLiteral("_x0041_ 不是转义\u0001"), QVariant::fromValue(Money()), 0, -2.5},
    };
    const QString path = m_dir.filePath(QStringLiteral("导出.xlsx"));
    const Outcome written = writeXlsx(path, table);
    QVERIFY2(written.ok, qPrintable(written.message));

    const ReadResult read = readFirstSheet(path);
    QVERIFY2(read.ok, qPrintable(read.message));
    const Sheet &s = read.sheet;
    QCOMPARE(s.name, QStringLiteral("科目_汇总_2024_"));
    QCOMPARE(s.header, (QStringList{QStringLiteral("代号"), QStringLiteral("名称"), QStringLiteral("金额"),
                                    QStringLiteral("笔数"), QStringLiteral("汇率")}));
    // Rows with trailing empty cells are still as wide as the header.
    QCOMPARE(s.rows.size(), 4);
    for (const auto &row : s.rows)
        QCOMPARE(row.size(), 5);

    // Codes stay text whatever they look like.
    const QStringList codes = {QStringLiteral("1001"), QStringLiteral("001"), QStringLiteral("1e5"), QStringLiteral("0012.50")};
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(s.rows[r][0].kind, CellKind::Text);
        QCOMPARE(s.rows[r][0].text, codes[r]);
    }
    QCOMPARE(s.rows[0][1].text, QStringLiteral("库存现金"));
    QCOMPARE(s.rows[1][1].text, QStringLiteral("“引号” <&> 'x'\t换行\n第二行"));
    QCOMPARE(s.rows[2][1].kind, CellKind::Empty);
    // Text shaped like the format's own _xHHHH_ escape and a control character both come back
    // literally.
    QCOMPARE(s.rows[3][1].text, QStringLiteral("_x0041_ 不是转义\u0001"));

    // Amounts come back exact, to the ten-thousandth.
    QCOMPARE(moneyOf(s.rows[0][2]), Money::fromUnits(12345678));
    QCOMPARE(moneyOf(s.rows[1][2]), Money::fromUnits(-500));
    QCOMPARE(moneyOf(s.rows[2][2]), big);
    // A zero amount is written as the number 0, not left empty, since moneyOf needs a number cell.
    QCOMPARE(moneyOf(s.rows[3][2]), Money());

    QCOMPARE(s.rows[0][3].kind, CellKind::Number);
    QCOMPARE(s.rows[0][3].asText(), QStringLiteral("3"));
    // Null values in the integer and number columns read back as empty cells.
    QCOMPARE(s.rows[1][3].kind, CellKind::Empty);
    QCOMPARE(s.rows[2][3].asText(), QStringLiteral("-7"));
    QCOMPARE(s.rows[0][4].asText(), QStringLiteral("6.5432"));
    QCOMPARE(s.rows[1][4].kind, CellKind::Empty);
    QCOMPARE(s.rows[2][4].asText(), QStringLiteral("0.0001"));
}

void TstSheet::headerOnlyTableReadsBackWithoutRows()
{
    WriteTable table;
    table.columns = {{QStringLiteral("k_kmdh")}, {QStringLiteral("k_km")}};
    const QString path = m_dir.filePath(QStringLiteral("empty.xlsx"));
    QVERIFY(writeXlsx(path, table).ok);
    const ReadResult read = readFirstSheet(path);
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(read.sheet.header, (QStringList{QStringLiteral("k_kmdh"), QStringLiteral("k_km")}));
    // A sheet with only a header reads without error and with no rows, unlike a first sheet with
    // no data at all.
    QVERIFY(read.sheet.rows.isEmpty());
}

void TstSheet::replacingAFileLeavesNoTemporaryFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is not a workbook, so the writer must replace the file whatever it
        // holds.
        old.write("an older export");
    }
    WriteTable table;
    table.columns = {{QStringLiteral("名称")}};
    table.rows = {{QStringLiteral("新内容")}};
    QVERIFY(writeXlsx(path, table).ok);
    // Hidden files are listed too, so a leftover dot-named temporary file would show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.xlsx")});
    const ReadResult read = readFirstSheet(path);
    QVERIFY(read.ok);
    QCOMPARE(read.sheet.rows.value(0).value(0).text, QStringLiteral("新内容"));
    // The replaced file is readable by others.
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOther);
}

void TstSheet::unwritableTargetsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing folder") << "missing" << "保存文件“a.xlsx”失败：文件夹“";
    QTest::newRow("read-only folder") << "readonly" << "保存文件“a.xlsx”失败：不能在文件夹“";
    QTest::newRow("target is a folder") << "folder" << "保存文件“sub”失败：";
}

void TstSheet::unwritableTargetsAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QString path;
    if (kind == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("no/such/folder/a.xlsx"));
    } else if (kind == QLatin1String("readonly")) {
        // The superuser's writes ignore folder permissions, so this case cannot fail as expected
        // under it.
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QDir(dir.path()).mkdir(QStringLiteral("ro"));
        // Owner read and search only: the folder can be listed, but no file can be created in it.
        QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        path = dir.filePath(QStringLiteral("ro/a.xlsx"));
    } else {
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        path = dir.filePath(QStringLiteral("sub"));
    }
    WriteTable table;
    table.columns = {{QStringLiteral("名称")}};
    table.rows = {{QStringLiteral("x")}};
    const Outcome outcome = writeXlsx(path, table);
    QVERIFY(!outcome.ok);
    // Only the start of each message is compared; the missing-folder and read-only messages go on
    // to name the temporary folder, which differs on each run.
    QVERIFY2(outcome.message.startsWith(expected), qPrintable(outcome.message));
    // A failed write leaves no regular file at the target.
    QVERIFY(!QFileInfo(path).isFile());
}

void TstSheet::binaryWorkbooksRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Excel 97") << "chart-97.xls";
    // Both fixtures hold the same table; the older one stores its texts in GBK, which must decode
    // to the same characters.
    QTest::newRow("Excel 95, GBK texts") << "chart-95.xls";
}

void TstSheet::binaryWorkbooksRead()
{
    QFETCH(QString, file);
    const ReadResult read = readFirstSheet(fixture(file));
    QVERIFY2(read.ok, qPrintable(read.message));
    const Sheet &s = read.sheet;
    QCOMPARE(s.name, QStringLiteral("科目"));
    QCOMPARE(s.header, (QStringList{QStringLiteral("k_kmdh"), QStringLiteral("k_km"), QStringLiteral("k_kmlx"),
                                    QStringLiteral("k_ye"), QStringLiteral("k_rq")}));
    QCOMPARE(s.rows.size(), 3); // the blank row between is dropped
    const int code = s.column(QStringLiteral("k_kmdh"));
    const int name = s.column(QStringLiteral("k_km"));
    const int kind = s.column(QStringLiteral("k_kmlx"));
    const int balance = s.column(QStringLiteral("K_YE"));
    const int date = s.column(QStringLiteral("k_rq"));

    QCOMPARE(s.rows[0][code].kind, CellKind::Text);
    QCOMPARE(s.rows[0][code].text, QStringLiteral("1001"));
    QCOMPARE(s.rows[1][code].text, QStringLiteral("001"));
    // The third code is stored as a number, and asText gives it back as 102 without decimals.
    QCOMPARE(s.rows[2][code].kind, CellKind::Number);
    QCOMPARE(s.rows[2][code].asText(), QStringLiteral("102"));

    QCOMPARE(s.rows[0][name].text, QStringLiteral("库存现金"));
    QCOMPARE(s.rows[1][name].text, QStringLiteral("银行存款"));
    QCOMPARE(s.rows[2][name].text, QStringLiteral("应付工资(离退休费)"));

    QCOMPARE(s.rows[0][kind].asText(), QStringLiteral("1"));
    QCOMPARE(s.rows[1][kind].asText(), QStringLiteral("2"));

    // 12345600 units is 1234.56, -500 units is -0.05, and 987654321000 units is 98,765,432.1.
    QCOMPARE(moneyOf(s.rows[0][balance]), Money::fromUnits(12345600));
    QCOMPARE(moneyOf(s.rows[1][balance]), Money::fromUnits(-500));
    QCOMPARE(moneyOf(s.rows[2][balance]), Money::fromUnits(987654321000LL));

    // A date cell arrives as its serial day number.
    QCOMPARE(s.rows[0][date].kind, CellKind::Number);
    QCOMPARE(s.rows[0][date].number, 45000.0);
    // The second row's date cell is empty.
    QCOMPARE(s.rows[1][date].kind, CellKind::Empty);
}

void TstSheet::foreignXmlWorkbookRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("default namespace") << "foreign.xlsx";
    QTest::newRow("prefixed elements") << "prefixed.xlsx";
}

void TstSheet::foreignXmlWorkbookRead()
{
    // Written by hand: the first sheet is the second part, the header sits on row 2, cells use
    // inline and rich strings, booleans, formulas with and without cached values, an error value
    // and omitted references.
    QFETCH(QString, file);
    const ReadResult read = readFirstSheet(fixture(file));
    QVERIFY2(read.ok, qPrintable(read.message));
    const Sheet &s = read.sheet;
    QCOMPARE(s.name, QStringLiteral("凭证"));
    QCOMPARE(s.header, (QStringList{QStringLiteral("k_kmdh"), QStringLiteral("k_km"), QStringLiteral("k_flag"),
                                    QStringLiteral("k_sum")}));
    QCOMPARE(s.rows.size(), 3); // row 7 holds only a formula without a value
    const auto texts = [&s](int r) {
        QStringList out;
        for (const Cell &c : s.rows[r])
            out << c.asText();
        return out;
    };
    // The boolean in the flag column reads as the number 1, and the space inside the name is kept.
    QCOMPARE(texts(0), (QStringList{QStringLiteral("50101"), QStringLiteral("管理 费用"), QStringLiteral("1"), QStringLiteral("3")}));
    // A carriage return inside a text is kept, and the code cell reads as 0.001.
    QCOMPARE(texts(1), (QStringList{QStringLiteral("0.001"), QStringLiteral("a\rb"), QStringLiteral("0"), QStringLiteral("0.5")}));
    // The formula without a cached value gives empty text, while the error cell gives its error
    // text.
    QCOMPARE(texts(2), (QStringList{QStringLiteral("公式文本"), QStringLiteral("#N/A"), QString(), QStringLiteral("12345678.9")}));
    QCOMPARE(s.rows[0][0].kind, CellKind::Text);
    QCOMPARE(s.rows[0][2].kind, CellKind::Number);
    // An error value and a formula whose value the file does not hold are told apart from
    // text and from an empty cell.
    QCOMPARE(s.rows[2][1].kind, CellKind::Error);
    QCOMPARE(s.rows[2][2].kind, CellKind::NoValue);
}

void TstSheet::binaryWorkbookFormulasAndErrorValues_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Excel 97") << "formulas-97.xls";
    QTest::newRow("Excel 95") << "formulas-95.xls";
}

void TstSheet::binaryWorkbookFormulasAndErrorValues()
{
    // A formula gives its cached value (a number, a text, an error value); an error value typed
    // into a cell is an error, not the number 1.
    QFETCH(QString, file);
    const ReadResult read = readFirstSheet(fixture(file));
    QVERIFY2(read.ok, qPrintable(read.message));
    const Sheet &s = read.sheet;
    QCOMPARE(s.header, (QStringList{"k_jf", "k_df", "k_zy", "k_bm"}));
    QCOMPARE(s.rows.size(), 2);
    QCOMPARE(s.rows[0][0].kind, CellKind::Number);
    // The number cached for the formula is read, not the formula itself.
    QCOMPARE(s.rows[0][0].number, 1250.5);
    QCOMPARE(s.rows[0][1].kind, CellKind::Error);
    QCOMPARE(s.rows[0][1].text, QStringLiteral("#DIV/0!"));
    QCOMPARE(s.rows[0][2].kind, CellKind::Text);
    QCOMPARE(s.rows[0][2].text, QStringLiteral("合计行"));
    QCOMPARE(s.rows[0][3].kind, CellKind::Error);
    QCOMPARE(s.rows[0][3].text, QStringLiteral("#N/A"));
    QCOMPARE(s.rows[1][0].number, 3.0);
    QCOMPARE(s.rows[1][1].number, 0.25);
    QCOMPARE(s.rows[1][2].text, QStringLiteral("普通行"));
}

void TstSheet::shippedImportTemplateCarriesTheChart()
{
    // The path is built at compile time from the template folder and the template's file name.
    const ReadResult read = readFirstSheet(QStringLiteral(QV_TEMPLATE_DIR "/科目帐户导入模板.xlsx"));
    QVERIFY2(read.ok, qPrintable(read.message));
    const Sheet &s = read.sheet;
    const QStringList columns = QStringLiteral(
        "k_kmdh k_km k_kmlx k_jdfx k_bm k_mjf k_gbf k_mx k_zzdh k_mxzdh k_zhzl k_jzlx k_tdxq k_bb k_hl "
        "k_wbjh k_jh k_wbjf k_jf k_wbdf k_df k_wbye k_ye k_rb k_yb").split(QLatin1Char(' '));
    // Each column must be present, in any position; the template may hold others as well.
    for (const QString &c : columns)
        QVERIFY2(s.column(c) >= 0, qPrintable(c));
    QCOMPARE(s.rows.size(), 51);

    const auto find = [&s](const QString &code) {
        for (const auto &row : s.rows) {
            // Rows are as wide as the header, so indexing by the code column stays in range.
            if (row[s.column(QStringLiteral("k_kmdh"))].text == code)
                return row;
        }
        // For a missing code the empty row makes every value() below give a default cell, so the
        // check fails instead of crashing.
        return QList<Cell>();
    };
    const auto bank = find(QStringLiteral("102"));
    QCOMPARE(bank.value(s.column(QStringLiteral("k_km"))).text, QStringLiteral("银行存款"));
    QCOMPARE(bank.value(s.column(QStringLiteral("k_zhzl"))).asText(), QStringLiteral("2"));
    const auto refund = find(QStringLiteral("11201"));
    QCOMPARE(refund.value(s.column(QStringLiteral("k_zzdh"))).text, QStringLiteral("112"));
    // These flags are stored as text and compared by text; the ones compared through asText may
    // also be numbers.
    QCOMPARE(refund.value(s.column(QStringLiteral("k_mjf"))).text, QStringLiteral("1"));
    QCOMPARE(find(QStringLiteral("112")).value(s.column(QStringLiteral("k_mjf"))).text, QStringLiteral("2"));
    const auto spending = find(QStringLiteral("501"));
    QCOMPARE(spending.value(s.column(QStringLiteral("k_kmlx"))).asText(), QStringLiteral("5"));
    QCOMPARE(spending.value(s.column(QStringLiteral("k_jdfx"))).asText(), QStringLiteral("1"));
    // The balance must be a number cell holding zero, not blank, or moneyOf gives -1 units.
    QCOMPARE(moneyOf(spending.value(s.column(QStringLiteral("k_ye")))), Money());
}

// New account sets start with the built-in statement templates; the spreadsheets shipped for the
// users to edit must hold the same rows.
void TstSheet::shippedStatementTemplatesAreTheBuiltInOnes()
{
    for (StatementKind kind : allStatementKinds()) {
        const StatementDescription &d = statementDescription(kind);
        ImportTable shipped;
        // Each statement kind names its own template file.
        const Outcome read = readImportTable(QStringLiteral(QV_TEMPLATE_DIR "/") + d.templateFile, shipped);
        QVERIFY2(read.ok, qPrintable(read.message));
        const ImportTable builtIn = standardStatementTemplate(kind);
        QCOMPARE(shipped.header, builtIn.header);
        // The shipped sheet holds at least the columns the statement kind uses.
        QVERIFY(shipped.header.size() >= d.sheetColumns);
        QCOMPARE(shipped.rows.size(), builtIn.rows.size());
        for (int r = 0; r < shipped.rows.size(); ++r)
            for (int c = 0; c < shipped.header.size(); ++c)
                QCOMPARE(shipped.rows.at(r).value(c).toString(), builtIn.rows.at(r).value(c).toString());
    }
}

void TstSheet::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString dir = m_dir.path() + QLatin1Char('/');
    // The path is returned even when the file cannot be written; that row then fails on its
    // message.
    auto make = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return dir + name;
    };
    // A 200-row workbook is written here, and its first half becomes the truncated file below.
    QByteArray whole;
    {
        WriteTable table;
        table.columns = {{QStringLiteral("k_kmdh")}};
        for (int i = 0; i < 200; ++i)
            table.rows << QVariantList{QString::number(1000 + i)};
        writeXlsx(dir + QStringLiteral("whole.xlsx"), table);
        QFile f(dir + QStringLiteral("whole.xlsx"));
        if (f.open(QIODevice::ReadOnly))
            whole = f.readAll();
    }

    QTest::newRow("text renamed .xls")
        << make(QStringLiteral("notes.xls"), "k_kmdh\tk_km\n1001\t现金\n") << "文件“notes.xls”不是有效的Excel文件。";
    QTest::newRow("empty file") << make(QStringLiteral("empty.xls"), QByteArray())
                                << "文件“empty.xls”是空文件，没有可导入的数据。";
    // Messages name only the file, never its folder.
    QTest::newRow("missing file") << dir + QStringLiteral("absent.xlsx") << "文件“absent.xlsx”不存在。";
    QDir().mkpath(dir + QStringLiteral("folder.xlsx"));
    QTest::newRow("a folder") << dir + QStringLiteral("folder.xlsx")
                              << "“folder.xlsx”是一个文件夹，不是文件，请选择文件夹中的文件。";
    // Opening a named pipe for reading would wait for ever.
    ::mkfifo(QFile::encodeName(dir + QStringLiteral("pipe.xlsx")).constData(), 0600);
    QTest::newRow("a named pipe") << dir + QStringLiteral("pipe.xlsx") << "“pipe.xlsx”是管道或套接字，不是普通文件，不能读取。";
    // A character device is refused by its type; the message uses the last path component.
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << "“null”是设备，不是普通文件，不能读取。";
    QTest::newRow("zip that is no workbook") << fixture(QStringLiteral("not-a-workbook.xlsx"))
                                             << "文件“not-a-workbook.xlsx”不是有效的Excel文件。";
    QTest::newRow("compound file that is no workbook") << fixture(QStringLiteral("not-a-workbook.xls"))
                                                       << "文件“not-a-workbook.xls”不是有效的Excel文件。";
    QTest::newRow("truncated xlsx") << make(QStringLiteral("cut.xlsx"), whole.left(whole.size() / 2))
                                    << "文件“cut.xlsx”不是有效的Excel文件。";
    QTest::newRow("protected xls") << fixture(QStringLiteral("protected-97.xls"))
                                   << "文件“protected-97.xls”设置了打开密码，请在Excel中取消密码并另存后再导入。";
    QTest::newRow("encrypted xlsx") << fixture(QStringLiteral("encrypted-package.xlsx"))
                                    << "文件“encrypted-package.xlsx”设置了打开密码，请在Excel中取消密码并另存后再导入。";
    QTest::newRow("first sheet without rows") << fixture(QStringLiteral("empty-sheet.xlsx"))
                                              << "文件“empty-sheet.xlsx”的第一个工作表“凭证”中没有任何数据。";
    QTest::newRow("no sheets") << fixture(QStringLiteral("no-sheets.xlsx")) << "文件“no-sheets.xlsx”中没有工作表。";
    QTest::newRow("string index out of range") << fixture(QStringLiteral("bad-string-index.xlsx"))
                                               << "文件“bad-string-index.xlsx”已损坏，无法读取。";
    QTest::newRow("cell beyond the last column") << fixture(QStringLiteral("bad-reference.xlsx"))
                                                 << "文件“bad-reference.xlsx”已损坏，无法读取。";
    QTest::newRow("part outside the package") << fixture(QStringLiteral("escaping-target.xlsx"))
                                              << "文件“escaping-target.xlsx”已损坏，无法读取。";
    QTest::newRow("a cell far right on every row") << fixture(QStringLiteral("far-right-cells.xlsx"))
                                                   << "文件“far-right-cells.xlsx”的数据量过大（超过4000000个单元格），不能读取。";
    QTest::newRow("malformed sheet") << fixture(QStringLiteral("malformed-sheet.xlsx"))
                                     << "文件“malformed-sheet.xlsx”已损坏，无法读取。";
}

void TstSheet::unreadableFilesAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const ReadResult read = readFirstSheet(path);
    QVERIFY(!read.ok);
    // The message must match exactly, and a refused file leaves both header and rows empty.
    QCOMPARE(read.message, expected);
    QVERIFY(read.sheet.header.isEmpty());
    QVERIFY(read.sheet.rows.isEmpty());
}

void TstSheet::hostileWorkbooksAreRefusedEarly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString dir = m_dir.path() + QLatin1Char('/');
    // One row whose two cells refer to shared strings 0 and 1.
    const QByteArray twoCells = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)";
    // Shared tail of the messages about unpacked size.
    const QString unpacked = "解压后的数据量过大，与其中的工作表不相称，文件可能已损坏或被篡改，不能读取。";

    // The second shared string is 32768 characters, one more than the limit in the message.
    QTest::newRow("shared string longer than a cell holds")
        << packWorkbook(dir + "long-string.xlsx", twoCells, stringItems("k_kmdh", 1) + stringItems(QByteArray(32768, 'x'), 1))
        << "文件“long-string.xlsx”中有单元格的文字超过32767个字，不能读取。";
    // Inline text is held to the same limit as shared strings.
    QTest::newRow("inline text longer than a cell holds")
        << packWorkbook(dir + "long-inline.xlsx",
                        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + QByteArray(40000, 'y') + "</t></is></c></row>",
                        QByteArray())
        << "文件“long-inline.xlsx”中有单元格的文字超过32767个字，不能读取。";
    // A sheet of two cells cannot use thousands of strings.
    QTest::newRow("strings out of all proportion to the sheet")
        << packWorkbook(dir + "many-strings.xlsx", twoCells, stringItems("a", 5000)) << "文件“many-strings.xlsx”" + unpacked;
    // Sixteen megabytes packed to a few kilobytes: refused from the sizes, before unpacking.
    QTest::newRow("strings packed like a bomb")
        << packWorkbook(dir + "bomb.xlsx", twoCells, stringItems(QByteArray(16 << 20, 'z'), 1))
        << "文件“bomb.xlsx”" + unpacked;

    // An old binary workbook whose first sheet claims 65,536 rows by 256 columns.
    QFile chart(fixture(QStringLiteral("chart-97.xls")));
    QByteArray bytes = chart.open(QIODevice::ReadOnly) ? chart.readAll() : QByteArray();
    // The fixture is searched for this byte pattern, and bytes at fixed offsets after it are
    // overwritten.
    const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    // If the pattern is not found, the unchanged fixture is written and the row fails on its
    // message.
    if (at >= 0) {
        const char claim[] = {0, 0, 1, 0, 0, 0, 0, 1};
        bytes.replace(at + 8, 4, claim, 4);     // last row + 1: 65,536
        bytes.replace(at + 14, 2, claim + 6, 2); // last column + 1: 256
    }
    QFile huge(dir + "huge-claim.xls");
    if (huge.open(QIODevice::WriteOnly))
        huge.write(bytes);
    huge.close();
    // 65,536 rows by 256 columns claim 16,777,216 cells, over the 4,000,000 in the message.
    QTest::newRow("xls claiming a huge sheet")
        << huge.fileName() << "文件“huge-claim.xls”的数据量过大（超过4000000个单元格），不能读取。";
}

void TstSheet::hostileWorkbooksAreRefusedEarly()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // An empty path means packWorkbook failed.
    QVERIFY(!path.isEmpty());
    const ReadResult read = readFirstSheet(path);
    // The message is compared first, so a failure prints what the reader said.
    QCOMPARE(read.message, expected);
    QVERIFY(!read.ok);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstSheet)
#include "tst_sheet.moc"
