// Backup and restore of account sets, and data cleanup.

#include "FaultyDisk.h"
#include "TestBooks.h"
#include "db/DataHome.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "sets/AccountSets.h"
#include "sets/Backup.h"
#include "sets/Cleanup.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// Returns the SHA-256 of the whole file content. A file that cannot be opened gives an empty array
// instead of failing, so a missing or unreadable file still gets an entry in folderState and still
// takes part in comparisons.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every file of a folder, hidden ones included, with its content hash.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    // Entries are keyed by file name. Comparing two maps with == therefore catches any file that
    // was added, removed or changed in content. Unlike dataFiles, the filter does not include
    // QDir::System.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        state.insert(info.fileName(), fileHash(info.absoluteFilePath()));
    return state;
}

// A value read from a database file through a connection of its own.
QString valueIn(const QString &file, const QString &sql)
{
    // Each call opens and closes its own connection on the named file. The value therefore comes
    // from the file as it stands, apart from the books' own connection, and the fixed connection
    // name is free again when the function returns.
    SqlConnection c(QStringLiteral("tst_backup_peek"));
    c.open(file);
    const QString v = c.lookupValue(sql);
    c.close();
    return v;
}

// Path of the set file cwgl.mdb under the test home. Every test treats this file as the open
// books.
QString setFile(TestBooks &books) { return datahome::accountSetPath(books.home(), QStringLiteral("cwgl.mdb")); }

// Writes count vouchers numbered from to from+count-1. Each voucher is two lines: a 10.00 debit on
// 1001 and a matching credit on 1002. All of them go in one transaction, so zw_pz grows by 2*count
// lines. For example, addVouchers(books, 1, 300) adds the 600 lines that restoreRefusals later
// expects.
void addVouchers(TestBooks &books, int from, int count)
{
    Transaction tx(books.db());
    for (int i = from; i < from + count; ++i) {
        books.storeVoucherLine(QStringLiteral("2014-03-15"), i, i, QStringLiteral("3"), QStringLiteral("1001"),
                               money("10.00"), Money());
        books.storeVoucherLine(QStringLiteral("2014-03-15"), i, i, QStringLiteral("3"), QStringLiteral("1002"),
                               Money(), money("10.00"));
    }
    tx.commit();
}

// Counts zw_pz lines through the books' own connection. That is twice the number of vouchers added
// by addVouchers, e.g. 3 vouchers give 6.
int voucherLines(TestBooks &books) { return books.db().lookupValue(QStringLiteral("select count(*) from zw_pz")).toInt(); }

// Another program with the books open that has only read: this test program started again with
// --hold-books; it opens the set, reads, says "ready" and waits until its input closes.
struct HoldingProgram {
    QProcess process;
    HoldingProgram(const QString &home, const QString &dbName)
    {
        // Starts this same executable with three extra arguments. main sees argc == 4 and the
        // flag, and runs holdBooks instead of the tests.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-books"), home, dbName});
    }
    // Waits up to 20 seconds for each new piece of output until a whole line is available. It
    // returns false on a timeout, and true only when that first line is exactly "ready".
    bool ready()
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(20000))
                return false;
        return process.readLine().trimmed() == "ready";
    }
};

// argv[2] is the home folder and argv[3] the set file name. The single count query makes the
// connection actually read the file before "ready" is printed. The flush makes sure the parent's
// ready() sees that line at once.
int holdBooks(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    DataModule dm(QString::fromLocal8Bit(argv[2]));
    dm.openAccountDb(QString::fromLocal8Bit(argv[3]));
    dm.lookupValue(QStringLiteral("select count(*) from zw_pz"));
    std::puts("ready");
    std::fflush(stdout);
    char buffer[64];
    // Discards input until end of file or an error. Closing the parent's write channel ends the
    // program normally, while kill ends it without any closing step.
    while (std::fgets(buffer, sizeof buffer, stdin))
        ;
    return 0;
}

