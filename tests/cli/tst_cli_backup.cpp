// quorvane-cli backup, restore and cleanup: the same core and messages as the windows.

#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = qv::test::CliRun;

// Every run of this file uses working date 2014-03-15; runCli and CliRun come from CliRun.h.
Run cli(const QString &home, const QStringList &args) { return qv::test::runCli(home, "2014-03-15", args); }

// Runs one statement directly on the home's books and fails with the statement as the message.
// Because QVERIFY2 returns only from this helper, the calling test carries on after a failure.
void sql(const QString &home, const QString &statement)
{
    QVERIFY2(qv::test::execOnBooks(home, statement), qPrintable(statement));
}

// Counts the rows of a table in an SQLite file, or returns -1 when the file does not open or the
// query fails. The query is reset and the handle goes out of scope before removeDatabase, which
// must not find the connection still in use. The fixed connection name means calls must not
// overlap.
int count(const QString &file, const QString &table)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst_count");
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (db.open() && q.exec("select count(*) from " + table) && q.next())
            n = q.value(0).toInt();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase("tst_count");
    return n;
}

} // namespace

class TstCliBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupRestoreAndCleanup();
};

void TstCliBackup::backupRestoreAndCleanup()
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/books";
    const QString books = home + "/data/cwgl.mdb";
    QCOMPARE(cli(home, {"init"}).code, 0);
    sql(home, "insert into zw_pz (k_rq,k_lsh,k_kmdh,k_jf,k_df) values ('2014-03-15',1,'101',10000,0)");

    // Backup into the data home's backup folder by default, into a chosen folder with --to.
    const Run first = cli(home, {"backup"});
    QVERIFY2(first.code == 0, qPrintable(first.err));
    QVERIFY(first.out.startsWith(QStringLiteral("备份完成！")));
    // The last line backup prints is the path of the file it saved.
    const QString saved = first.out.trimmed().split('\n').last();
    QCOMPARE(QFileInfo(saved).absolutePath(), QDir(home).absoluteFilePath("backup"));
    QVERIFY(QFileInfo(saved).fileName().startsWith(QStringLiteral("系统默认帐套")));
    // --to a folder that does not exist fails with code 1 and without the completion text.
    const Run missing = cli(home, {"backup", "--to", dir.path() + "/nowhere"});
    QCOMPARE(missing.code, 1);
    QVERIFY(!missing.out.contains(QStringLiteral("备份完成")));

    // A refused restore changes nothing; a good one brings the saved books back.
    sql(home, "insert into zw_pz (k_rq,k_lsh,k_kmdh,k_jf,k_df) values ('2014-03-16',2,'101',10000,0)");
    QFile text(dir.path() + "/notes.DAT");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a backup\n");
    text.close();
    // A text file with the .DAT suffix is refused as not a database. The books still hold both
    // vouchers afterwards.
    const Run refused = cli(home, {"restore", text.fileName()});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("不是数据库文件")), qPrintable(refused.err));
    QCOMPARE(count(books, "zw_pz"), 2);

    // Restoring the first backup brings the voucher count back to 1. The last line names a file
    // that kept the books as they were just before the restore, with 2 vouchers.
    const Run restored = cli(home, {"restore", saved});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QVERIFY(restored.out.startsWith(QStringLiteral("恢复完成！")));
    QCOMPARE(count(books, "zw_pz"), 1);
    const QString kept = restored.out.trimmed().split('\n').last();
    QCOMPARE(count(kept, "zw_pz"), 2);

    // In a batch, backup and restore run outside the line's transaction, one after the other.
    sql(home, "insert into zw_pz (k_rq,k_lsh,k_kmdh,k_jf,k_df) values ('2014-03-17',3,'101',10000,0)");
    QFile script(dir.path() + "/backup-restore.txt");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("backup --to '%1'\nrestore '%2'\n").arg(dir.path(), saved).toUtf8());
    script.close();
    // In batch output, each completion message is prefixed with the number of the script line that
    // produced it.
    const Run both = cli(home, {"batch", script.fileName()});
    QVERIFY2(both.code == 0, qPrintable(both.err));
    QVERIFY2(both.out.contains(QStringLiteral("1: 备份完成！")) && both.out.contains(QStringLiteral("2: 恢复完成！")),
             qPrintable(both.out));
    QCOMPARE(count(books, "zw_pz"), 1);
    const QStringList batchBackups = QDir(dir.path()).entryList({"*.DAT"}, QDir::Files);
    QCOMPARE(batchBackups.size(), 2); // the batch's backup beside notes.DAT
    for (const QString &name : batchBackups)
        if (name != "notes.DAT")
            QCOMPARE(count(dir.path() + '/' + name, "zw_pz"), 2);

    // Cleanup: a choice is required; --backup-first leaves a backup, then the business data goes.
    QCOMPARE(cli(home, {"cleanup"}).code, 2);
    const Run cleaned = cli(home, {"cleanup", "--keep-basics", "--backup-first"});
    QVERIFY2(cleaned.code == 0, qPrintable(cleaned.err));
    QVERIFY(cleaned.out.contains(QStringLiteral("删除完成！")));
    QCOMPARE(count(books, "zw_pz"), 0);
    QVERIFY(count(books, "zw_kmzh") > 0);
    QCOMPARE(QDir(home + "/backup").entryList(QDir::Files).size(), 2);
    // --everything also removes the zw_kmzh rows that --keep-basics left in place.
    QCOMPARE(cli(home, {"cleanup", "--everything"}).code, 0);
    QCOMPARE(count(books, "zw_kmzh"), 0);
}

QTEST_GUILESS_MAIN(TstCliBackup)
#include "tst_cli_backup.moc"
