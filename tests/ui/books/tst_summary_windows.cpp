// The account summary, department accounting and cheque register windows: what each adds to
// the query frame (the zero-balance tick and unsummed balances, the department list and its
// printed title, the cheque form and deleting), and their openers.

#include "TestBooks.h"
#include "books/TF_Bmhs.h"
#include "books/TF_Kmhzb.h"
#include "books/TF_Zpdj.h"
#include "books/TF_Zpdj_Add.h"
#include "common/Dates.h"
#include "db/SqlConnection.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace qv;
using namespace qv::ui;
using qv::test::money;
using qv::test::TestBooks;

// QtTest runs each private slot as a test, with init before it and cleanup after it. m_shown and
// m_answer are shared through the answerer that init installs.
class TstSummaryWindows : public QObject {
    Q_OBJECT

    QStringList m_shown;
    // The reply given to every question shown. Set to false to decline the delete confirmation in
    // chequeFormAndDelete.
    bool m_answer = true;

private Q_SLOTS:
    void init()
    {
        m_shown.clear();
        // Message boxes do not block under this answerer. Each text is appended to m_shown, and
        // the box is answered with m_answer.
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            return m_answer;
        });
    }
    void cleanup()
    {
        // Both hooks are removed, so a later test neither reports into this test's capture nor
        // skips a real preview.
        messages::clearAnswerer();
        clearReportHook();
    }

    void openersRegistered()
    {
        // Each opener must be known to the function registry under its class name.
        for (const char *id : {"TF_Kmhzb", "TF_Bmhs", "TF_Zpdj"})
            QVERIFY2(functions::isRegistered(QString::fromLatin1(id)), id);
    }

    void summaryTickAndFooter()
    {
        TestBooks books("2014-03-15");
        books.makeAccount("101", "现金", "1", 1, "1");
        books.makeAccount("601", "闲置", "5", 3, "1");
        // Only 101 gets a balance, written straight into zw_kmzh. 601 keeps none, so 601 is the
        // row the tick decides on.
        books.db().execSql("update zw_kmzh set k_ye=? where k_kmdh='101'", {money("1000").units()});
        TF_Kmhzb w(books.ctx());
        w.show();
        auto *all = w.findChild<QCheckBox *>("chkAll");
        // chkAll starts ticked, so the zero-balance 601 is listed too: 2 rows.
        QVERIFY(all->isChecked());
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(w.grid()->footerText("qcye"), QString("1,000.00"));
        // qcye sums to 1,000.00, but ljye shows no total at all.
        QCOMPARE(w.grid()->footerText("ljye"), QString()); // balances are not summed
        all->setChecked(false);                              // re-runs the query
        // Unticking re-queries without the zero-balance 601, leaving only 101.
        QCOMPARE(w.grid()->rowCount(), 1);
    }

    void departmentsListedAndPrinted()
    {
        TestBooks books("2014-03-15");
        books.makeAccount("501", "业务支出", "5", 3, "1");
        // Departments are inserted out of code order, 02 before 01, and the combo keeps that order
        // after its blank first entry.
        books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('02','财务','','1'),"
                           "('01','办公室','','2'),('0101','文书','','1')");
        books.storeVoucherLine("2014-03-05", 4, 1, "2", "501", money("80"), Money());
        // Ties the voucher line just stored, the highest k_id, to sub-department 0101.
        books.db().execSql("insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) select '0101',800000,max(k_id),1,"
                           "'admin' from zw_pz");
        TF_Bmhs w(books.ctx());
        w.show();
        auto *dept = w.findChild<QComboBox *>("comDept");
        QStringList names;
        for (int i = 0; i < dept->count(); ++i)
            names << dept->itemText(i);
        QCOMPARE(names, (QStringList{"", "财务", "办公室", "文书"})); // in the order they were made
        QVERIFY(w.findChild<QLabel *>("labDeptHint")->text().contains("下级部门"));
        // With the blank entry selected, the one voucher line is listed without a department
        // filter.
        QCOMPARE(w.grid()->rowCount(), 1);
        // Index 2 is 办公室, code 01. Its sub-department 0101 carries the line, so the parent still
        // shows one row with a total of 80.00.
        dept->setCurrentIndex(2); // the parent shows its sub-department's row
        w.runQuery();
        QCOMPARE(w.grid()->rowCount(), 1);
        QCOMPARE(w.grid()->footerText("jfje"), QString("80.00"));
        // Under the rows, a subtotal per department.
        auto *subtotals = w.findChild<DataGrid *>("gridSubtotals");
        QVERIFY(subtotals);
        QCOMPARE(subtotals->rowCount(), 1);
        QCOMPARE(subtotals->displayText(0, "k_mc"), QString("文书"));
        QCOMPARE(subtotals->displayText(0, "jfje"), QString("80.00"));
        // The subtotals show no selection until the user moves into them; then a new query
        // keeps the row the user is on.
        QCOMPARE(subtotals->currentRow(), -1);
        QVERIFY(subtotals->view()->selectionModel()->selectedRows().isEmpty());
        subtotals->setCurrentRow(0);
        w.runQuery();
        QCOMPARE(subtotals->currentRow(), 0);
        // The selection is cleared again so the optional screenshot shows none; the screenshot is
        // taken only when QV_SHOT_DIR is set.
        subtotals->setCurrentRow(-1);
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty())
            QVERIFY(w.grab().save(dir + "/bmhs.png"));
        // Index 1 is 财务, code 02, which has no lines, so the result is empty.
        dept->setCurrentIndex(1);
        w.runQuery();
        QCOMPARE(w.grid()->rowCount(), 0);

        dept->setCurrentIndex(2);
        w.runQuery();
        QString page;
        // The hook takes the place of the preview and keeps only the first page's text, or an
        // empty string if the report has no pages.
        setReportHook([&](report::Report &r, bool) { page = r.pageCount() ? r.pages().first().plainText() : QString(); });
        w.findChild<QPushButton *>("btn_Prin")->click();
        // The printed page must name the selected department in its title, the month, and the
        // voucher reference.
        QVERIFY2(page.contains("办公室  部门结算：") && page.contains("2014年03月") && page.contains("付-4"),
                 qPrintable(page));
    }

    void chequeFormAndDelete()
    {
        TestBooks books("2014-03-15");
        TF_Zpdj_Add form(books.ctx());
        form.startNew();
        form.findChild<QLineEdit *>("tzph")->setText("A-1");
        // Only the number is filled in, so OK is refused with one message and the dialog stays
        // rejected.
        form.btnOKClick();
        QCOMPARE(m_shown, QStringList{"领用单位及领用人必须填写！"}); // the form stays open
        QCOMPARE(form.result(), int(QDialog::Rejected));
        auto *taker = form.findChild<QLineEdit *>("tlydwhr");
        // keyClicks sends one key per character; the @ and the apostrophe are dropped as they
        // arrive.
        QTest::keyClicks(taker, "Li@Si'"); // symbols are refused as typed
        QCOMPARE(taker->text(), QString("LiSi"));
        // A negative amount is accepted, and later shows as -5.00 in the register's footer.
        form.findChild<QLineEdit *>("tyj")->setText("-5");
        m_shown.clear();
        form.btnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('\n')));
        QCOMPARE(form.result(), int(QDialog::Accepted));

        TF_Zpdj w(books.ctx());
        w.show();
        QCOMPARE(w.grid()->rowCount(), 1);
        QCOMPARE(w.grid()->footerText("k_yj"), QString("-5.00"));
        // The confirmation is declined, so the cheque stays. The next click, answered yes, deletes
        // it.
        m_answer = false;
        w.btnDelClick();
        QCOMPARE(m_shown.last(), QString("您确定要删除该支票信息吗？"));
        QCOMPARE(w.grid()->rowCount(), 1);
        m_answer = true;
        w.btnDelClick();
        QCOMPARE(w.grid()->rowCount(), 0);
        // The empty register still spans the window: one text column takes the room left.
        QApplication::processEvents();
        QTableView *view = w.grid()->view();
        int used = 0;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            used += view->isColumnHidden(c) ? 0 : view->horizontalHeader()->sectionSize(c);
        // Widths of the visible columns must add up to the viewport width, give or take 2 pixels.
        QVERIFY2(qAbs(used - view->viewport()->width()) <= 2,
                 qPrintable(QString("%1 / %2").arg(used).arg(view->viewport()->width())));
    }

    // A new cheque is not yet settled; 只看未报销 lists those and the footer totals them. Tab
    // walks the form as it reads.
    void outstandingCheques()
    {
        TestBooks books("2014-03-15");
        const QDate today = QDate::currentDate();
        TF_Zpdj_Add form(books.ctx());
        form.show();
        // Three cheques; the settled one has chkWbx unticked before saving.
        const struct {
            const char *number;
            const char *amount;
            bool settled;
        } cheques[] = {{"A01", "100", false}, {"A02", "50.5", true}, {"A03", "1200", false}};
        for (const auto &c : cheques) {
            form.startNew();
            // startNew ticks chkWbx again for each new cheque.
            QVERIFY(form.findChild<QCheckBox *>("chkWbx")->isChecked());
            form.findChild<QLineEdit *>("tlydwhr")->setText("办公室");
            form.findChild<QLineEdit *>("tzph")->setText(c.number);
            form.findChild<QLineEdit *>("tyj")->setText(c.amount);
            if (c.settled)
                form.findChild<QCheckBox *>("chkWbx")->setChecked(false);
            form.btnOKClick();
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('\n')));
        }
        // coalesce treats NULL and an empty k_bxrq alike, so A01 and A03 count as open.
        QCOMPARE(books.db().lookupValue("select count(*) from zw_zpdj where coalesce(k_bxrq,'')=''"), QString("2"));
        // Unticking chkWbx stores the current date as k_bxrq in the same text form that
        // dates::toText gives.
        QCOMPARE(books.db().lookupValue("select k_bxrq from zw_zpdj where k_zph='A02'"), dates::toText(today));

        form.startNew();
        form.show();
        // The form must be the active window before Tab will move the focus inside it.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.findChild<QLineEdit *>("tzph")->setFocus();
        // From tzph, each Tab must land on the next field in reading order.
        for (const char *next : {"tyj", "tyt", "tbz"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString(next));
        }
        form.hide();

        TF_Zpdj w(books.ctx());
        w.show();
        QCOMPARE(w.grid()->rowCount(), 3);
        // All three cheques: 100 + 50.5 + 1200 = 1,350.50.
        QCOMPARE(w.grid()->footerText("k_yj"), QString("1,350.50"));
        w.findChild<QCheckBox *>("chkWbx")->setChecked(true);
        QCOMPARE(w.grid()->rowCount(), 2);
        // Ticking the window's chkWbx re-queries for open cheques only: 100 + 1200 = 1,300.00.
        QCOMPARE(w.grid()->footerText("k_yj"), QString("1,300.00"));
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
            QVERIFY(w.grab().save(dir + "/zpdj.png"));
            form.startNew();
            QVERIFY(form.grab().save(dir + "/zpdj_add.png"));
        }
    }
};

QTEST_MAIN(TstSummaryWindows)
#include "tst_summary_windows.moc"