// Names in the data folder other than the lock file and the log the open books keep.
QStringList dataFiles(const QString &home)
{
    // QDir::System is included so that special files are listed as well. Lock files and the
    // -wal/-shm logs are then removed from the list, because they come and go with open
    // connections. As a result, two lists taken at different times differ only in lasting files.
    QStringList names = QDir(datahome::dataDir(home)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeIf([](const QString &n) {
        return n.endsWith(QLatin1String(".lock")) || n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm"));
    });
    return names;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A QVERIFY failure returns from this void helper only. The test is marked failed, but the
    // caller keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function, so the variable is set again for each one.
    void init() { qputenv("QV_TEST_FAST_HASH", "1"); }

    void backupIsConsistentWhileAnotherConnectionWrites();
    void backupNamesNeverOverwrite();
    void backupRefusesFolder_data();
    void backupRefusesFolder();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreRefusedWhileAnotherProgramHasTheBooks();
    void programThatOnlyReadKeepsRestoreCleanupAndDeletionOff();
    void restoreRefusesFilesWithoutTheWholeLayout_data();
    void restoreRefusesFilesWithoutTheWholeLayout();
    void restorePutsThePreviousBooksBackWhenTheNewOnesFail();
    void leftoversOfKilledCopiesAreSwept();
    void keptCopiesAreListedAndDeleted();
    void diskFaultsAreNamedForWhatTheyAre_data();
    void diskFaultsAreNamedForWhatTheyAre();
    void restoreRoundTripKeepsReplacedBooks();
    void restoreRaisesOldBackupToCurrentLevel();
    void restoreOfASetThatIsNotOpen();
    void cleanupKeepBasics();
    void cleanupEverythingRemovesOperator();
    void cleanupIsOneTransaction_data();
    void cleanupIsOneTransaction();
    void backupBeforeCleanupGoesToBackupFolder();
};

void TestBackup::backupIsConsistentWhileAnotherConnectionWrites()
{
    TestBooks books;
    // 20000 vouchers make 40000 lines. That is large enough that the backup reports several
    // progress steps while the writer thread is still committing.
    addVouchers(books, 1, 20000);
    const QString path = setFile(books);

    // A second connection keeps adding balanced two-line vouchers, one transaction each.
    QAtomicInt stop(0);
    QAtomicInt written(0);
    // The writer uses its own connection to the same file. Its serials start at 100000, so its
    // lines never mix with the 1..20000 range. Each transaction inserts a debit of 7 and a credit
    // of 7 under one serial, so any whole snapshot has a zero balance and an even line count.
    QThread *writer = QThread::create([&] {
        SqlConnection c(QStringLiteral("tst_backup_writer"));
        c.open(path);
        for (int serial = 100000; !stop.loadRelaxed(); ++serial) {
            Transaction tx(c);
            for (const char *side : {"k_jf", "k_df"})
                c.execSql(QStringLiteral("insert into zw_pz (k_rq,k_lsh,k_kmdh,%1) values ('2014-03-16',?,'1001',7)")
                              .arg(QLatin1String(side)),
                          {serial});
            tx.commit();
            written.fetchAndAddRelaxed(1);
        }
        c.close();
    });
    writer->start();
    // Waits, within QTRY_VERIFY's default timeout, until the writer has committed more than 5
    // transactions. This guarantees the backup starts while writes are going on.
    QTRY_VERIFY(written.loadRelaxed() > 5);

    QTemporaryDir target;
    QList<double> steps;
    const backup::BackupResult r =
        backup::backupOpenSet(books.ctx(), target.path(), [&](double f) { steps << f; });
    // The stop flag is raised only after the backup has returned. The thread is joined before it
    // is deleted, because the lambda holds references to locals of this function.
    stop.storeRelaxed(1);
    writer->wait();
    delete writer;

    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.outcome.message, QStringLiteral("备份完成！"));
    QVERIFY(written.loadRelaxed() > 5);
    QVERIFY(backup::checkBackupFile(r.file).ok);
    // One self-contained file; every voucher in it is whole.
    QVERIFY(!QFile::exists(r.file + QStringLiteral("-wal")));
    // Exactly 40000 lines below serial 100000 means every original line is present. Writer lines
    // may or may not be included, so only the balance and parity checks below cover them.
    QCOMPARE(valueIn(r.file, QStringLiteral("select count(*) from zw_pz where k_lsh<100000")), QStringLiteral("40000"));
    QCOMPARE(valueIn(r.file, QStringLiteral("select coalesce(sum(k_jf),0)-coalesce(sum(k_df),0) from zw_pz")),
             QStringLiteral("0"));
    QCOMPARE(valueIn(r.file, QStringLiteral("select count(*) % 2 from zw_pz")), QStringLiteral("0"));
    // The progress is real: it rises step by step and ends complete.
    QVERIFY(steps.size() > 3);
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    QCOMPARE(steps.last(), 1.0);
}

void TestBackup::backupNamesNeverOverwrite()
{
    TestBooks books;
    QTemporaryDir target;
    // Both backups use this fixed time, so they produce the same timestamp part: 2014-12-11
    // 13:05:30 becomes 14_12_11_13_05_30. The second file must get a _2 suffix instead of
    // replacing the first.
    const QDateTime when(QDate(2014, 12, 11), QTime(13, 5, 30));
    const backup::BackupResult first = backup::backupOpenSet(books.ctx(), target.path(), {}, when);
    addVouchers(books, 1, 1);
    // The same second again, the folder given with a trailing separator this time.
    const backup::BackupResult second = backup::backupOpenSet(books.ctx(), target.path() + QStringLiteral("/"), {}, when);
    QVERIFY(first.outcome.ok && second.outcome.ok);
    QCOMPARE(QFileInfo(first.file).fileName(), QStringLiteral("系统默认帐套14_12_11_13_05_30.DAT"));
    QCOMPARE(QFileInfo(second.file).fileName(), QStringLiteral("系统默认帐套14_12_11_13_05_30_2.DAT"));
    QCOMPARE(QFileInfo(second.file).absolutePath(), QFileInfo(first.file).absolutePath());
    // The first file holds 0 lines and the second 2 lines (one voucher). This shows the second
    // backup did not overwrite the first, and exactly two files exist.
    QCOMPARE(valueIn(first.file, QStringLiteral("select count(*) from zw_pz")), QStringLiteral("0"));
    QCOMPARE(valueIn(second.file, QStringLiteral("select count(*) from zw_pz")), QStringLiteral("2"));
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A set name holding a folder separator still names one file in the chosen folder.
    QCOMPARE(backup::backupFileName(QStringLiteral("工会/2014"), when), QStringLiteral("工会_201414_12_11_13_05_30.DAT"));
}

void TestBackup::backupRefusesFolder_data()
{
    // Rows cover an empty folder argument, a folder that does not exist, and a folder without
    // write permission. Each row gives the start the refusal message must have.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("start");
    QTest::newRow("empty") << QString() << QStringLiteral("备份路径必须填写！");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("备份位置");
    QTest::newRow("read-only") << QStringLiteral("locked") << QStringLiteral("备份位置");
}

