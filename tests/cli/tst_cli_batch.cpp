// quorvane-cli batch scripts and the change log command: line numbers on the output, stopping
// at a refusal or going on, lines refused before anything runs, and who may read the log.

#include "CliRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = qv::test::CliRun;

// The year comes from today's date, so the working date and every voucher date follow the year the
// tests run in.
const QString kYear = QString::number(QDate::currentDate().year());
const QString kWorkDate = kYear + "-03-15";

Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, kWorkDate, args); }

// Builds one script line that adds a kind-1 voucher on a March day of that year. Its single line
// is account 401, a summary, debit 0 and credit amount. The quotes keep the summary's space inside
// one argument.
QString receipt(const QString &day, const QString &amount)
{
    return QStringLiteral("voucher add --kind 1 --date %1-03-%2 --line '401|会费 收入|0|%3'").arg(kYear, day, amount);
}

// Vouchers saved so far, as the change log tells.
int savedVouchers(const QString &home)
{
    // Counts how often the save text occurs in the whole log output, one occurrence per saved
    // voucher.
    return int(cli(home, {"log"}).out.count(QStringLiteral("保存凭证")));
}

// The vouchers stored in the books, as "date serial".
QSet<QString> storedVouchers(const QString &home)
{
    // Reads distinct date and serial pairs, so a voucher with several rows in zw_pz is counted
    // once. The database handle goes out of scope before removeDatabase releases the "stored"
    // connection.
    QSet<QString> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stored");
        db.setDatabaseName(home + "/data/cwgl.mdb");
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("select distinct k_rq,k_lsh from zw_pz");
            while (q.next())
                out << q.value(0).toString() + ' ' + q.value(1).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("stored");
    return out;
}

// Runs quorvane-cli where no file may grow beyond `bytes` (a disk that fills up mid-run).
Run cliOnFullDisk(const QString &home, qint64 bytes, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HOME", home);
    env.insert("QV_TEST_FAST_HASH", "1");
    env.remove("QUORVANE_PASSWORD");
    p.setProcessEnvironment(env);
    // A write past the limit then fails (instead of the signal that would end the program).
    const QString shell = QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(bytes / 512);
    p.start("/bin/sh", QStringList{"-c", shell, QCoreApplication::applicationDirPath() + "/quorvane-cli", "--date",
                                    kWorkDate} + args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TstCliBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row. It makes and initialises a new numbered
    // home, so each run starts from fresh books; m_run also numbers the script file.
    void init();
    void threeLineScript();
    void refusalInTheMiddle_data();
    void refusalInTheMiddle();
    void linesRefusedBeforeAnythingRuns_data();
    void linesRefusedBeforeAnythingRuns();
    void refusedLoginFailsEveryLine();
    void aLineIsReportedOnlyOnceStored();
    void inputThatIsNotAScriptIsRefused_data();
    void inputThatIsNotAScriptIsRefused();
    void messagesNameEachLineOnce_data();
    void messagesNameEachLineOnce();
    void logByOperatorForTheAdministratorOnly();

private:
    QString script(const QStringList &lines);
    Run batch(const QString &text, const QStringList &more = {});

    // Lives as long as the test object, so every numbered home sits under the same temporary
    // folder until the end.
    QTemporaryDir m_dir;
    QString m_home;
    int m_run = 0;
};

void TstCliBatch::init()
{
    m_home = m_dir.path() + QStringLiteral("/books%1").arg(++m_run);
    QCOMPARE(cli(m_home, {"init"}).code, 0);
}

// Writes the lines joined by newlines, plus a final newline, into the current home. A second call
// in the same run overwrites the same file, and a failed write stops the whole test program.
QString TstCliBatch::script(const QStringList &lines)
{
    const QString path = m_home + QStringLiteral("/script%1.txt").arg(m_run);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the script");
    f.write((lines.join('\n') + '\n').toUtf8());
    return path;
}

// Splitting on newlines and rejoining in script writes the text unchanged, with a trailing newline
// added.
Run TstCliBatch::batch(const QString &text, const QStringList &more)
{
    return cli(m_home, QStringList{"batch", script(text.split('\n'))} + more);
}

void TstCliBatch::threeLineScript()
{
    // A # inside a word is text ("发票#12"); only a word starting with it begins a comment.
    const QString second = QStringLiteral("voucher add --kind 1 --date %1-03-06 --line 401|发票#12|0|200.50").arg(kYear);
    const Run r = batch(QStringLiteral("# March dues\n\n%1\n   \n%2 # the second\n\"log\"")
                            .arg(receipt("05", "100"), second));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList out = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 4);
    QCOMPARE(out.at(0), QStringLiteral("3: %1-03-05\t1\t1\t1\t1").arg(kYear));
    QCOMPARE(out.at(1), QStringLiteral("5: %1-03-06\t2\t2\t1\t1").arg(kYear));
    QVERIFY2(out.at(2).startsWith("6: ") && out.at(2).contains("\tadmin\t保存凭证\t" + kYear + "-03-05 第1号\t收-1，1行，金额 100.00，摘要：会费 收入"),
             qPrintable(out.at(2)));
    QVERIFY2(out.at(3).startsWith("6: ") && out.at(3).contains("金额 200.50，摘要：发票#12"), qPrintable(out.at(3)));
}

