// quorvane-cli as scripts see it: output lines, exit codes and messages.

#include "db/SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one run of the command-line program: its exit code and the whole of its standard
// output and standard error, each decoded as UTF-8.
struct Run {
    int code;
    QString out;
    QString err;
};

// Starts quorvane-cli from the test binary's own folder, with the data home passed in
// QUORVANE_HOME and every other variable inherited. It blocks for up to 60 seconds, and both
// streams are read only after the process has ended.
Run cli(const QStringList &args, const QString &home, const QString &password = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HOME", home);
    env.insert("QV_TEST_FAST_HASH", "1");
    // A null password removes QUORVANE_PASSWORD, so a value set in the calling shell cannot reach
    // the run. An empty but non-null QString would instead set the variable to an empty value.
    if (password.isNull())
        env.remove("QUORVANE_PASSWORD");
    else
        env.insert("QUORVANE_PASSWORD", password);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/quorvane-cli", args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Each slot makes its own QTemporaryDir and home, so no test depends on the books another one left
// behind.
class TstCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initCreatesTheHome();
    void pureCommands();
    void loginAndExitCodes();
    void wrongPasswordLeavesOldBooksAsTheyWere();
    void damagedBooksAreNamedAndKept();
    void chartCommands();
    void masterDataLists();
    // The _data slot only fills the table; QTest then runs textsTheWindowsRefuse once for each of
    // its rows.
    void textsTheWindowsRefuse_data();
    void textsTheWindowsRefuse();
};

// init prints the absolute path of the home it made and creates the default books under data/. A
// later sets run lists the default set as tab-separated fields.
void TstCli::initCreatesTheHome()
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/books";
    const Run r = cli({"init"}, home);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QDir(home).absolutePath());
    QVERIFY(QFile::exists(home + "/data/cwgl.mdb"));
    // --home wins over the environment.
    const Run other = cli({"--home", dir.path() + "/other", "init"}, home);
    QCOMPARE(other.out.trimmed(), QDir(dir.path() + "/other").absolutePath());

    const Run sets = cli({"sets"}, home);
    QCOMPARE(sets.code, 0);
    // Only the leading fields of the set's line are checked: its number, its name and its file,
    // each followed by a tab.
    QVERIFY(sets.out.startsWith("100000\t系统默认帐套\tcwgl.mdb\t"));
}

// capitals and pinyin print the input, a tab and the result. With --json the same row comes back
// as an object inside the "rows" array, keyed by field name.
void TstCli::pureCommands()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"capitals", "10.05"}, dir.path()).out, QStringLiteral("10.05\t壹拾元零伍分\n"));
    QCOMPARE(cli({"pinyin", "应收账款"}, dir.path()).out, QStringLiteral("应收账款\tYSZK\n"));
    const Run json = cli({"--json", "capitals", "1"}, dir.path());
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(doc["rows"].toArray().at(0).toObject()["capitals"].toString(), QStringLiteral("壹元整"));

    // Exit code 2 marks misuse: no command, an unknown command, a missing argument, or a --date
    // with month 13. --help is not misuse and ends with 0.
    QCOMPARE(cli({}, dir.path()).code, 2);
    QCOMPARE(cli({"no-such-command"}, dir.path()).code, 2);
    QCOMPARE(cli({"capitals"}, dir.path()).code, 2);
    QCOMPARE(cli({"--date", "2014-13-01", "sets"}, dir.path()).code, 2);
    QCOMPARE(cli({"--help"}, dir.path()).code, 0);

    // The release set in the top CMakeLists.txt; no data home is made for it.
    const QString release = qEnvironmentVariable("QV_EXPECTED_VERSION");
    // The expected release comes from the test's environment. When it is missing, the test fails
    // here instead of comparing against "quorvane-cli " with nothing after it.
    QVERIFY(!release.isEmpty());
    const Run version = cli({"--version"}, dir.path() + "/none");
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out, "quorvane-cli " + release + "\n");
    QVERIFY(!QFile::exists(dir.path() + "/none"));
}

// With QUORVANE_PASSWORD removed, the default admin logs in. whoami prints the operator, the books
// file, a name and the working date taken from --date.
void TstCli::loginAndExitCodes()
{
    QTemporaryDir dir;
    const Run ok = cli({"--date", "2014-02-10", "whoami"}, dir.path());
    QCOMPARE(ok.code, 0);
    QCOMPARE(ok.out, QStringLiteral("admin\tcwgl.mdb\tQuorvane信息技术\t2014-02-10\n"));

    // A wrong password ends with code 1 and the refusal on standard error only; standard output
    // stays empty.
    const Run wrong = cli({"whoami"}, dir.path(), "secret");
    QCOMPARE(wrong.code, 1);
    QCOMPARE(wrong.err.trimmed(), QStringLiteral("用户密码不正确，请重新输入！"));
    QVERIFY(wrong.out.isEmpty());

    // An unknown operator and a books file that does not exist both end with code 1. For the
    // missing file, the message must name the file.
    QCOMPARE(cli({"--user", "nobody", "whoami"}, dir.path()).code, 1);
    const Run missing = cli({"--set", "cwgl_100404.mdb", "whoami"}, dir.path());
    QCOMPARE(missing.code, 1);
    QVERIFY2(missing.err.contains("cwgl_100404.mdb"), qPrintable(missing.err));
}

