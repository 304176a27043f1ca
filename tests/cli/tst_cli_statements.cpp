// quorvane-cli statement commands on the default account set with its shipped templates:
// generate, show, export and print a month of a small book, and the refusals a script sees.

#include "SheetWriter.h"

#include "CliRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = qv::test::CliRun;

// The default account set starts with the standard chart of the current year.
const QString kYear = QString::number(QDate::currentDate().year());
// Every run in this file is given this working date through cli; it falls in March, the month that
// initTestCase dates its postings in.
const QString kWorkDate = kYear + "-03-15";

// Runs the CLI against the books under home with the shared March working date, so each test only
// supplies the command words.
Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, kWorkDate, args); }

// The line of `show` output whose columns hold `text`.
QStringList lineWith(const QString &out, const QString &text)
{
    // Splits the output into lines and each line into tab-separated columns, then returns the
    // first line that has a column exactly equal to text. An exact match means "401" does not
    // match "4011". When nothing matches, the list is empty, so value(7) or mid() give empty
    // results and the comparison fails rather than crashing.
    for (const QString &line : out.split('\n'))
        if (line.split('\t').contains(text))
            return line.split('\t');
    return {};
}

} // namespace

// QtTest runs these slots in declaration order. initTestCase seeds the single books directory
// m_home that the next three slots share, while consolidateThreeSets builds its own books under a
// separate home.
class TstCliStatements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void generateShowExportAndPrint();
    void badTemplatesKeepTheOldOne();
    void refusals_data();
    void refusals();
    void consolidateThreeSets();

private:
    void sql(const QString &statement, const QVariantList &values = {});
    int templateRows(const QString &table);

    QTemporaryDir m_dir;
    QString m_home;
};

// Runs one parameterised statement on the books file through a connection named "setup", binding
// the values by position. The inner block destroys the database and query handles before
// removeDatabase, which needs the connection to be unused.
void TstCliStatements::sql(const QString &statement, const QVariantList &values)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(m_home + "/data/cwgl.mdb");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare(statement));
        for (const QVariant &v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");
}

int TstCliStatements::templateRows(const QString &table)
{
    // Stays -1 when the count query fails, for example on a missing table, so the result can never
    // be mistaken for a real row count.
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(m_home + "/data/cwgl.mdb");
        db.open();
        QSqlQuery q(db);
        if (q.exec("select count(*) from " + table) && q.next())
            n = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase("count");
    return n;
}

// Cash 8000 and bank 2000 at the start of the year against fixed funds 9000 and a surplus
// brought forward of 1000; March's dues of 600 came in to the bank and 150 went out for activities.
void TstCliStatements::initTestCase()
{
    // The books live under the temporary directory, so they are removed together with m_dir when
    // the test object is destroyed.
    m_home = m_dir.path() + "/books";
    QCOMPARE(cli(m_home, {"init"}).code, 0);
    // Amounts are stored scaled by 10000: 8000 is written as 80000000, and the commands display it
    // as 8000.00.
    const qint64 yuan = 10000;
    // Each opening balance goes both into the account's balance and into a carried-forward ledger
    // row dated January 1. The assets 8000 + 2000 = 10000 match the fixed funds and surplus, 9000
    // + 1000.
    for (const auto &[code, amount] : {std::pair{"101", 8000}, {"102", 2000}, {"301", 9000}, {"331", 1000}}) {
        sql("update zw_kmzh set k_ye=? where k_kmdh=?", {amount * yuan, code});
        sql("insert into zw_zz (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) values "
            "(?,?,?,'上年结转',0,0,?,'1','1')",
            {kYear, kYear + "-01-01", code, amount * yuan});
    }
    // For each account, the code writes two March 31 rows: flag "3" carries the month figure and
    // flag "4" the balance. For example, the bank row has 450 = 600 dues − 150 spent, and a
    // balance of 2000 + 450 = 2450.
    for (const auto &[code, month, balance] : {std::tuple{"102", 450, 2450}, {"401", 600, 600}, {"501", 150, 150}}) {
        for (const char *flag : {"3", "4"})
            sql("insert into zw_zz (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) values "
                "(?,?,?,'',0,0,?,'1',?)",
                {kYear, kYear + "-03-31", code, (QByteArray(flag) == "3" ? month : balance) * yuan, flag});
    }
    // The clerk copies admin's stored password, so --user clerk logs in like admin but with
    // different right strings. The "no right" row of refusals depends on this user.
    sql("insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) "
        "select 'clerk',u_pwd,'','1111111111','','','010000','','','0' from zw_user where u_name='admin'");
}

