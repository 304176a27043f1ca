// The query-window frame, driven through a small example window over voucher lines: the
// criteria strip and its date shortcuts, F2, the footer sums, and printing, voucher printing
// and export from the rows of the last query.

#include "TestBooks.h"
#include "books/QueryWindow.h"
#include "common/RowTable.h"
#include "db/SqlConnection.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using namespace qv::ui;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// The smallest query window: the voucher lines of a date range whose account code contains
// the search text.
class LineQuery : public QueryWindow {
public:
    // The window asks for a date range and a search text, and it offers viewing vouchers,
    // printing, voucher printing and export from the rows it holds.
    explicit LineQuery(const AppContext &ctx)
        : QueryWindow(ctx, QStringLiteral("TF_LineQuery"), QStringLiteral("凭证明细"), DateRange | Search,
                      ViewVoucher | Print | PrintVouchers | Export, nullptr)
    {
    }
    // The tests read these counters to see when the frame ran a query and with which criteria.
    int queries = 0;
    QueryCriteria last;
    // This starts at −1, so a query that never ran is told apart from one that found nothing held.
    int heldWhileQuerying = -1; // rows the window and its grid still held when the query began

protected:
    // The query groups by date, serial and account and sums the debits, so two lines of one
    // voucher on different accounts stay as separate rows. The search is wrapped in %, so an empty
    // search matches every account. Dates are compared as yyyy-MM-dd text.
    RowTable query(const QueryCriteria &c) override
    {
        ++queries;
        last = c;
        // The test that drops the last rows expects 0 here: the window's rows and the grid's rows
        // both emptied before the query ran.
        heldWhileQuerying = rows().rowCount() + grid()->totalRowCount();
        RowTable t({{"k_rq", "日期", ColumnKind::Date},
                    {"k_lsh", "流水号", ColumnKind::Integer},
                    {"k_kmdh", "科目"},
                    {"jf", "借方", ColumnKind::Money}});
        QSqlQuery q = context().db().openSelect(
            "select k_rq,k_lsh,k_kmdh,sum(k_jf) as jf from zw_pz where k_rq>=? and k_rq<=? and k_kmdh like ? "
            "group by k_rq,k_lsh,k_kmdh order by k_rq,k_lsh,k_kmdh",
            {c.from.toString("yyyy-MM-dd"), c.to.toString("yyyy-MM-dd"), "%" + c.search + "%"});
        // Amounts are read as integer units and wrapped as Money, so the footer sums and the
        // report get exact values.
        while (q.next())
            t.addRow({q.value(0), q.value(1).toLongLong(), q.value(2),
                      moneyValue(Money::fromUnits(q.value(3).toLongLong()))});
        return t;
    }
    QString reportTemplate() const override { return QStringLiteral("no_such_template.fr3"); }
};

// Text that is not in yyyy-MM-dd form gives an invalid QDate.
QDate day(const QString &text) { return QDate::fromString(text, "yyyy-MM-dd"); }

} // namespace

class TstQueryWindow : public QObject {
    Q_OBJECT