void TestBackup::backupRefusesFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, start);
    TestBooks books;
    QTemporaryDir base;
    QString path;
    // For the empty row, path stays an empty string and is passed to the backup unchanged.
    if (!folder.isEmpty())
        path = QDir(base.path()).filePath(folder);
    if (folder == QLatin1String("locked")) {
        QDir().mkpath(path);
        // The folder gets owner read and execute only. Write permission is given back right after
        // the call so QTemporaryDir can remove the tree.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    const backup::BackupResult r = backup::backupOpenSet(books.ctx(), path);
    if (folder == QLatin1String("locked"))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.startsWith(start), qPrintable(r.outcome.message));
    QVERIFY(!r.outcome.message.contains(QStringLiteral("备份完成")));
    QVERIFY(r.file.isEmpty());
    // When the folder exists, it must still hold no file at all, hidden partial copies included.
    if (!path.isEmpty() && QFileInfo::exists(path))
        QVERIFY(QDir(path).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestBackup::restoreRefusals_data()
{
    // kind selects how the chosen file is built; reason is a substring the refusal message must
    // contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text file") << "text" << "不是数据库文件";
    QTest::newRow("empty file") << "empty" << "不是数据库文件";
    QTest::newRow("truncated backup") << "truncated" << "已损坏";
    QTest::newRow("other program") << "foreign" << "不是本系统的帐套备份";
    QTest::newRow("newer layout") << "newer" << "较新版本";
    QTest::newRow("read-only books") << "readonly" << "只读";
    QTest::newRow("missing file") << "missing" << "找不到文件";
    QTest::newRow("the books themselves") << "self" << "该帐套自己的数据库文件";
    QTest::newRow("a folder") << "folder" << "是一个文件夹";
    QTest::newRow("a named pipe") << "fifo" << "是管道";
    QTest::newRow("/dev/null") << "null" << "是设备";
}

void TestBackup::restoreRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestBooks books;
    addVouchers(books, 1, 300);
    QTemporaryDir scratch;
    // A real backup of the 600-line books, which several rows build on.
    const QString good = backup::backupOpenSet(books.ctx(), scratch.path()).file;
    QVERIFY(!good.isEmpty());
    QString chosen = QDir(scratch.path()).filePath(QStringLiteral("chosen.DAT"));
    const QString books_ = setFile(books);

    if (kind == QLatin1String("text")) {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("日期,金额\n2014-03-01,10.00\n");
    } else if (kind == QLatin1String("empty")) {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("truncated")) {
        QFile in(good);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(chosen);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The first half of the bytes of a good backup.
        out.write(in.read(in.size() / 2));
    } else if (kind == QLatin1String("foreign")) {
        SqlConnection c(QStringLiteral("tst_backup_foreign"));
        // The foreign file is a valid database with one unrelated table. Switching journal_mode to
        // DELETE leaves its whole content in the main file once it is closed.
        c.open(chosen, false);
        c.execSql(QStringLiteral("create table notes (id integer primary key, body text)"));
        c.execSql(QStringLiteral("insert into notes (body) values ('x')"));
        c.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
        c.close();
    } else if (kind == QLatin1String("newer")) {
        QVERIFY(QFile::copy(good, chosen));
        SqlConnection c(QStringLiteral("tst_backup_newer"));
        c.open(chosen);
        // The layout version is set one above the highest the code knows.
        c.execSql(QStringLiteral("PRAGMA user_version=%1").arg(backup::kKnownLayoutVersion + 1));
        c.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
        c.close();
    } else if (kind == QLatin1String("readonly")) {
        // For readonly the chosen file is a good backup. The refusal must come from the books
        // file, which is made read-only below.
        chosen = good;
    } else if (kind == QLatin1String("missing")) {
        chosen = QDir(scratch.path()).filePath(QStringLiteral("nowhere.DAT"));
    } else if (kind == QLatin1String("self")) {
        chosen = books_;
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(chosen));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0); // reading it would wait forever
    } else if (kind == QLatin1String("null")) {
        chosen = QStringLiteral("/dev/null");
    }

    // The books are closed while the snapshot is taken, so the hashes describe the file at rest.
    // The read-only permission is applied next, and then the books are reopened for the restore.
    const QString dataDir = datahome::dataDir(books.home());
    books.dm().closeAccountDb();
    const auto before = folderState(dataDir);
    if (kind == QLatin1String("readonly"))
        QFile::setPermissions(books_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    books.dm().openAccountDb(QStringLiteral("cwgl.mdb"));

    const backup::RestoreResult r = backup::restoreOpenSet(books.ctx(), chosen);

    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.contains(reason), qPrintable(r.outcome.message));
    QVERIFY(r.keptFile.isEmpty());
    QVERIFY(books.db().isOpen());
    // Still 600 lines, i.e. the 300 vouchers from the start of the test.
    QCOMPARE(voucherLines(books), 600);
    books.dm().closeAccountDb();
    // Owner write permission is given back before the comparison. Permissions do not enter
    // folderState.
    QFile::setPermissions(books_, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(folderState(dataDir), before); // the books byte-identical, nothing left beside them
}

void TestBackup::restoreRefusedWhileAnotherProgramHasTheBooks()
{
    TestBooks books;
    QTemporaryDir scratch;
    const QString saved = backup::backupOpenSet(books.ctx(), scratch.path()).file;
    // Another connection with committed pages still in its log: a file swapped in under that
    // log would be read through it.
    SqlConnection other(QStringLiteral("tst_backup_other"));
    // This insert runs outside an explicit transaction and the connection stays open. The restore
    // must detect this second user of the file and refuse.
    other.open(setFile(books));
    other.execSql(QStringLiteral("insert into zw_pz (k_rq,k_lsh,k_kmdh) values ('2014-03-15',1,'101')"));
    const auto before = QDir(datahome::dataDir(books.home())).entryList(QDir::Files | QDir::Hidden);

    const backup::RestoreResult r = backup::restoreOpenSet(books.ctx(), saved);

    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.contains(QStringLiteral("其他程序")), qPrintable(r.outcome.message));
    QVERIFY(books.db().isOpen());
    // The books' own connection sees the other connection's single line, so nothing was swapped.
    QCOMPARE(voucherLines(books), 1);
    QCOMPARE(QDir(datahome::dataDir(books.home())).entryList(QDir::Files | QDir::Hidden), before);
    other.close();
}