void TstCliStatements::generateShowExportAndPrint()
{
    // Generates all five statements for March before any show, export or print. Each successful
    // run prints only the completion message.
    for (const char *kind : {"balance", "income", "budget", "receivables", "funds"}) {
        const Run generated = cli(m_home, {"statement", "generate", kind, "--month", "3"});
        QVERIFY2(generated.code == 0, qPrintable(generated.err));
        QCOMPARE(generated.out.trimmed(), QStringLiteral("报表生成结束！"));
    }

    // Total assets equal liabilities and net assets, at the start of the year and after March.
    const Run balance = cli(m_home, {"statement", "show", "balance"});
    QCOMPARE(balance.code, 0);
    // The columns are: a blank, the label, the start and end figures for assets, then a blank, the
    // label, and start and end for the other side. End of March gives 8000 + 2450 = 10450 against
    // 9000 + 1450.
    const QStringList totals = lineWith(balance.out, "资产总计");
    QCOMPARE(totals,
             QStringList({"", "资产总计", "10000.00", "10450.00", "", "负债和净资产总计", "10000.00", "10450.00"}));
    // Column 7 is the end figure of the surplus: 1000 brought forward + 600 − 150 = 1450.
    QCOMPARE(lineWith(balance.out, "331").value(7), QStringLiteral("1450.00"));
    // Zero amounts show blank, as in the grid.
    QCOMPARE(lineWith(balance.out, "121").mid(2, 2), QStringList({"", ""}));

    // Checks that --month accepts "03" as well as "3". The JSON check allows both compact and
    // spaced key–value separators; 450 = 600 − 150.
    const Run income = cli(m_home, {"--json", "statement", "show", "income", "--year", kYear, "--month", "03"});
    QCOMPARE(income.code, 0);
    QVERIFY(income.out.contains("\"zc_bnlj\": \"450.00\"") || income.out.contains("\"zc_bnlj\":\"450.00\""));

    const QString xlsx = m_dir.filePath("balance.xlsx");
    const Run exported = cli(m_home, {"statement", "export", "balance", "--xlsx", xlsx});
    QVERIFY2(exported.code == 0, qPrintable(exported.err));
    QFile file(xlsx);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, so its first two bytes are "PK".
    QCOMPARE(file.read(2), QByteArray("PK"));

    // QSKIP ends this test function as skipped, so only the PDF checks depend on pdftotext; the
    // earlier checks have already passed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    const QString pdf = m_dir.filePath("balance.pdf");
    const Run printed = cli(m_home, {"print", "statement", "balance", "--month", "03", "--pdf", pdf});
    QVERIFY2(printed.code == 0, qPrintable(printed.err));
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(kYear + "年03月资产负债表"), qPrintable(text));
    // In the PDF the amounts carry thousands separators, unlike the plain show output, and the
    // preparer is the logged-in admin.
    for (const char *expected : {"编制单位：", "编报日期：", "单位：元", "资产总计", "负债和净资产总计", "10,000.00",
                                 "10,450.00", "工会主席：", "财务负责人：", "复核：", "制表人：admin"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

void TstCliStatements::badTemplatesKeepTheOldOne()
{
    // Takes the balance template's row count before the failed imports, so each refusal can be
    // shown to leave the table untouched.
    const int before = templateRows("zw_zcfzbmodel");
    QVERIFY(before > 0);

    const QString notAWorkbook = m_dir.filePath("notes.xls");
    QFile f(notAWorkbook);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("编号\t资产部类\n");
    f.close();
    // This is a tab-separated text file with an .xls name. Import refuses it with code 1, and the
    // row count is unchanged.
    QCOMPARE(cli(m_home, {"statement", "import", "balance", notAWorkbook}).code, 1);
    QCOMPARE(templateRows("zw_zcfzbmodel"), before);

    const QString narrow = m_dir.filePath("narrow.xlsx");
    // A real workbook with only three columns is still refused for the balance statement. The
    // message says the old template was kept.
    qv::sheet::WriteTable table;
    table.sheetName = "模板";
    table.columns = {{"编号"}, {"资产部类"}, {"年初数"}};
    table.rows = {{"K101", "库存现金", QVariant()}};
    QVERIFY(qv::sheet::writeXlsx(narrow, table).ok);
    const Run refused = cli(m_home, {"statement", "import", "balance", narrow});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("原有模板未改动"), qPrintable(refused.err));
    QCOMPARE(templateRows("zw_zcfzbmodel"), before);

    // The same sheet is a complete template of the income statement (four columns needed).
    table.columns << qv::sheet::WriteColumn{"本期累计数"};
    table.rows = {{"K401", "会费收入", QVariant(), QVariant()}, {"HJ01", "收入合计", QVariant(), QVariant()}};
    QVERIFY(qv::sheet::writeXlsx(narrow, table).ok);
    const Run imported = cli(m_home, {"statement", "import", "income", narrow});
    QVERIFY2(imported.code == 0, qPrintable(imported.err));
    QCOMPARE(imported.out.trimmed(), QStringLiteral("信息导入成功！"));
    QCOMPARE(templateRows("zw_srzcbmodel"), 2);
}

void TstCliStatements::refusals_data()
{
    // The expected exit codes are 2 for bad command-line input (an unknown statement or month 13)
    // and 1 for refusals from the books or the rights.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown statement") << QStringList{"statement", "show", "cashflow"} << 2 << "balance|income";
    QTest::newRow("bad month") << QStringList{"statement", "generate", "balance", "--month", "13"} << 2
                               << "月份“13”无效";
    // The default set's chart starts in the current year, so 2009 has no accounts.
    QTest::newRow("year without chart") << QStringList{"statement", "generate", "balance", "--year", "2009"} << 1
                                        << "2009年度没有科目帐户，不能生成报表！";
    // Only March was generated, so exporting November has nothing to read.
    QTest::newRow("export of a month not generated")
        << QStringList{"statement", "export", "income", "--month", "11", "--xlsx", "x.xlsx"} << 1 << "尚未生成";
    QTest::newRow("no right") << QStringList{"--user", "clerk", "statement", "generate", "balance"} << 1
                              << "您没有权限进行资产负债表！";
}

void TstCliStatements::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Each message is matched as a substring of stderr, not as the whole text.
    const Run r = cli(m_home, args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// Three committees key, review and close their March; the centre sums their statements. The
// figures are the committees' own vouchers added by hand.
void TstCliStatements::consolidateThreeSets()
{
    // A separate home keeps these sets apart from m_home. The 2014 working date puts March inside
    // sets that start on 2014-01-01.
    const QString home = m_dir.path() + "/centre";
    const QString date = "2014-03-15";
    auto run = [&](const QStringList &args) { return qv::test::runCli(home, date, args); };
    QCOMPARE(run({"init"}).code, 0);
    const QStringList names{"甲工会", "乙工会", "丙工会"};
    // The sets are then addressed as cwgl_100001.mdb to cwgl_100003.mdb, in the order they are
    // added here.
    for (const QString &name : names)
        QCOMPARE(run({"sets", "add", name, "--unit", name, "--short", name, "--manager", "张", "--start", "2014-01-01"})
                     .code,
                 0);
    // 甲: dues 600 to the bank, 150 spent; 乙: dues 1,000, 250.50 spent; 丙: dues 100.25.
    const QList<QStringList> vouchers{
        {"cwgl_100001.mdb", "1", "401|会费||600"},   {"cwgl_100001.mdb", "2", "501|活动|150|"},
        {"cwgl_100002.mdb", "1", "401|会费||1000"},  {"cwgl_100002.mdb", "2", "501|活动|250.50|"},
        {"cwgl_100003.mdb", "1", "401|会费||100.25"}};
    // Each line is "account|text|amount|amount", with exactly one of the two amount fields filled.
    // For example, 401 has 600 in the last field and 501 has 150 in the third.
    for (const QStringList &v : vouchers) {
        const Run added = run({"--set", v[0], "voucher", "add", "--kind", v[1], "--date", "2014-03-05", "--line", v[2]});
        QVERIFY2(added.code == 0, qPrintable(added.err));
    }
    // Every set is reviewed and closed, but 丙 does not generate yet, so that the first
    // consolidation can fail on it.
    for (const char *set : {"cwgl_100001.mdb", "cwgl_100002.mdb", "cwgl_100003.mdb"}) {
        QCOMPARE(run({"--set", set, "vouchers", "review"}).code, 0);
        QCOMPARE(run({"--set", set, "close"}).code, 0);
        if (QByteArray(set) != "cwgl_100003.mdb") // 丙 has not generated its statements yet
            for (const char *kind : {"balance", "income"})
                QCOMPARE(run({"--set", set, "statement", "generate", kind}).code, 0);
    }

    // --sets mixes bare set numbers with a full file name; both forms must resolve.
    const QStringList consolidate{"statement", "consolidate", "income", "--sets", "100001,100002,cwgl_100003.mdb"};
    Run r = run(consolidate);
    // Consolidation is refused as a whole, naming the set and the month whose income statement is
    // missing.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("帐套 丙工会 2014年03月的收入支出表尚未生成"), qPrintable(r.err));
    QCOMPARE(run({"--set", "cwgl_100003.mdb", "statement", "generate", "income"}).code, 0);
    QCOMPARE(run({"--set", "cwgl_100003.mdb", "statement", "generate", "balance"}).code, 0);

    r = run(consolidate);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Dues are 600 + 1000 + 100.25 = 1700.25, shown in both figure columns.
    QCOMPARE(lineWith(r.out, "401").mid(2), QStringList({"1700.25", "1700.25"})); // 600 + 1,000 + 100.25
    QCOMPARE(lineWith(r.out, "501").mid(2), QStringList({"400.50", "400.50"}));   // 150 + 250.50
    // The year's surplus is 1700.25 − 400.50 = 1299.75.
    QCOMPARE(lineWith(r.out, "三、本年收支结余").mid(2), QStringList({"1299.75", "1299.75"}));
    // The banks hold 450 + 749.50 + 100.25; assets and claims agree.
    r = run({"statement", "consolidate", "balance", "--sets", "100001,100002,100003"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The bank end figures are 600 − 150 = 450, 1000 − 250.50 = 749.50 and 100.25, which sum to
    // 1299.75; the asset and claim totals agree.
    QCOMPARE(lineWith(r.out, "102").value(3), QStringLiteral("1299.75"));
    QCOMPARE(lineWith(r.out, "资产总计").value(3), QStringLiteral("1299.75"));
    QCOMPARE(lineWith(r.out, "资产总计").value(7), QStringLiteral("1299.75"));

    // A committee that renamed a line of its template is refused, naming the row.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "renamed");
        db.setDatabaseName(home + "/data/cwgl_100002.mdb");
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("update zw_srzcbdata set zc_xm='会费' where zc_bh='401'"));
        db.close();
    }
    QSqlDatabase::removeDatabase("renamed");
    r = run(consolidate);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("各帐套的收入支出表模板不一致，不能汇总") && r.err.contains("乙工会“401 会费”"),
             qPrintable(r.err));

    // Starts the CLI directly instead of through runCli, so that this one run gets a wrong
    // QUORVANE_PASSWORD. The first set, 甲, rejects admin.
    const Run wrongPassword = [&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess p;
        env.insert("QUORVANE_PASSWORD", "nicht");
        env.insert("QV_TEST_FAST_HASH", "1");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/quorvane-cli",
                QStringList{"--home", home, "--date", date} + consolidate);
        p.waitForFinished(60000);
        return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                   QString::fromUtf8(p.readAllStandardError())};
    }();
    QCOMPARE(wrongPassword.code, 1);
    QVERIFY2(wrongPassword.err.contains("帐套 甲工会：操作员“admin”不存在或密码不正确"), qPrintable(wrongPassword.err));
}

QTEST_GUILESS_MAIN(TstCliStatements)
#include "tst_cli_statements.moc"