    QStringList m_shown;

private Q_SLOTS:
    void init()
    {
        m_shown.clear();
        // Every message is recorded and answered "yes". The voucher test expects none at all.
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            return true;
        });
    }
    void cleanup()
    {
        messages::clearAnswerer();
        clearReportHook();
        // The save-file provider captures the test's locals, so it is cleared along with the
        // report hook.
        clearSaveFileProvider();
    }

    // The February line lies outside the working month. The 10201 line checks that an eleven-digit
    // amount is summed without loss.
    void queriesTheWorkingMonthAndSums()
    {
        TestBooks books("2014-03-15");
        books.storeVoucherLine("2014-02-28", 1, 1, "2", "101", money("1"), Money());
        books.storeVoucherLine("2014-03-02", 2, 1, "2", "101", money("0.10"), Money());
        books.storeVoucherLine("2014-03-02", 2, 1, "2", "102", money("0.20"), Money());
        books.storeVoucherLine("2014-03-31", 3, 2, "2", "10201", money("12345678901.23"), Money());
        LineQuery w(books.ctx());
        w.show();
        QCOMPARE(w.last.from, day("2014-03-01"));
        QCOMPARE(w.last.to, day("2014-03-31"));
        QCOMPARE(w.grid()->rowCount(), 3);
        QCOMPARE(w.rows().rowCount(), 3);
        // Amounts summed exactly; the count under the first column.
        QCOMPARE(w.grid()->footerText("jf"), QString("12,345,678,901.53"));
        QCOMPARE(w.grid()->footerText("k_rq"), QString("记录数：3"));

        // The search text reaches the query on Enter and on F2.
        auto *key = w.findChild<QLineEdit *>("tKey");
        // The spaces are trimmed. The search "102" then matches both 102 and 10201, which gives
        // two rows.
        key->setText(" 102 ");
        QTest::keyClick(key, Qt::Key_Return);
        QCOMPARE(w.last.search, QString("102"));
        QCOMPARE(w.grid()->rowCount(), 2);
        // Moving the start to February 1 and clearing the search brings back all four lines on the
        // F2 run.
        w.findChild<QDateEdit *>("tdate1")->setDate(day("2014-02-01"));
        key->setText("");
        const int before = w.queries;
        QTest::keyClick(key, Qt::Key_F2);
        QCOMPARE(w.queries, before + 1);
        QCOMPARE(w.grid()->rowCount(), 4);
    }

    // A new query reads while the window holds nothing of the last one (so a year of new rows
    // can take the old rows' memory); the user's place in the list is kept all the same.
    void lastRowsGoBeforeTheNextQuery()
    {
        TestBooks books("2014-03-15");
        for (int serial = 1; serial <= 3; ++serial)
            books.storeVoucherLine("2014-03-02", serial, serial, "2", "101", money("1"), Money());
        LineQuery w(books.ctx());
        w.show();
        QCOMPARE(w.grid()->rowCount(), 3);
        // The current row is set before rerunning, and the frame keeps it after the rows are
        // replaced.
        w.grid()->setCurrentRow(1);
        w.runQuery();
        QCOMPARE(w.heldWhileQuerying, 0);
        QCOMPARE(w.grid()->rowCount(), 3);
        QCOMPARE(w.grid()->currentRow(), 1);
        QCOMPARE(w.grid()->footerText("k_rq"), QString("记录数：3"));
    }

    void dateShortcuts_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Worked cases: yesterday of 2014-01-01 crosses into 2013, and "day before" goes from
        // 2014-03-01 back to 2014-02-27. The seven days run 03-08 to 03-15, inclusive. "Last
        // month" from January 20 starts on 2013-12-01. February 2012 ends on the 29th, and the
        // month before March 31 ends on February 28.
        QTest::newRow("today") << "2014-03-15" << "今天(&T)" << "2014-03-15" << "2014-03-15";
        QTest::newRow("yesterday over a year") << "2014-01-01" << "昨天(&U)" << "2013-12-31" << "2013-12-31";
        QTest::newRow("day before") << "2014-03-01" << "前天(&V)" << "2014-02-27" << "2014-02-27";
        QTest::newRow("seven days") << "2014-03-15" << "最近七天(&W)" << "2014-03-08" << "2014-03-15";
        QTest::newRow("last month, January") << "2014-01-20" << "最近一月(&X)" << "2013-12-01" << "2014-01-20";
        QTest::newRow("this month, leap February") << "2012-02-10" << "本月(&Y)" << "2012-02-01" << "2012-02-29";
        QTest::newRow("previous month of March") << "2014-03-31" << "上月(&Z)" << "2014-02-01" << "2014-02-28";
        // An empty "to" means the range ends on the real current date, not on the working date.
        QTest::newRow("all time ends today") << "2014-03-15" << "所有时间(&A)" << "2010-01-01" << "";
    }

    void dateShortcuts()
    {
        QFETCH(QString, work);
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        TestBooks books(work);
        LineQuery w(books.ctx());
        w.show();
        const int before = w.queries;
        QAction *action = nullptr;
        // The action is matched on its exact text, including the & mnemonic.
        for (QAction *a : w.shortcutMenu()->actions())
            if (a->text() == text)
                action = a;
        QVERIFY(action);
        action->trigger();
        QCOMPARE(w.queries, before + 1); // a shortcut runs the query
        QCOMPARE(w.last.from, day(from));
        QCOMPARE(w.last.to, to.isEmpty() ? QDate::currentDate() : day(to));
    }

    void printsVouchersAndExportsFromTheRows()
    {
        TestBooks books("2014-03-15");
        books.makeAccount("101", "现金");
        books.makeAccount("102", "银行存款");
        // The two serial-2 lines are on different accounts, so they stay as two rows. The grid
        // shows three rows but holds only two vouchers.
        books.storeVoucherLine("2014-03-02", 2, 1, "2", "101", money("0.10"), Money());
        books.storeVoucherLine("2014-03-02", 2, 1, "2", "102", Money(), money("0.10"));
        books.storeVoucherLine("2014-03-05", 3, 2, "2", "101", money("5"), Money());
        LineQuery w(books.ctx());
        w.show();
        QCOMPARE(w.grid()->rowCount(), 3);

        // The list report gets the same rows, amounts as Money, under frxDBDataset1.
        QList<bool> direct;
        QStringList titles;
        QString page;
        setReportHook([&](report::Report &r, bool isDirect) {
            direct << isDirect;
            titles << r.title();
            // Only the first page's text is kept, and it is empty when the report has no pages.
            page = r.pageCount() ? r.pages().first().plainText() : QString();
        });
        w.findChild<QPushButton *>("btn_Prin")->click();
        QCOMPARE(direct, QList<bool>{false});
        QCOMPARE(titles, QStringList{"凭证明细"});
        QVERIFY2(page.contains("5.00") && page.contains("0.10"), qPrintable(page));
        QVERIFY2(page.contains("借方") && page.contains("2014-03-05"), qPrintable(page));

        // "查看凭证" previews the current row's voucher; "连续打印" prints each voucher once.
        direct.clear();
        titles.clear();
        // The rows are ordered by date, serial and account, so row 2 is the serial-3 line of 5.00.
        w.grid()->setCurrentRow(2);
        w.findChild<QPushButton *>("btn_ChaKan")->click();
        QCOMPARE(direct, QList<bool>{false});
        QCOMPARE(titles, QStringList{"付款凭证"});
        direct.clear();
        titles.clear();
        w.findChild<QPushButton *>("btn_Lxdy")->click();
        // Continuous printing prints each voucher once, for serials 2 and 3, even though there are
        // three rows.
        QCOMPARE(direct, (QList<bool>{true, true}));
        QCOMPARE(titles, (QStringList{"付款凭证", "付款凭证"}));
        QVERIFY(m_shown.isEmpty());

        QTemporaryDir dir;
        const QString path = dir.filePath("lines.xlsx");
        QString suggested;
        // The provider stands in for the save dialog: it records the suggested name and returns a
        // path in the temporary directory.
        setSaveFileProvider([&](QWidget *, const QString &name, const QString &) {
            suggested = name;
            return path;
        });
        w.findChild<QPushButton *>("btn_Export")->click();
        QCOMPARE(suggested, QString("凭证明细"));
        QVERIFY(QFileInfo(path).size() > 0);
    }
};

QTEST_MAIN(TstQueryWindow)
#include "tst_query_window.moc"