void TestBackup::restoreRoundTripKeepsReplacedBooks()
{
    TestBooks books;
    addVouchers(books, 1, 5);
    QTemporaryDir target;
    // The backup holds 5 vouchers (10 lines). Three more vouchers bring the books to 16 lines
    // before the restore.
    const QString saved = backup::backupOpenSet(books.ctx(), target.path()).file;
    addVouchers(books, 6, 3);
    books.session().setName = QStringLiteral("changed in memory");

    QList<double> steps;
    const backup::RestoreResult r = backup::restoreOpenSet(books.ctx(), saved, [&](double f) { steps << f; });

    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.outcome.message, QStringLiteral("恢复完成！"));
    QVERIFY(books.db().isOpen());
    QCOMPARE(voucherLines(books), 10);
    QCOMPARE(books.session().setName, QStringLiteral("系统默认帐套")); // reloaded from the catalog
    // The books go on working after the swap.
    addVouchers(books, 20, 1);
    QCOMPARE(voucherLines(books), 12);
    // The replaced books are kept beside them and can be restored in turn.
    QCOMPARE(QFileInfo(r.keptFile).absolutePath(), QFileInfo(setFile(books)).absolutePath());
    // The kept file is the replaced books with 16 lines, in the same folder as the set file.
    QCOMPARE(valueIn(r.keptFile, QStringLiteral("select count(*) from zw_pz")), QStringLiteral("16"));
    QVERIFY(backup::checkBackupFile(r.keptFile).ok);
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    QCOMPARE(steps.last(), 1.0);
    // Nothing temporary is left in the data folder.
    for (const QString &name : QDir(datahome::dataDir(books.home())).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!name.endsWith(QLatin1String(".part")), qPrintable(name));

    // Restoring the kept file brings back the 16 lines, even though the books had grown to 12 in
    // between.
    const backup::RestoreResult undo = backup::restoreOpenSet(books.ctx(), r.keptFile);
    QVERIFY(undo.outcome.ok);
    QCOMPARE(voucherLines(books), 16);
}

void TestBackup::restoreRaisesOldBackupToCurrentLevel()
{
    TestBooks books;
    QTemporaryDir target;
    // The stored update date is set back before the backup and moved forward after it. The restore
    // therefore brings in a file at an older level.
    books.db().execSql(QStringLiteral("update zw_update set up_date='2013-05-20'"));
    books.makeAccount(QStringLiteral("501"), QStringLiteral("支出"), QStringLiteral("5"), 3, QStringLiteral("2"));
    const QString old = backup::backupOpenSet(books.ctx(), target.path()).file;
    books.db().execSql(QStringLiteral("update zw_update set up_date='2014-01-01'"));

    QVERIFY(backup::restoreOpenSet(books.ctx(), old).outcome.ok);
    // After the restore the update date reads 2013-05-21, one day after the stored value, and
    // account 501 has k_jdfx 1. These are the results the test expects from the restore raising
    // the file to the current level.
    QCOMPARE(books.db().lookupValue(QStringLiteral("select up_date from zw_update")).left(10),
             QStringLiteral("2013-05-21"));
    QCOMPARE(books.db().lookupValue(QStringLiteral("select k_jdfx from zw_kmzh where k_kmdh='501'")),
             QStringLiteral("1"));
}

void TestBackup::restoreOfASetThatIsNotOpen()
{
    TestBooks books;
    addVouchers(books, 1, 2);
    QTemporaryDir target;
    const QString saved = backup::backupOpenSet(books.ctx(), target.path()).file;
    // No file of this name exists yet when the test starts.
    const QString other = QStringLiteral("cwgl_100001.mdb");

    // The open set is refused here; the list leads to the maintenance window for it.
    const backup::RestoreResult open = backup::restoreSet(books.dm(), QStringLiteral("cwgl.mdb"), saved, books.session().operatorName);
    QVERIFY(!open.outcome.ok);
    QVERIFY(open.outcome.message.startsWith(QStringLiteral("该帐套为当前正在使用帐套")));

    // A set whose file is missing is made again; the next restore keeps what it replaces.
    const backup::RestoreResult made = backup::restoreSet(books.dm(), other, saved, books.session().operatorName);
    QVERIFY2(made.outcome.ok, qPrintable(made.outcome.message));
    // A set made from nothing replaced no file, so there is no kept copy.
    QVERIFY(made.keptFile.isEmpty());
    const QString otherPath = datahome::accountSetPath(books.home(), other);
    QCOMPARE(valueIn(otherPath, QStringLiteral("select count(*) from zw_pz")), QStringLiteral("4"));
    addVouchers(books, 3, 1);
    // The newer backup holds 6 lines. Restoring it into the other set keeps that set's previous
    // 4-line file.
    const QString newer = backup::backupOpenSet(books.ctx(), target.path()).file;
    const backup::RestoreResult again = backup::restoreSet(books.dm(), other, newer, books.session().operatorName);
    QVERIFY(again.outcome.ok);
    QCOMPARE(valueIn(otherPath, QStringLiteral("select count(*) from zw_pz")), QStringLiteral("6"));
    QCOMPARE(valueIn(again.keptFile, QStringLiteral("select count(*) from zw_pz")), QStringLiteral("4"));
    // Restoring other sets never changes which set the module has open.
    QCOMPARE(books.dm().accountDbName(), QStringLiteral("cwgl.mdb"));
}

