// quorvane-cli vouchers import: the log lines and the counts line, a second run refused as
// duplicates, and files refused whole.

#include "CliRun.h"
#include "SheetWriter.h"
#include "vouchers/VoucherImport.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = qv::test::CliRun;

// The default account set starts with the standard chart of the current year.
const QString kYear = QString::number(QDate::currentDate().year());
// The work date falls in March of the current year, the same month the sheet rows get through
// k_nian and k_yue.
const QString kWorkDate = kYear + "-03-15";

Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, kWorkDate, args); }

// A receipt voucher of two lines and an unbalanced transfer voucher, without the columns in `drop`.
QString writeSheet(const QString &path, const QStringList &drop = {})
{
    // The header follows the order of qv::voucherimport::columns() minus the dropped names, and
    // `names` keeps that same order so each row's cells line up under their columns.
    qv::sheet::WriteTable table;
    QStringList names;
    for (const QString &name : qv::voucherimport::columns())
        if (!drop.contains(name)) {
            names << name;
            table.columns << qv::sheet::WriteColumn{name};
        }
    // Two receipt-kind lines of serial 1 credit 1200.50 and 300 against 102; the two lines of
    // serial 2 debit 10 and credit 9, so that voucher does not balance. Any column a row lacks
    // becomes an empty cell through r.value.
    const QList<QHash<QString, QString>> rows{
        {{"k_pzzl", "3"}, {"k_lsh", "1"}, {"k_ri", "05"}, {"k_kmdh", "401"}, {"k_df", "1200.50"}, {"k_dfkm", "102"}},
        {{"k_pzzl", "3"}, {"k_lsh", "1"}, {"k_ri", "05"}, {"k_kmdh", "402"}, {"k_df", "300"}, {"k_dfkm", "102"}},
        {{"k_pzzl", "5"}, {"k_lsh", "2"}, {"k_ri", "06"}, {"k_kmdh", "501"}, {"k_jf", "10"}},
        {{"k_pzzl", "5"}, {"k_lsh", "2"}, {"k_ri", "06"}, {"k_kmdh", "135"}, {"k_df", "9"}},
    };
    // The loop takes each row by value, so adding year and month leaves the const list untouched.
    for (QHash<QString, QString> r : rows) {
        r.insert("k_nian", kYear);
        r.insert("k_yue", "03");
        QVariantList row;
        for (const QString &name : names)
            row << r.value(name);
        table.rows << row;
    }
    // qFatal stops the whole test binary, not just the current slot.
    if (!qv::sheet::writeXlsx(path, table).ok)
        qFatal("could not write the sheet");
    return path;
}

} // namespace

class TstCliImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importPrintsLogAndCounts();
    void refusals();

private:
    // Both slots share this directory and use separate homes, books1 and books2, so their account
    // sets do not mix.
    QTemporaryDir m_dir;
};

void TstCliImport::importPrintsLogAndCounts()
{
    const QString home = m_dir.filePath("books1");
    QCOMPARE(cli(home, {"init"}).code, 0);
    const QString sheet = writeSheet(m_dir.filePath("vouchers.xlsx"));
    const Run first = cli(home, {"vouchers", "import", sheet});
    QCOMPARE(first.code, 0);
    const QString unbalanced = QStringLiteral("借贷不平，该凭证未导入(借方10.00，贷方9.00)\t0");
    // Each sheet row gets its own log line: the two receipt lines end in 1 and the two unbalanced
    // lines end in 0, then a totals line of 4 rows, 2 imported and 2 failed.
    QCOMPARE(first.out.split('\n', Qt::SkipEmptyParts),
             QStringList({QStringLiteral("收款凭证 日期:%1-03-05 流水号:1(401)\t凭证信息顺利导入\t1").arg(kYear),
                          QStringLiteral("收款凭证 日期:%1-03-05 流水号:1(402)\t凭证信息顺利导入\t1").arg(kYear),
                          QStringLiteral("转帐凭证 日期:%1-03-06 流水号:2(501)\t").arg(kYear) + unbalanced,
                          QStringLiteral("转帐凭证 日期:%1-03-06 流水号:2(135)\t").arg(kYear) + unbalanced,
                          QStringLiteral("共计：4条信息，成功：2条，失败：2条。")}));
    const Run listed = cli(home, {"vouchers", "list", "--month", kYear + "-03"});
    // Only one voucher is listed, carrying 1200.50 + 300 = 1500.50 against 102; the unbalanced one
    // was not stored.
    QCOMPARE(listed.out.count('\n'), 1);
    QVERIFY(listed.out.contains("\t1500.50\t102\t"));

    // A repeat import still exits 0: the two stored lines are reported as existing, the unbalanced
    // pair fails again, giving 0 imported and 4 failed.
    const Run again = cli(home, {"vouchers", "import", sheet});
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out.count(QStringLiteral("该凭证信息已存在")), 2);
    QVERIFY(again.out.endsWith(QStringLiteral("共计：4条信息，成功：0条，失败：4条。\n")));
}

void TstCliImport::refusals()
{
    const QString home = m_dir.filePath("books2");
    QCOMPARE(cli(home, {"init"}).code, 0);
    // A missing required column refuses the whole file with code 1 and names the column.
    const Run missing = cli(home, {"vouchers", "import", writeSheet(m_dir.filePath("short.xlsx"), {"k_lsh"})});
    QCOMPARE(missing.code, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("导入文件缺少以下列：k_lsh")), qPrintable(missing.err));

    // A comma-separated text file with an .xls name is refused, and the empty list afterwards
    // shows no row of it was stored.
    QFile text(m_dir.filePath("notes.xls"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("k_nian,k_yue\n2014,3\n");
    text.close();
    QCOMPARE(cli(home, {"vouchers", "import", text.fileName()}).code, 1);
    QCOMPARE(cli(home, {"vouchers", "list"}).out, QString());

    // No file argument is a usage error, code 2.
    QCOMPARE(cli(home, {"vouchers", "import"}).code, 2);
}

QTEST_GUILESS_MAIN(TstCliImport)
#include "tst_cli_import.moc"
