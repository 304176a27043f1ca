// quorvane-cli demo and export journal: the demo set appears in the catalog once, a second run
// is refused, the journal goes to a file or to the output, and bad usage ends with code 2.

#include "CliRun.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = qv::test::CliRun;

Run cli(const QString &home, const QStringList &args)
{
    return qv::test::runCli(home, "2025-12-15", args);
}

// The transaction lines of a journal: those that start with a date.
int transactions(const QString &journal)
{
    int n = 0;
    for (const QString &line : journal.split('\n'))
        n += !line.isEmpty() && line.at(0).isDigit();
    return n;
}

} // namespace

class TestCliDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void demoOnceThenExport()
    {
        QTemporaryDir home;
        const Run made = cli(home.path(), {"demo", "--year", "2025", "--seed", "3"});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        QVERIFY2(made.out.contains("演示帐套\tcwgl_100001.mdb\t2025\t"), qPrintable(made.out));

        const Run sets = cli(home.path(), {"sets"});
        QCOMPARE(sets.out.count("演示帐套"), 1);

        // A second demo into the same home is refused and changes nothing.
        const Run again = cli(home.path(), {"demo", "--year", "2025"});
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains("cwgl_100001.mdb"), qPrintable(again.err));
        QCOMPARE(cli(home.path(), {"sets"}).out, sets.out);
        QVERIFY(!QFile::exists(home.path() + "/data/cwgl_100002.mdb"));

        const QString file = home.filePath("books.journal");
        const Run exported =
            cli(home.path(), {"--set", "cwgl_100001.mdb", "export", "journal", "--year", "2025", "--out", file});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString journal = QString::fromUtf8(f.readAll());
        QCOMPARE(transactions(journal), 601); // the opening balances and 600 vouchers
        QVERIFY2(exported.out.contains(file + "\t601\t"), qPrintable(exported.out));
    }

    // An accounting centre's demo: committees of their own seeds, each with its statements, once.
    void centreOfCommittees()
    {
        QTemporaryDir home;
        const Run made = cli(home.path(), {"demo", "--year", "2025", "--centre", "2"});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        const QStringList rows = made.out.trimmed().split('\n');
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[0].startsWith("演示基层工会01\tcwgl_100001.mdb\t2025\t"), qPrintable(rows[0]));
        QVERIFY2(rows[1].startsWith("演示基层工会02\tcwgl_100002.mdb\t2025\t"), qPrintable(rows[1]));
        QVERIFY2(rows[0].section('\t', 5, 5) != rows[1].section('\t', 5, 5), qPrintable(made.out)); // lines differ
        const Run summed = cli(home.path(), {"--date", "2025-11-15", "statement", "consolidate", "balance", "--sets",
                                             "100001,100002"});
        QVERIFY2(summed.code == 0, qPrintable(summed.err));
        // The centre's admin (who ran it) is put into each committee's set: the one stored hash.
        auto storedPassword = [&](const QString &file, const QString &name) {
            QString value;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "look");
                db.setDatabaseName(home.filePath("data/" + file));
                if (db.open()) {
                    QSqlQuery q(db);
                    q.prepare("select u_pwd from zw_user where u_name=?");
                    q.addBindValue(name);
                    if (q.exec() && q.next())
                        value = q.value(0).toString();
                }
            }
            QSqlDatabase::removeDatabase("look");
            return value;
        };
        const QString centre = storedPassword("cwgl.mdb", "admin");
        QVERIFY(centre.startsWith("$argon2id$"));
        QCOMPARE(storedPassword("cwgl_100001.mdb", "admin"), centre);
        QCOMPARE(storedPassword("cwgl_100002.mdb", "admin"), centre);
        const Run again = cli(home.path(), {"demo", "--year", "2025", "--centre", "2"});
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains("演示基层工会01"), qPrintable(again.err));
    }

    // A year without vouchers or balances is a journal of comments only.
    void emptyYearToOutput()
    {
        QTemporaryDir home;
        const Run r = cli(home.path(), {"export", "journal", "--year", "2031"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(";"));
        QCOMPARE(transactions(r.out), 0);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("size") << QStringList{"demo", "--size", "huge"};
        QTest::newRow("seed") << QStringList{"demo", "--seed", "abc"};
        QTest::newRow("year") << QStringList{"demo", "--year", "20x5"};
        QTest::newRow("extra") << QStringList{"export", "journal", "2025"};
        QTest::newRow("centre") << QStringList{"demo", "--centre", "0"};
        QTest::newRow("large centre") << QStringList{"demo", "--centre", "2", "--size", "large"};
        QTest::newRow("json to output") << QStringList{"--json", "export", "journal"};
    }
    void badUsage()
    {
        QFETCH(QStringList, args);
        QTemporaryDir home;
        const Run r = cli(home.path(), args);
        QCOMPARE(r.code, 2);
        QVERIFY(!QFile::exists(home.path() + "/data/cwgl_100001.mdb"));
    }
};

QTEST_GUILESS_MAIN(TestCliDemo)
#include "tst_cli_demo.moc"