void TestBackup::cleanupKeepBasics()
{
    TestBooks books;
    books.makeAccount(QStringLiteral("101"), QStringLiteral("现金"), QStringLiteral("1"), 1);
    books.makeOperator(QStringLiteral("张会计"), QStringLiteral("1"), QStringLiteral("1111"));
    SqlConnection &db = books.db();
    db.execSql(QStringLiteral("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办公室','办公室','1')"));
    db.execSql(QStringLiteral("insert into zw_huilv (k_bb,k_bf,k_jzhl,k_tzhl) values ('美元','$',70000,70000)"));
    db.execSql(QStringLiteral("insert into zw_cyzy (k_dh,k_mc) values ('01','收会费')"));
    // One row of zw_jsfs is removed and the skin changed before the cleanup. This shows which
    // tables the cleanup rebuilds and which it leaves alone.
    db.execSql(QStringLiteral("delete from zw_jsfs where k_dh='C'"));
    db.execSql(QStringLiteral("update zw_skin set skin_name='Black'"));
    addVouchers(books, 1, 3);

    const cleanup::CleanupResult r = cleanup::run(books.ctx(), cleanup::Choice::KeepBasics);

    QVERIFY(r.outcome.ok);
    QCOMPARE(r.outcome.message, QStringLiteral("删除完成！"));
    QVERIFY(!r.operatorGone);
    const auto count = [&](const char *table) {
        return db.lookupValue(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
    };
    // Kept: the one account, both users (the one made here and the one already present), the
    // department, and the changed skin.
    QCOMPARE(count("zw_kmzh"), 1);
    QCOMPARE(count("zw_user"), 2);
    QCOMPARE(count("zw_dept"), 1);
    QCOMPARE(db.lookupValue(QStringLiteral("select skin_name from zw_skin")), QStringLiteral("Black"));
    for (const char *emptied : {"zw_pz", "zw_huilv", "zw_cyzy", "zw_mxz", "zw_zz", "zw_cypz"})
        QVERIFY2(count(emptied) == 0, emptied);
    // zw_jsfs holds 12 rows again even though one was deleted beforehand. The cleanup therefore
    // gives that table fresh rows rather than keeping it as it was.
    QCOMPARE(count("zw_jsfs"), 12);
}

void TestBackup::cleanupEverythingRemovesOperator()
{
    TestBooks books;
    books.makeAccount(QStringLiteral("101"), QStringLiteral("现金"), QStringLiteral("1"), 1);
    books.makeOperator(QStringLiteral("张会计"), QStringLiteral("1"), QStringLiteral("1111"));
    addVouchers(books, 1, 3);
    // Gives this operator the u_xtsz value, then makes them the session operator, so the cleanup
    // removes the very operator running it.
    books.db().execSql(QStringLiteral("update zw_user set u_xtsz='000000001' where u_name='张会计'")); // 数据清理
    books.session().operatorName = QStringLiteral("张会计");

    const cleanup::CleanupResult r = cleanup::run(books.ctx(), cleanup::Choice::Everything);

    QVERIFY(r.outcome.ok);
    // operatorGone tells the caller that the current operator no longer exists. Only admin is left
    // in zw_user.
    QVERIFY(r.operatorGone);
    SqlConnection &db = books.db();
    QCOMPARE(db.lookupValue(QStringLiteral("select count(*) from zw_kmzh")), QStringLiteral("0"));
    QCOMPARE(db.lookupValue(QStringLiteral("select count(*) from zw_pz")), QStringLiteral("0"));
    QCOMPARE(db.lookupValue(QStringLiteral("select group_concat(u_name) from zw_user")), QStringLiteral("admin"));

    // admin survives its own cleanup.
    books.session().operatorName = QStringLiteral("admin");
    QVERIFY(!cleanup::run(books.ctx(), cleanup::Choice::Everything).operatorGone);
}

void TestBackup::cleanupIsOneTransaction_data()
{
    // Runs the same failure once for each cleanup choice.
    QTest::addColumn<bool>("everything");
    QTest::newRow("保留基本信息") << false;
    QTest::newRow("删除所有数据") << true;
}

void TestBackup::cleanupIsOneTransaction()
{
    QFETCH(bool, everything);
    TestBooks books;
    books.makeAccount(QStringLiteral("101"), QStringLiteral("现金"), QStringLiteral("1"), 1);
    addVouchers(books, 1, 3);
    SqlConnection &db = books.db();
    db.execSql(QStringLiteral("insert into zw_huilv (k_bb,k_bf,k_jzhl,k_tzhl) values ('美元','$',70000,70000)"));
    // A view in the place of a table late in both sequences: creating that table fails in the engine.
    db.dropTableIfExists(QStringLiteral("zw_zpdj"));
    db.execSql(QStringLiteral("create view zw_zpdj as select 1 as x"));

    const cleanup::CleanupResult r =
        cleanup::run(books.ctx(), everything ? cleanup::Choice::Everything : cleanup::Choice::KeepBasics);

    // The run fails at the view, after earlier tables have already been rebuilt.
    QVERIFY(!r.outcome.ok);
    QVERIFY(!r.outcome.message.isEmpty());
    // The tables rebuilt before the failure are back as they were.
    QCOMPARE(voucherLines(books), 6);
    QCOMPARE(db.lookupValue(QStringLiteral("select count(*) from zw_huilv")), QStringLiteral("1"));
    QCOMPARE(db.lookupValue(QStringLiteral("select count(*) from zw_kmzh")), QStringLiteral("1"));
    QCOMPARE(db.transactionDepth(), 0);
}

void TestBackup::backupBeforeCleanupGoesToBackupFolder()
{
    TestBooks books;
    addVouchers(books, 1, 2);
    // A backup folder that cannot be made: told as a failed backup.
    const QString folder = QDir(books.home()).absoluteFilePath(QStringLiteral("backup"));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const cleanup::BackupFirst failed = cleanup::backupFirst(books.ctx());
    QVERIFY(!failed.outcome.ok);
    QVERIFY(failed.outcome.message.startsWith(QStringLiteral("数据库备份失败！")));
    QVERIFY(blocker.remove());

    const cleanup::BackupFirst made = cleanup::backupFirst(books.ctx());
    QVERIFY2(made.outcome.ok, qPrintable(made.outcome.message));
    // With the blocker gone, the copy lands in home/backup and holds the 4 lines of the two
    // vouchers.
    QCOMPARE(QFileInfo(made.file).absolutePath(), folder);
    QCOMPARE(valueIn(made.file, QStringLiteral("select count(*) from zw_pz")), QStringLiteral("4"));
}

void TestBackup::programThatOnlyReadKeepsRestoreCleanupAndDeletionOff()
{
    TestBooks books;
    addVouchers(books, 1, 2);
    QTemporaryDir scratch;
    const QString saved = backup::backupOpenSet(books.ctx(), scratch.path()).file;
    // The books now have 3 vouchers (6 lines), while the saved backup has 2.
    addVouchers(books, 3, 1);
    accountsets::NewSet wanted;
    wanted.names = {QStringLiteral("第二套"), QStringLiteral("单位"), QStringLiteral("简称"), QStringLiteral("张")};
    wanted.startDate = QStringLiteral("2014-01-01");
    const accountsets::Created second = accountsets::create(books.dm(), wanted);
    QVERIFY2(second.outcome.ok, qPrintable(second.outcome.message));

    // One holding program for each set. Both must report ready before any attempt, so both files
    // are surely open elsewhere.
    auto reader = std::make_unique<HoldingProgram>(books.home(), QStringLiteral("cwgl.mdb"));
    auto secondReader = std::make_unique<HoldingProgram>(books.home(), second.dbName);
    QVERIFY(reader->ready());
    QVERIFY(secondReader->ready());
    const QStringList before = dataFiles(books.home());

    const backup::RestoreResult restore = backup::restoreOpenSet(books.ctx(), saved);
    QVERIFY(!restore.outcome.ok);
    // Every operation that would replace or remove a set file must be refused while a reader holds
    // it: a restore of either set, a cleanup, and deletion of the second set.
    QCOMPARE(restore.outcome.message, QStringLiteral("该帐套正在被其他程序使用，请先退出后再恢复！"));
    const cleanup::CleanupResult cleaned = cleanup::run(books.ctx(), cleanup::Choice::Everything);
    QVERIFY(!cleaned.outcome.ok);
    QVERIFY2(cleaned.outcome.message.startsWith(QStringLiteral("该帐套正在被其他程序使用")), qPrintable(cleaned.outcome.message));
    const Outcome removed = accountsets::remove(books.dm(), books.session(), second.dbName);
    QVERIFY(!removed.ok);
    QVERIFY2(removed.message.startsWith(QStringLiteral("该帐套正在被其他程序使用")), qPrintable(removed.message));
    const Outcome restoreSecond =
        backup::restoreSet(books.dm(), second.dbName, saved, books.session().operatorName).outcome;
    QVERIFY(!restoreSecond.ok);
    QVERIFY(books.db().isOpen());
    QCOMPARE(voucherLines(books), 6);
    QVERIFY(accountsets::find(books.dm(), second.dbName, nullptr));
    // The same lasting files as before: no kept copy and nothing half-written.
    QCOMPARE(dataFiles(books.home()), before); // no kept copy, nothing half-written

    // A program that ends without closing anything (killed) leaves no mark behind.
    reader->process.kill();
    QVERIFY(reader->process.waitForFinished(10000));
    secondReader->process.closeWriteChannel();
    QVERIFY(secondReader->process.waitForFinished(10000));
    const backup::RestoreResult again = backup::restoreOpenSet(books.ctx(), saved);
    QVERIFY2(again.outcome.ok, qPrintable(again.outcome.message));
    // With both readers gone the restore succeeds and brings back the backup's 4 lines. Removing
    // the second set and a cleanup then go through as well.
    QCOMPARE(voucherLines(books), 4);
    QVERIFY(accountsets::remove(books.dm(), books.session(), second.dbName).ok);
    QVERIFY(cleanup::run(books.ctx(), cleanup::Choice::KeepBasics).outcome.ok);
}

void TestBackup::restoreRefusesFilesWithoutTheWholeLayout_data()
{
    // change is either a keyword for a file built from scratch, or SQL statements applied to a
    // real backup. reason is a substring the refusal must contain.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("only the three table names") << "three" << "不能升级到本程序的数据结构";
    QTest::newRow("chart and vouchers but no operators") << "two" << "不是本系统的帐套备份";
    QTest::newRow("no detail ledger") << "drop table zw_mxz" << "缺少本系统需要的数据表或字段（zw_mxz）";
    QTest::newRow("a column missing") << "alter table zw_user drop column u_mr" << "zw_user.u_mr";
    QTest::newRow("an old file missing a table") << "drop table zw_update; drop table zw_zz" << "zw_zz";
}

void TestBackup::restoreRefusesFilesWithoutTheWholeLayout()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    TestBooks books;
    addVouchers(books, 1, 3);
    QTemporaryDir scratch;
    const QString chosen = QDir(scratch.path()).filePath(QStringLiteral("chosen.DAT"));
    // three creates zw_kmzh, zw_pz and zw_user with only an id column. two leaves out zw_user.
    if (change == QLatin1String("three") || change == QLatin1String("two")) {
        SqlConnection c(QStringLiteral("tst_backup_three"));
        c.open(chosen, false);
        for (const char *table : {"zw_kmzh", "zw_pz", "zw_user"})
            if (change == QLatin1String("three") || QLatin1String(table) != QLatin1String("zw_user"))
                c.execSql(QStringLiteral("create table %1 (id integer primary key)").arg(QLatin1String(table)));
        c.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
        c.close();
    } else {
        QVERIFY(QFile::copy(backup::backupOpenSet(books.ctx(), scratch.path()).file, chosen));
        SqlConnection c(QStringLiteral("tst_backup_layout"));
        c.open(chosen);
        // Statements are split on "; ", so one row can drop two tables.
        for (const QString &statement : change.split(QStringLiteral("; ")))
            c.execSql(statement);
        c.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
        c.close();
    }
    // The snapshot is taken with the books closed, as in restoreRefusals.
    books.dm().closeAccountDb();
    const auto before = folderState(datahome::dataDir(books.home()));
    books.dm().openAccountDb(QStringLiteral("cwgl.mdb"));

    const backup::RestoreResult r = backup::restoreOpenSet(books.ctx(), chosen);

    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.contains(reason), qPrintable(r.outcome.message));
    QCOMPARE(voucherLines(books), 6);
    books.dm().closeAccountDb();
    QCOMPARE(folderState(datahome::dataDir(books.home())), before);
    // The books go on working, restore included.
    books.dm().openAccountDb(QStringLiteral("cwgl.mdb"));
    // A fresh backup restored right away must still succeed after the refusal.
    QVERIFY(backup::restoreOpenSet(books.ctx(), backup::backupOpenSet(books.ctx(), scratch.path()).file).outcome.ok);
}