void TstCliBatch::refusalInTheMiddle_data()
{
    QTest::addColumn<bool>("keepGoing");
    QTest::addColumn<bool>("usageFirst"); // a line misused (2) before the refused one (1)
    QTest::addColumn<int>("code");
    QTest::newRow("stops") << false << false << 1;
    QTest::newRow("--keep-going") << true << false << 1;
    // The batch ends with the worst code of its lines, not the last one.
    QTest::newRow("--keep-going, misused line first") << true << true << 2;
}

void TstCliBatch::refusalInTheMiddle()
{
    QFETCH(bool, keepGoing);
    QFETCH(bool, usageFirst);
    QFETCH(int, code);
    // Kind 3 with a debit of 100 and no credit is refused as unbalanced with code 1. The misused
    // line has an account but no other fields, which is code 2.
    const QString unbalanced =
        QStringLiteral("voucher add --kind 3 --date %1-03-06 --line '40302|转出|100|'").arg(kYear);
    const QString misused = QStringLiteral("voucher add --kind 1 --date %1-03-06 --line '401'").arg(kYear);
    const int refusedLine = usageFirst ? 3 : 2;
    const Run r = batch(receipt("05", "1") + '\n' + (usageFirst ? misused + '\n' : QString()) + unbalanced + '\n' +
                            receipt("07", "3"),
                        keepGoing ? QStringList{"--keep-going"} : QStringList{});
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(QStringLiteral("%1: 借贷不平，请重新输入！").arg(refusedLine)), qPrintable(r.err));
    if (usageFirst)
        QVERIFY2(r.err.contains("2: 第1行应为“科目代号|摘要|借方|贷方”"), qPrintable(r.err));
    // Stopping keeps only the first receipt. --keep-going also saves the last one, while the
    // misused and unbalanced lines save nothing.
    QCOMPARE(savedVouchers(m_home), keepGoing ? 2 : 1);
    // The line after the refused one appears in the output only when the batch went on past the
    // refusal; the leading "\n" makes it match only at the start of a line.
    QCOMPARE(r.out.contains(QStringLiteral("\n%1: ").arg(refusedLine + 1)), keepGoing);
    if (!keepGoing)
        QVERIFY(r.err.contains("批处理在第2行停止"));
}

void TstCliBatch::linesRefusedBeforeAnythingRuns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("open double quote") << "voucher list --month \"03" << "第2行：双引号没有配对。";
    QTest::newRow("open single quote") << "voucher list '03" << "第2行：单引号没有配对。";
    QTest::newRow("backslash at the end") << "voucher list \\" << "第2行：行末的反斜杠后没有字符。";
    QTest::newRow("unknown command") << "vouchr add --kind 1" << "第2行：未知的命令：vouchr add --kind 1";
    QTest::newRow("--home") << "--home /elsewhere whoami" << "第2行：全局选项 --home 不能写在批处理中";
    QTest::newRow("--set after the command") << "whoami --set other.mdb" << "第2行：全局选项 --set";
    QTest::newRow("--user before the command") << "--user clerk whoami" << "第2行：全局选项 --user";
    QTest::newRow("batch in a batch") << "batch other.txt" << "第2行：批处理中不能再运行 batch。";
}

void TstCliBatch::linesRefusedBeforeAnythingRuns()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    const Run r = batch(receipt("05", "1") + '\n' + line + '\n' + receipt("06", "1"));
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.contains("批处理没有运行任何命令"));
    QCOMPARE(r.out, QString());
    QCOMPARE(savedVouchers(m_home), 0);
}

