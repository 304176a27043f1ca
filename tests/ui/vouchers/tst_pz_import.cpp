// The voucher import window: reached through the voucher query's linked entry, its two pages,
// the log grid with its icons and the counts line, and refused files.

#include "SheetWriter.h"
#include "TestBooks.h"
#include "masterdata/UnionChart.h"
#include "shell/LinkedWindows.h"
#include "vouchers/TF_Pz_Import.h"
#include "vouchers/VoucherImport.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

namespace {

// Looks a child up by its Latin-1 object name. A missing child stops the run with its name instead
// of crashing on a null pointer.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

} // namespace

class TstPzImport : public QObject {
    Q_OBJECT

    QStringList m_shown;

private Q_SLOTS:
    // Each message is recorded and every question is answered yes.
    void init()
    {
        m_shown.clear();
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            return true;
        });
    }
    // Resets the voucher import's file chooser to an empty function.
    void cleanup()
    {
        messages::clearAnswerer();
        TF_Pz_Import::setFileChooser({});
    }

    void importsTheShippedTemplateThroughTheLinkedEntry()
    {
        // The template's examples stand on the standard chart of their year.
        TestBooks books("2026-01-15");
        // Loads the standard chart of 2026 with the session's code levels, so that the accounts
        // named in the template's examples exist.
        unionchart::load(books.db(), books.session().codeLevels(), "2026");
        QVERIFY2(QFile::exists(TF_Pz_Import::templatePath()), qPrintable(TF_Pz_Import::templatePath()));
        // Every file choice returns the shipped template path.
        TF_Pz_Import::setFileChooser([](QWidget *) { return TF_Pz_Import::templatePath(); });
        QVERIFY(linked::entries().importVouchers);

        QString title, summary;
        QList<int> icons;
        bool importEnabledAfter = true;
        // importVouchers blocks in a modal window. This zero-delay timer drives that window from
        // inside its loop and closes it with btnExit4, which lets the call return.
        QTimer::singleShot(0, qApp, [&] {
            QWidget *w = QApplication::activeModalWidget();
            QVERIFY(w);
            title = w->windowTitle();
            QVERIFY(child<QWidget>(w, "RzPanel1")->isVisible());
            const QString shots = qEnvironmentVariable("QV_SHOT_DIR");
            if (!shots.isEmpty())
                w->grab().save(shots + "/pz_import_1.png");
            // RzPanel1 is the first page; btnStart switches to RzPanel2.
            QTest::mouseClick(child<QPushButton>(w, "btnStart"), Qt::LeftButton);
            QVERIFY(child<QWidget>(w, "RzPanel2")->isVisible());
            QTest::mouseClick(child<QPushButton>(w, "btnImport"), Qt::LeftButton);
            summary = child<QLabel>(w, "lNum")->text();
            auto *log = child<QTableView>(w, "cxGrid1View");
            for (int r = 0; r < log->model()->rowCount(); ++r)
                icons << log->model()->index(r, 0).data(Qt::UserRole).toInt();
            QVERIFY(!child<QProgressBar>(w, "pbImport")->isVisible());
            // The import button must be disabled after a successful import.
            importEnabledAfter = child<QPushButton>(w, "btnImport")->isEnabled();
            if (!shots.isEmpty()) {
                QApplication::processEvents();
                w->grab().save(shots + "/pz_import_2.png");
            }
            QTest::mouseClick(child<QPushButton>(w, "btnExit4"), Qt::LeftButton);
        });
        QWidget parent;
        QVERIFY(linked::entries().importVouchers(books.ctx(), &parent));
        QCOMPARE(title, QStringLiteral("凭证信息导入"));
        QCOMPARE(summary, QStringLiteral("共计：4条信息，成功：4条，失败：0条。"));
        QCOMPARE(icons, QList<int>({2, 2, 2, 2}));
        QVERIFY(!importEnabledAfter);
        // The four example vouchers are stored in zw_pz.
        QCOMPARE(books.db().lookupValue("select count(*) from zw_pz"), QStringLiteral("4"));
        QVERIFY(m_shown.isEmpty());
    }

    void refusedFilesLeaveTheBooksAndTheButton()
    {
        TestBooks books;
        books.makeAccount("401", "会费收入");
        QTemporaryDir dir;
        sheet::WriteTable table;
        // Writes every import column except k_kmdh, with one row of "3", so the refusal names
        // exactly that missing column.
        for (const QString &name : voucherimport::columns())
            if (name != QLatin1String("k_kmdh"))
                table.columns << sheet::WriteColumn{name};
        table.rows << QVariantList(table.columns.size(), QStringLiteral("3"));
        const QString shortSheet = dir.filePath("short.xlsx");
        QVERIFY(sheet::writeXlsx(shortSheet, table).ok);
        const QString notes = dir.filePath("notes.xls");
        {
            QFile f(notes);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Tab-separated text with an .xls name is refused as not being a workbook.
            f.write("k_nian\tk_yue\n2014\t3\n");
        }

        TF_Pz_Import w(books.ctx());
        w.show();
        // Jumps straight to page 2 without going through btnStart.
        w.showPage(2);
        // For each refused file the import button stays enabled, and both the log and the counts
        // line stay empty.
        for (const QString &path : {shortSheet, notes}) {
            TF_Pz_Import::setFileChooser([&](QWidget *) { return path; });
            QTest::mouseClick(child<QPushButton>(&w, "btnImport"), Qt::LeftButton);
            QVERIFY(child<QPushButton>(&w, "btnImport")->isEnabled());
            QCOMPARE(child<QTableView>(&w, "cxGrid1View")->model()->rowCount(), 0);
            QCOMPARE(child<QLabel>(&w, "lNum")->text(), QString());
        }
        QCOMPARE(m_shown.size(), 2);
        QVERIFY(m_shown.at(0).startsWith(QStringLiteral("导入文件缺少以下列：k_kmdh")));
        QVERIFY(m_shown.at(1).startsWith(QStringLiteral("您没有安装Excel或导入文件不是Excel，不能进行导入操作！")));
        QCOMPARE(books.db().lookupValue("select count(*) from zw_pz"), QStringLiteral("0"));
        QVERIFY(!w.importedAny());

        // A cancelled file dialog does nothing.
        TF_Pz_Import::setFileChooser([](QWidget *) { return QString(); });
        // An empty path from the chooser returns without any message.
        QTest::mouseClick(child<QPushButton>(&w, "btnImport"), Qt::LeftButton);
        QCOMPARE(m_shown.size(), 2);
    }
};

QTEST_MAIN(TstPzImport)
#include "tst_pz_import.moc"