void TestBackup::restorePutsThePreviousBooksBackWhenTheNewOnesFail()
{
    TestBooks books;
    addVouchers(books, 1, 2);
    QTemporaryDir scratch;
    const QString saved = backup::backupOpenSet(books.ctx(), scratch.path()).file;
    addVouchers(books, 3, 2);
    const QString target = setFile(books);
    // The file in place is spoilt right after the swap (a disk failing at that moment).
    bool spoilt = false;
    // The first progress value at 0.9 or above overwrites the first 4096 bytes of the set file
    // with zeros, once only. The restore must find the new books unusable and put the previous
    // ones back.
    const backup::RestoreResult r = backup::restoreOpenSet(books.ctx(), saved, [&](double f) {
        if (f < 0.9 || spoilt)
            return;
        spoilt = true;
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(4096, '\0'));
    });

    QVERIFY(spoilt);
    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.contains(QStringLiteral("原来的帐套已自动放回")), qPrintable(r.outcome.message));
    QVERIFY(books.db().isOpen());
    // 8 lines, i.e. the four vouchers from before the restore. No kept copy is listed, and the
    // books still accept new vouchers.
    QCOMPARE(voucherLines(books), 8);
    QVERIFY(backup::keptCopies(books.home()).isEmpty());
    addVouchers(books, 10, 1);
    QCOMPARE(voucherLines(books), 10);
}

