// The shipped read-only files are found beside the program (a build tree) or in
// share/quorvane of the installation (the package), beside first.

#include "common/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstProgramFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookup_data();
    void lookup();
};

// A temporary directory stands for the installation root, with bin as the program's folder. The
// result is compared as a path relative to that root.
void TstProgramFiles::lookup_data()
{
    QTest::addColumn<QStringList>("present"); // files made under the installation's root
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found");
    QTest::newRow("build tree") << QStringList{"bin/report/skpz.fr3"} << "report/skpz.fr3" << "bin/report/skpz.fr3";
    QTest::newRow("installed") << QStringList{"share/quorvane/report/skpz.fr3"} << "report/skpz.fr3"
                               << "share/quorvane/report/skpz.fr3";
    QTest::newRow("beside wins") << QStringList{"bin/readme.htm", "share/quorvane/readme.htm"} << "readme.htm"
                                 << "bin/readme.htm";
    QTest::newRow("a folder") << QStringList{"share/quorvane/skinfiles/Blue.qss"} << "skinfiles"
                              << "share/quorvane/skinfiles";
    QTest::newRow("per file: the other place has it")
        << QStringList{"bin/template/a.xlsx", "share/quorvane/template/b.xlsx"} << "template/b.xlsx"
        << "share/quorvane/template/b.xlsx";
    // When neither place has the file, the path beside the program is returned anyway, and only
    // share/quorvane is searched, not other folders under share.
    QTest::newRow("nowhere: named beside the program") << QStringList{"share/quorvane/readme.htm"}
                                                       << "report/zz.fr3" << "bin/report/zz.fr3";
    QTest::newRow("another program's share is not ours") << QStringList{"share/other/report/zz.fr3"}
                                                         << "report/zz.fr3" << "bin/report/zz.fr3";
}

void TstProgramFiles::lookup()
{
    QFETCH(QStringList, present);
    QFETCH(QString, asked);
    QTemporaryDir root;
    const QDir dir(root.path());
    // bin is made for every row, so the program's folder exists even when nothing lies in it.
    QVERIFY(dir.mkpath("bin"));
    for (const QString &file : present) {
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(file)).path()));
        QFile f(dir.filePath(file));
        // Opening for writing creates an empty file, which is enough for the lookup to find it.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QTEST(dir.relativeFilePath(qv::programfiles::path(dir.filePath("bin"), asked)), "found");
}

QTEST_GUILESS_MAIN(TstProgramFiles)
#include "tst_programfiles.moc"