void TstCliBatch::refusedLoginFailsEveryLine()
{
    QVERIFY(qv::test::execOnBooks(m_home, "update zw_user set u_pwd='not a hash' where u_name='admin'"));
    const Run r = batch("whoami\nwhoami\nwhoami", {"--keep-going"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.count("用户密码不正确"), 3);
    QVERIFY(r.err.contains("批处理有3条命令没有完成（第1、2、3行）"));
}

void TstCliBatch::aLineIsReportedOnlyOnceStored()
{
    // The disk fills up in the middle of a long batch: the line whose commit fails must not be
    // reported as done, and every line reported done is in the books.
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << receipt(QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), QString::number(i + 1));
    const QString path = script(lines);
    // The limit is the books' size or 64 KiB, whichever is larger, plus 256 KiB; a 100 KiB file
    // gives 356 KiB. The test expects some of the 400 vouchers to fit and others not.
    const qint64 limit = std::max<qint64>(QFileInfo(m_home + "/data/cwgl.mdb").size(), 64 * 1024) + 256 * 1024;

    const Run r = cliOnFullDisk(m_home, limit, {"batch", path});

    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("磁盘空间不足") || r.err.contains("无法读写"), qPrintable(r.err));
    const QSet<QString> stored = storedVouchers(m_home);
    const QStringList done = r.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(!done.isEmpty());
    QVERIFY(done.size() < lines.size());
    for (const QString &line : done) {
        // Each output line reads "N: date\tserial…". The part after ": " gives the same "date
        // serial" key that storedVouchers builds.
        const QStringList fields = line.section(": ", 1).split('\t');
        QVERIFY2(stored.contains(fields.value(0) + ' ' + fields.value(1)), qPrintable(line));
    }
    // Equal counts, together with every reported line being stored, mean no voucher was stored
    // without being reported.
    QCOMPARE(stored.size(), done.size());
}

void TstCliBatch::inputThatIsNotAScriptIsRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("/dev/zero") << "/dev/zero" << "不是文本文件";
    QTest::newRow("a binary file") << "binary" << "不是文本文件";
    QTest::newRow("an endless line") << "long" << "第2行超过65536个字节";
}

void TstCliBatch::inputThatIsNotAScriptIsRefused()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    if (source == QLatin1String("binary"))
        source = QCoreApplication::applicationFilePath();
    else if (source == QLatin1String("long"))
        source = script({"whoami", QString(70000, QLatin1Char('a'))});
    const Run r = cli(m_home, {"batch", source});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

void TstCliBatch::messagesNameEachLineOnce_data()
{
    QTest::addColumn<QString>("voucherLine");
    QTest::addColumn<QString>("message");
    // Each row's message carries the script line prefix "1: " and the voucher line "第1行" exactly
    // once; the test checks that the second label is not doubled.
    QTest::newRow("15-digit amount") << "401|会费|0|123456789012345"
                                     << "1: 第1行：金额“123456789012345”超出范围";
    QTest::newRow("three decimals") << "401|会费|0|1.005" << "1: 第1行：金额“1.005”不正确（最多两位小数）";
    QTest::newRow("unknown account") << "999|会费|0|1" << "1: 第1行：科目代号“999”不存在";
}

void TstCliBatch::messagesNameEachLineOnce()
{
    QFETCH(QString, voucherLine);
    QFETCH(QString, message);
    const Run r = batch(QStringLiteral("voucher add --kind 1 --date %1 --line '%2'").arg(kWorkDate, voucherLine));
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QVERIFY2(!r.err.contains("第1行：第1行"), qPrintable(r.err));
}

void TstCliBatch::logByOperatorForTheAdministratorOnly()
{
    // clerk is inserted with admin's stored password and u_mr '0', so clerk can log in the same
    // way admin does.
    QVERIFY(qv::test::execOnBooks(
        m_home, "insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_mr) select "
                "'clerk',u_pwd,'','1111111111111111','','','111111','111111','111111111','0' from zw_user "
                "where u_name='admin'"));
    const QStringList add{"voucher", "add", "--kind", "1", "--date", kWorkDate, "--line", "401|会费|0|7"};
    QCOMPARE(cli(m_home, QStringList{"--user", "clerk"} + add).code, 0);
    QCOMPARE(cli(m_home, add).code, 0);

    const Run clerks = cli(m_home, {"log", "--user", "clerk"});
    QCOMPARE(clerks.code, 0);
    QCOMPARE(clerks.out.count('\n'), 1);
    QVERIFY(clerks.out.contains("\tclerk\t保存凭证\t"));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Both vouchers were saved today, so a range from today to today gives two log lines, and one
    // ending yesterday gives none.
    QCOMPARE(cli(m_home, {"log", "--from", today, "--to", today}).out.count('\n'), 2);
    QCOMPARE(cli(m_home, {"log", "--to", QDate::currentDate().addDays(-1).toString("yyyy-MM-dd")}).out, QString());

    const Run refused = cli(m_home, {"--user", "clerk", "log"});
    QCOMPARE(refused.code, 1);
    QVERIFY(refused.err.contains("只有系统管理员才能查看操作日志！"));
    // A month of 13, or a --from later than --to, is misuse and ends with code 2.
    QCOMPARE(cli(m_home, {"log", "--from", "2026-13-01"}).code, 2);
    QCOMPARE(cli(m_home, {"log", "--from", today, "--to", "2000-01-01"}).code, 2);
}

QTEST_GUILESS_MAIN(TstCliBatch)
#include "tst_cli_batch.moc"