void TestBackup::leftoversOfKilledCopiesAreSwept()
{
    TestBooks books;
    addVouchers(books, 1, 2);
    const QString data = datahome::dataDir(books.home());
    QTemporaryDir scratch;
    const QString saved = backup::backupOpenSet(books.ctx(), scratch.path()).file;
    // A copy whose writer was killed, one still being written (its writer holds it), a restore
    // killed before its swap (the kept name is the same file as the books) and one killed
    // after it (the kept name is the replaced books).
    writeFile(data + QStringLiteral("/.qv-abandoned.part"), "half a copy");
    writeFile(data + QStringLiteral("/.qv-abandoned.part-journal"), "x");
    writeFile(data + QStringLiteral("/.qv-writing.part"), "being written");
    // The exclusive flock on this descriptor stands for a writer still busy with the copy, so the
    // sweep must leave it in place.
    const int writer = ::open(QFile::encodeName(data + QStringLiteral("/.qv-writing.part")).constData(), O_RDONLY);
    QVERIFY(writer >= 0);
    QCOMPARE(::flock(writer, LOCK_EX), 0);
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(setFile(books)).constData(), &st), 0);
    // The kept name carries the books' inode number and is a hard link to the books. It is the
    // same file as the live set and must not be turned into a copy.
    const QString beforeSwap = data + QStringLiteral("/.qv-kept-%1-cwgl.mdb").arg(quint64(st.st_ino));
    QCOMPARE(::link(QFile::encodeName(setFile(books)).constData(), QFile::encodeName(beforeSwap).constData()), 0);
    // A kept name carrying the number 1 holds a different file: the saved backup with 4 lines.
    QVERIFY(QFile::copy(saved, data + QStringLiteral("/.qv-kept-1-cwgl.mdb")));
    // Backups leave theirs in the backup folder.
    writeFile(scratch.filePath(QStringLiteral(".qv-killed.part")), "half a backup");

    // The sweep covers the data folder only. The backup folder's leftover stays until the next
    // backup into it.
    backup::sweepLeftovers(data);
    QVERIFY(QFileInfo::exists(books.home() + QStringLiteral("/data/.qv-writing.part")));
    QVERIFY(QFileInfo::exists(setFile(books)));
    QStringList left = dataFiles(books.home());
    left.removeAll(QStringLiteral(".qv-writing.part"));
    // Besides the held copy, three names remain: codeinfo.dll, the books, and one renamed file.
    // The renamed file starts with the set's base name plus 恢复前 and ends in .DAT.
    QCOMPARE(left.size(), 3);
    QVERIFY(left.contains(QStringLiteral("codeinfo.dll")) && left.contains(QStringLiteral("cwgl.mdb")));
    left.removeAll(QStringLiteral("codeinfo.dll"));
    left.removeAll(QStringLiteral("cwgl.mdb"));
    QVERIFY2(left.first().startsWith(QStringLiteral("cwgl_恢复前")) && left.first().endsWith(QLatin1String(".DAT")),
             qPrintable(left.first()));
    // The renamed file holds 4 lines, so it is the kept copy that differed from the books.
    QCOMPARE(valueIn(data + QLatin1Char('/') + left.first(), QStringLiteral("select count(*) from zw_pz")),
             QStringLiteral("4"));
    ::close(writer);
    backup::sweepLeftovers(data);
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/.qv-writing.part")));

    // A backup into the scratch folder sweeps the .part left there by a killed backup.
    QVERIFY(backup::backupOpenSet(books.ctx(), scratch.path()).outcome.ok);
    QVERIFY(!QFileInfo::exists(scratch.filePath(QStringLiteral(".qv-killed.part"))));
}