// zw_update is set back to 2013-05-20 so the next opening has to raise the file's level. A refused
// login must leave the file byte for byte as it was. Only the following successful login raises
// it, which shows as up_date 2013-05-21.
void TstCli::wrongPasswordLeavesOldBooksAsTheyWere()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"init"}, dir.path()).code, 0);
    const QString path = dir.path() + "/data/cwgl.mdb";
    {
        // A file of the previous level: the next opening raises it.
        qv::SqlConnection db("old-level");
        db.open(path);
        db.execSql("update zw_update set up_date='2013-05-20'");
    }
    // Reads the whole books file, or gives an empty array when it cannot be opened. The non-empty
    // check on before keeps two failed reads from passing the comparison as equal.
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    QVERIFY(!before.isEmpty());
    const Run wrong = cli({"whoami"}, dir.path(), "secret");
    QCOMPARE(wrong.code, 1);
    QCOMPARE(wrong.err.trimmed(), QStringLiteral("用户密码不正确，请重新输入！"));
    QVERIFY(bytes() == before);

    QCOMPARE(cli({"whoami"}, dir.path()).code, 0);
    qv::SqlConnection db("raised-level");
    db.open(path);
    // left(10) compares only the date part of the stored value, whatever may follow it.
    QCOMPARE(db.lookupValue("select up_date from zw_update").left(10), QStringLiteral("2013-05-21"));
}