void TestBackup::keptCopiesAreListedAndDeleted()
{
    TestBooks books;
    addVouchers(books, 1, 2);
    QTemporaryDir scratch;
    const QString saved = backup::backupOpenSet(books.ctx(), scratch.path()).file;
    addVouchers(books, 3, 1);
    // One second of slack below and above the window allows for times kept in whole seconds.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    const backup::RestoreResult r = backup::restoreOpenSet(books.ctx(), saved);
    QVERIFY(r.outcome.ok);

    const QList<backup::KeptCopy> kept = backup::keptCopies(books.home());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().file, r.keptFile);
    QCOMPARE(kept.first().dbName, QStringLiteral("cwgl.mdb"));
    QCOMPARE(kept.first().size, QFileInfo(r.keptFile).size());
    QVERIFY(kept.first().time >= start && kept.first().time <= QDateTime::currentDateTime().addSecs(1));
    // It restores its set like any backup.
    QVERIFY(backup::restoreOpenSet(books.ctx(), kept.first().file).outcome.ok);
    QCOMPARE(voucherLines(books), 6);
    QCOMPARE(backup::keptCopies(books.home()).size(), 2);

    // deleteKeptCopy refuses both the live set file and a backup outside the data folder, and the
    // backup stays on disk.
    QVERIFY(!backup::deleteKeptCopy(books.home(), setFile(books)).ok);
    QVERIFY(!backup::deleteKeptCopy(books.home(), saved).ok);
    QVERIFY(QFileInfo::exists(saved));
    QVERIFY(backup::deleteKeptCopy(books.home(), r.keptFile).ok);
    QVERIFY(!QFileInfo::exists(r.keptFile));
    QCOMPARE(backup::keptCopies(books.home()).size(), 1);
}

void TestBackup::diskFaultsAreNamedForWhatTheyAre_data()
{
    QTest::addColumn<QString>("when");
    // The fault kind is stored as an int built from the Fault enum.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("told");
    using F = test::faultydisk::Fault;
    QTest::newRow("unreadable disk while opening") << "open" << int(F::ReadError) << "无法读写数据库文件";
    QTest::newRow("full disk while saving") << "save" << int(F::Full) << "磁盘空间不足";
    QTest::newRow("failing disk while saving") << "save" << int(F::WriteError) << "无法读写数据库文件";
    QTest::newRow("full disk while backing up") << "backup" << int(F::Full) << "磁盘空间不足";
    QTest::newRow("failing disk while backing up") << "backup" << int(F::WriteError) << "无法读写";
    QTest::newRow("a file really damaged") << "damaged" << int(F::None) << "已损坏";
}

void TestBackup::diskFaultsAreNamedForWhatTheyAre()
{
    QFETCH(QString, when);
    QFETCH(int, fault);
    QFETCH(QString, told);
    TestBooks books;
    addVouchers(books, 1, 2);
    QTemporaryDir scratch;
    // Each branch keeps the returned Scope only inside its own block. The checks after the
    // branches therefore run outside it.
    const auto faultOn = [&](const QString &path) {
        return test::faultydisk::Scope(test::faultydisk::Fault(fault), path);
    };
    QString message;
    if (when == QLatin1String("open")) {
        books.dm().closeAccountDb();
        const auto scope = faultOn(QStringLiteral("/cwgl.mdb"));
        try {
            books.dm().openAccountDb(QStringLiteral("cwgl.mdb"));
        } catch (const DbError &e) {
            message = e.message();
        }
    } else if (when == QLatin1String("save")) {
        const auto scope = faultOn(QStringLiteral("/cwgl.mdb"));
        try {
            addVouchers(books, 3, 1);
        } catch (const DbError &e) {
            message = e.message();
        }
    } else if (when == QLatin1String("backup")) {
        // The path part targets the .qv- temporary names, and the scratch folder must end up
        // empty.
        const auto scope = faultOn(QStringLiteral("/.qv-"));
        const backup::BackupResult r = backup::backupOpenSet(books.ctx(), scratch.path());
        QVERIFY(!r.outcome.ok);
        message = r.outcome.message;
        QVERIFY(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    } else {
        books.dm().closeAccountDb();
        QFile file(setFile(books));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The first 100 bytes of the set file are overwritten with 'x' while it is closed, so
        // opening it must report real damage.
        file.write(QByteArray(100, 'x'));
        file.close();
        try {
            books.dm().openAccountDb(QStringLiteral("cwgl.mdb"));
        } catch (const DbError &e) {
            message = e.message();
        }
    }

    // The message must contain the expected wording and never the engine text "not an error". Disk
    // faults must not be called damage or advise a restore from backup.
    QVERIFY2(message.contains(told), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("not an error")), qPrintable(message));
    if (when != QLatin1String("damaged"))
        QVERIFY2(!message.contains(QStringLiteral("已损坏")) && !message.contains(QStringLiteral("从备份恢复")),
                 qPrintable(message));
    // The books were never harmed.
    if (!books.db().isOpen() && when != QLatin1String("damaged"))
        books.dm().openAccountDb(QStringLiteral("cwgl.mdb"));
    if (when != QLatin1String("damaged"))
        QCOMPARE(voucherLines(books), 4);
}

int main(int argc, char *argv[])
{
    // The holding mode is checked first, before the faulty disk layer is installed and before the
    // test application is created.
    if (argc == 4 && qstrcmp(argv[1], "--hold-books") == 0)
        return holdBooks(argc, argv);
    // Before any database is opened: every file then goes through the layer that can fail.
    qv::test::faultydisk::install();
    QCoreApplication app(argc, argv);
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup.moc"