// The books are overwritten with 4096 bytes of 'x'. The login must fail with the file's name in
// the message, and the file must be left exactly as written.
void TstCli::damagedBooksAreNamedAndKept()
{
    QTemporaryDir dir;
    QCOMPARE(cli({"init"}, dir.path()).code, 0);
    const QString path = dir.path() + "/data/cwgl.mdb";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const Run r = cli({"whoami"}, dir.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("cwgl.mdb"), qPrintable(r.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(4096, 'x'));

    // A home that cannot be made.
    QFile blocker(dir.path() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Run bad = cli({"init"}, dir.path() + "/blocker/home");
    QCOMPARE(bad.code, 1);
    QVERIFY2(bad.err.contains(QStringLiteral("无法创建数据文件夹")), qPrintable(bad.err));
}

void TstCli::chartCommands()
{
    QTemporaryDir dir;
    const QString home = dir.path();
    const QStringList at2014{"--date", "2014-03-01"};
    // A year without accounts, then the same checks as the window.
    QCOMPARE(cli(at2014 + QStringList{"accounts", "list"}, home).out, QString());
    QCOMPARE(cli(at2014 + QStringList{"accounts", "add", "101", "现金", "--class", "1", "--side", "1", "--kind", "1"},
                 home).code,
             0);
    // 10201 has no 102 above it, so the add is refused: every level of an account code must exist
    // before a longer code is added under it.
    const Run orphan = cli(at2014 + QStringList{"accounts", "add", "10201", "x", "--class", "1"}, home);
    QCOMPARE(orphan.code, 1);
    QCOMPARE(orphan.err.trimmed(), QStringLiteral("没有上级科目，会计科目必须逐级建立！"));
    QCOMPARE(cli(at2014 + QStringList{"accounts", "add", "10101", "人民币", "--opening", "1,0,0"}, home).code, 1);
    // Fifteen digits once wrapped round to a negative balance and were stored.
    const Run huge = cli(at2014 + QStringList{"accounts", "add", "10101", "人民币", "--opening", "999999999999999"}, home);
    QCOMPARE(huge.code, 1);
    QCOMPARE(huge.err.trimmed(), QStringLiteral("金额“999999999999999”不正确。"));
    QCOMPARE(cli(at2014 + QStringList{"accounts", "add", "10101", "人民币", "--opening", "250.50"}, home).code, 0);
    // After 10101 is added under 101 with an opening of 250.50, the list shows 101 carrying the
    // same 250.50. Each line also gives the name's initials and the full name joined to its
    // parent's with "-".
    const Run list = cli(at2014 + QStringList{"accounts", "list"}, home);
    QCOMPARE(list.out.split('\n', Qt::SkipEmptyParts),
             (QStringList{"101\t现金\t1\t1\t1\t250.50\tXJ\t现金", "10101\t人民币\t1\t1\t3\t250.50\tRMB\t现金-人民币"}));

    // The shipped template imports into a year; a text file renamed .xls changes nothing.
    const QString templ = QCoreApplication::applicationDirPath() + "/template/科目帐户导入模板.xlsx";
    // QSKIP ends the whole slot here, so the import, print and refusal checks below are skipped
    // when the template is not beside the binary.
    if (!QFile::exists(templ))
        QSKIP("the import template is not built");
    // The template fills 2015 with 51 accounts. After the fake .xls is refused with code 1, the
    // 2015 list still has exactly 51 lines, so the refused file added nothing.
    const Run imported = cli(at2014 + QStringList{"accounts", "import", templ, "--year", "2015"}, home);
    QCOMPARE(imported.code, 0);
    QVERIFY2(imported.out.contains("成功：51条，失败：0条"), qPrintable(imported.out));
    QFile fake(dir.path() + "/fake.xls");
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("k_kmdh\tk_km\n101\tx\n");
    fake.close();
    QCOMPARE(cli(at2014 + QStringList{"accounts", "import", fake.fileName(), "--year", "2015"}, home).code, 1);
    QCOMPARE(cli({"--date", "2015-01-01", "accounts", "list"}, home).out.count('\n'), 51);

    // Printing to PDF.
    const QString pdf = dir.path() + "/kmzh.pdf";
    // Prints kmzh for 2015 into a PDF. Its size passing 1000 bytes is the only check made on the
    // content.
    const Run printed = cli({"--date", "2015-01-01", "print", "kmzh", "--pdf", pdf}, home);
    QCOMPARE(printed.code, 0);
    QVERIFY(QFile(pdf).size() > 1000);

    // An operator without the right is refused.
    const Run refused = cli({"--user", "nobody", "accounts", "list"}, home);
    QCOMPARE(refused.code, 1);
}

void TstCli::masterDataLists()
{
    // Lists print the core's rows: rates with four decimals, flags as stored, JSON keyed by field.
    QTemporaryDir dir;
    // The rates are given as 6.1234 and 6.5 and both list with four decimals. The currency's name
    // in the first field comes from its code USD.
    QCOMPARE(cli({"currencies", "add", "USD", "--rate", "6.1234", "--adjust", "6.5"}, dir.path()).code, 0);
    QCOMPARE(cli({"currencies", "list"}, dir.path()).out, QStringLiteral("美元\tUSD\t6.1234\t6.5000\n"));
    QCOMPARE(cli({"depts", "add", "01", "办公室"}, dir.path()).code, 0);
    QCOMPARE(cli({"depts", "add", "0101", "文印室"}, dir.path()).code, 0);
    // Each department lists as code, name, an empty field and a last field: 2 for 01 and 1 for its
    // child 0101.
    QCOMPARE(cli({"depts", "list"}, dir.path()).out.split('\n', Qt::SkipEmptyParts),
             (QStringList{"01\t办公室\t\t2", "0101\t文印室\t\t1"}));
    const Run users = cli({"--json", "users", "list"}, dir.path());
    // The first row of the JSON users list is expected to be admin, with u_mr stored as the string
    // "1" and k_mc empty.
    const QJsonObject admin = QJsonDocument::fromJson(users.out.toUtf8()).object()["rows"].toArray().at(0).toObject();
    QCOMPARE(admin["u_name"].toString(), QStringLiteral("admin"));
    QCOMPARE(admin["u_mr"].toString(), QStringLiteral("1"));
    QCOMPARE(admin["k_mc"].toString(), QString());
}

// Each row gives the arguments and the exact message expected on standard error. The account rows
// append only a name to a command that already holds code 102 and --class 1.
void TstCli::textsTheWindowsRefuse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QStringList account{"--date", "2014-03-01", "accounts", "add", "102", "--class", "1"};
    QTest::newRow("account name of 40") << account + QStringList{QString(40, QChar(u'名'))}
                                        << "科目名称不能超过32个字！";
    // Forty Chinese characters and a thousand Latin letters both pass 32 and get the same message.
    QTest::newRow("account name of 1000") << account + QStringList{QString(1000, 'x')} << "科目名称不能超过32个字！";
    QTest::newRow("account name with a symbol") << account + QStringList{"银行!"} << "科目名称不能含有字符“!”！";
    QTest::newRow("account name with a line break") << account + QStringList{"银行\n存款"}
                                                    << "科目名称不能含有换行或控制字符！";
    QTest::newRow("operator name with a line break") << QStringList{"users", "add", "出\n纳"}
                                                     << "用户名称不能含有换行或控制字符！";
}

// What the boxes of the windows keep out, the command line refuses with the same words.
void TstCli::textsTheWindowsRefuse()
{
    // For every row the refusal must end with code 1 and the row's exact message, and write
    // nothing to standard output.
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const Run r = cli(args, dir.path());
    QCOMPARE(r.err.trimmed(), message);
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication before the slots run; cli depends on it for
// applicationDirPath.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
