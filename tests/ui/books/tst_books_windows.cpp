// The closing, undo-posting, ledger and daily-sheet windows over small books: the keys and
// check boxes that guard each operation, the core's answers shown through the message seam,
// and the ledger rows the query windows show.

#include "TestBooks.h"
#include "books/LedgerWindows.h"
#include "books/TF_Byjz.h"
#include "books/TF_Hfdzqzt.h"
#include "books/TF_Jzsy.h"
#include "books/TF_Rjdgl.h"
#include "db/SqlConnection.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// A stored voucher line with its counter account.
void addLine(SqlConnection &db, const QString &date, int serial, const QString &kind, const QString &code,
             Money debit, Money credit, const QString &counter, bool reviewed = true)
{
    // The date text is cut by position, so it must be in yyyy-MM-dd form; the serial fills both
    // k_lsh and k_kjh, k_hang is fixed at 1, and amounts go in as Money units. The reviewed flag
    // sets k_fhf to "1" or "2", while k_gzfh and k_byjz start at "2", the state the closing tests
    // expect to turn into "1". The foreign-currency columns start at zero.
    db.execSql(QStringLiteral("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,"
                              "k_jf,k_df,k_wbjf,k_wbdf,k_hl,k_dfkm,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq) values "
                              "(?,?,?,?,?,?,1,?,'摘要','0',?,?,0,0,0,?,'admin',?,'2','2','2',?)"),
               {date.left(4), date.mid(5, 2), date.mid(8, 2), kind, serial, serial, code, debit.units(),
                credit.units(), counter, reviewed ? QStringLiteral("1") : QStringLiteral("2"), date});
}

// Cash 101 (opening 1000), income 401, expenses 501; in the working month a cash receipt of
// 100 (serial 1) and a cash payment of 30 (serial 2) on the 5th.
void makeBooks(TestBooks &books, const QString &month, bool reviewed = true)
{
    // The accounts are made in the month's year, so makeBooks(books, "2014-12") builds a 2014
    // chart.
    const QString year = month.left(4);
    books.makeAccount("101", "现金", "1", 1, "1", year);
    books.makeAccount("401", "会费收入", "5", 3, "2", year);
    books.makeAccount("501", "业务支出", "5", 3, "1", year);
    // The opening balance is set on the zw_kmzh row that makeAccount made, and only for cash. Each
    // voucher stores a single line, on 401 or 501, with 101 as its counter account. Cash gets no
    // line of its own.
    books.db().execSql("update zw_kmzh set k_ye=? where k_kmdh='101' and k_nian=?", {money("1000").units(), year});
    // Kind "1" with serial 1 is the receipt credited to 401, and kind "2" with serial 2 is the
    // payment debited to 501. Both fall on the 5th of the month.
    addLine(books.db(), month + "-05", 1, "1", "401", Money(), money("100"), "101", reviewed);
    addLine(books.db(), month + "-05", 2, "2", "501", money("30"), Money(), "101", reviewed);
}

// This reads the first value the statement returns and converts it with toInt, so it is meant for
// single count(*) queries.
int count(SqlConnection &db, const QString &sql) { return db.lookupValue(sql).toInt(); }

// This returns the grid's formatted text (such as "1,000.00") for one field, from the top row
// down, so a test can compare a whole column at once.
QStringList column(const DataGrid *grid, const QString &field)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->displayText(r, field);
    return out;
}

} // namespace

// Each test builds its own TestBooks, so no books data is shared between tests. Only the recorded
// messages and the answers live in the fixture, and init resets them.
class TstBooksWindows : public QObject {
    Q_OBJECT

    QStringList m_shown;
    bool m_answer = true;
    // Questions take answers from this list first, one per question, and then fall back to
    // m_answer.
    QList<bool> m_answers; // answers to the next questions, in turn; then m_answer

private Q_SLOTS:
    // This runs before each test function. Every message text is recorded in m_shown, so a test
    // can compare the whole sequence of messages. A question takes the next queued answer if there
    // is one, and m_answer otherwise.
    void init()
    {
        m_shown.clear();
        m_answer = true;
        m_answers.clear();
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            if (s.kind == messages::Kind::Question && !m_answers.isEmpty())
                return m_answers.takeFirst();
            return m_answer;
        });
    }
    // The report hooks in the tests capture locals by reference. Clearing the hook after each test
    // keeps it from outliving those locals.
    void cleanup()
    {
        messages::clearAnswerer();
        clearReportHook();
    }

    // The window shows the working month of 2014-01-15. F5 closes that month, and F6 takes the
    // closing back only while chkFjz is ticked.
    void closesAndTakesBackWithTheKeys()
    {
        TestBooks books("2014-01-15");
        makeBooks(books, "2014-01");
        TF_Byjz w(books.ctx());
        w.show();
        QCOMPARE(w.findChild<QLabel *>("lMonth")->text(), QString("2014-01"));
        QVERIFY(!w.findChild<QPushButton *>("btnFjz")->isEnabled());

        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(m_shown, QStringList{"本月结帐完成！"});
        QCOMPARE(w.progressText(), QString("本月结帐完成。"));
        // Closing sets k_gzfh and k_byjz to "1" on both stored lines and writes zw_mxz rows with
        // k_flag "0".
        QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_gzfh='1' and k_byjz='1'"), 2);
        QVERIFY(count(books.db(), "select count(*) from zw_mxz where k_flag='0'") > 0);

        // Closing again is refused; F6 does nothing until its box is ticked.
        QTest::keyClick(&w, Qt::Key_F5);
        QTest::keyClick(&w, Qt::Key_F6);
        // The second F5 gives the refusal. The unticked F6 adds no message, so m_shown holds
        // exactly two entries.
        QCOMPARE(m_shown.mid(1), QStringList{"本月凭证已结帐！"});
        w.findChild<QCheckBox *>("chkFjz")->setChecked(true);
        QTest::keyClick(&w, Qt::Key_F6);
        QCOMPARE(m_shown.last(), QString("本月反结帐完成！"));
        QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_gzfh='2' and k_byjz='2'"), 2);
        // Taking back the closing resets both flags to "2" and deletes the month's zw_mxz rows.
        QCOMPARE(count(books.db(), "select count(*) from zw_mxz where k_rq like '2014-01%'"), 0);

        // Showing the window again unticks the box.
        w.hide();
        w.show();
        QVERIFY(!w.findChild<QCheckBox *>("chkFjz")->isChecked());
        QVERIFY(!w.findChild<QPushButton *>("btnFjz")->isEnabled());
    }

    void refusesToClose_data()
    {
        QTest::addColumn<bool>("vouchers");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("message");
        // "no vouchers" stores its lines in February while the working month is March, so March
        // has nothing to close.
        QTest::newRow("no vouchers") << false << true << "本月没有发生凭证，不需结帐！";
        QTest::newRow("unreviewed line") << true << false << "还有没有审核的凭证，不能结帐！";
    }

    void refusesToClose()
    {
        QFETCH(bool, vouchers);
        QFETCH(bool, reviewed);
        QFETCH(QString, message);
        TestBooks books("2014-03-15");
        makeBooks(books, vouchers ? "2014-03" : "2014-02", reviewed);
        TF_Byjz w(books.ctx());
        w.show();
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(m_shown, QStringList{message});
        // A refused closing writes nothing: no progress text, no zw_mxz rows and no closed lines.
        QVERIFY(w.progressText().isEmpty());
        QCOMPARE(count(books.db(), "select count(*) from zw_mxz"), 0);
        QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_gzfh='1'"), 0);
    }

    void newYearAsksFirst()
    {
        TestBooks books("2014-12-20");
        makeBooks(books, "2014-12");
        // Account 331 is the one the transfer window later offers as the target for the year's
        // surplus.
        books.makeAccount("331", "结余", "3", 3, "2", "2014");
        SqlConnection &db = books.db();
        TF_Byjz w(books.ctx());
        w.show();
        // chkNewZt is ticked so that F4 makes the new year instead of doing nothing.
        w.findChild<QCheckBox *>("chkNewZt")->setChecked(true);
        // Refused while the month is open.
        QTest::keyClick(&w, Qt::Key_F4);
        // F4 is refused because December is still open. F5 then closes December so the next F4 can
        // go further.
        QCOMPARE(m_shown, QStringList{"还有没结帐的凭证，不能生成新年度帐套！"});
        QTest::keyClick(&w, Qt::Key_F5);

        // Income and expenditure still hold balances: no transfer, then no keeping them, stops.
        const QString offer = "下列收入支出科目在年末还有余额，应先结转本年收支：\n401 会费收入 100.00\n"
                              "501 业务支出 30.00\n\n是否先生成结转本年收支的凭证？";
        m_shown.clear();
        // The first "no" declines the transfer and the second "no" declines carrying the balances
        // over, so no 2015 chart is made.
        m_answers = {false, false};
        QTest::keyClick(&w, Qt::Key_F4);
        QCOMPARE(m_shown, (QStringList{offer, "不结转本年收支，这些余额将原样转入新年度。确认吗？"}));
        QCOMPARE(count(db, "select count(*) from zw_kmzh where k_nian='2015'"), 0);

        // Yes: the transfer window opens; December is closed, so it asks to take it back first.
        m_shown.clear();
        // Both answers are "yes": to the transfer, and to taking back December's closing. The
        // transfer window is modal and opens inside the key handler, so the check is queued before
        // the key click and runs in that window's event loop. The expected balance of 70.00 is 100
        // income minus 30 expense.
        m_answers = {true, true};
        QTimer::singleShot(0, this, [] {
            auto *transfer = qobject_cast<TF_Jzsy *>(QApplication::activeModalWidget());
            QVERIFY(transfer);
            QCOMPARE(transfer->findChild<QComboBox *>("comKm")->currentData().toString(), QString("331"));
            QCOMPARE(transfer->findChild<QLabel *>("lJy")->text(), QString("70.00"));
            QTest::keyClick(transfer, Qt::Key_F5);
        });
        QTest::keyClick(&w, Qt::Key_F4);
        // The three messages are the offer, the question about December, and the completion
        // message.
        QCOMPARE(m_shown.size(), 3);
        QCOMPARE(m_shown.at(1), QString("2014年12月已经结帐。结转凭证要记入12月，需要先反结帐12月。\n"
                                        "是否反结帐12月并生成结转凭证？"));
        QVERIFY(m_shown.at(2).startsWith("结转本年收支完成！"));
        // The transfer is written on 2014-12-31 as three unreviewed lines. Since December was
        // taken back, no line remains closed.
        QCOMPARE(count(db, "select count(*) from zw_pz where k_rq='2014-12-31' and k_fhf='2'"), 3);
        QCOMPARE(count(db, "select count(*) from zw_pz where k_gzfh='1'"), 0);

        // Reviewed and closed, the new year is made without further question but the last.
        db.execSql("update zw_pz set k_fhf='1'");
        QTest::keyClick(&w, Qt::Key_F5);
        m_shown.clear();
        m_answers = {true};
        QTest::keyClick(&w, Qt::Key_F4);
        QCOMPARE(m_shown, (QStringList{"您的操作将生成新年度帐套，确认吗？", "生成新年度帐套完成！"}));
        QCOMPARE(w.progressText(), QString("生成新年度帐套完成。"));
        // Cash: 1000 + 100 - 30; 结余: the surplus of 70; income and expenditure at zero.
        for (const auto &[code, amount] : {std::pair{"101", "1070"}, {"331", "70"}, {"401", "0"}, {"501", "0"}})
            QCOMPARE(db.lookupValue("select k_ye from zw_kmzh where k_nian='2015' and k_kmdh=?", {code}).toLongLong(),
                     money(amount).units());

        // Made again, it says what it will do to the existing year.
        m_shown.clear();
        // The test declines this time and only checks the warning about the existing 2015 year.
        m_answers = {false};
        QTest::keyClick(&w, Qt::Key_F4);
        QCOMPARE(m_shown, QStringList{"2015年度帐套已经存在。您的操作将按本年的期末余额更新它的年初余额，"
                                      "2015年新增的科目保留。确认吗？"});
    }

    void undoPostingNeedsTheBox()
    {
        TestBooks books("2014-01-15");
        makeBooks(books, "2014-01");
        // btnJzClick closes the month on a temporary window that is never shown.
        TF_Byjz(books.ctx()).btnJzClick();
        TF_Hfdzqzt w(books.ctx());
        w.show();
        QCOMPARE(w.findChild<QLabel *>("kjrq")->text(), QString("2014-01"));
        m_shown.clear();
        // With chkHf unticked, F5 neither shows a message nor changes anything.
        QTest::keyClick(&w, Qt::Key_F5);
        QVERIFY(m_shown.isEmpty());
        w.findChild<QCheckBox *>("chkHf")->setChecked(true);
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(m_shown, QStringList{"凭证状态恢复完成！"});
        // Restoring works like taking back a closing: the flags return to "2" and the ledger rows
        // are deleted.
        QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_gzfh='2' and k_byjz='2'"), 2);
        QCOMPARE(count(books.db(), "select count(*) from zw_mxz"), 0);
    }

    void detailLedgerShowsTheClosedMonth()
    {
        TestBooks books("2014-01-15");
        makeBooks(books, "2014-01");
        // The receipt also credits $15 (the grid's hidden foreign columns carry it).
        books.db().execSql("update zw_pz set k_wbdf=? where k_lsh=1", {money("15").units()});
        TF_Byjz(books.ctx()).btnJzClick();
        TF_Mxzcx w(books.ctx());
        w.show();
        // The working month, the first account of the list; cash never appears.
        auto *accounts = w.accountBox();
        // Only 401 and 501 have lines of their own, so the list holds two accounts, and 401 comes
        // first.
        QCOMPARE(accounts->count(), 2);
        QCOMPARE(accounts->itemText(0), QString("401-会费收入"));
        const DataGrid *g = w.grid();
        // The rows are the opening row, the posting, the month total and the year total.
        QCOMPARE(column(g, "k_zy"), (QStringList{"上年结转", "摘要", "本月合计", "本年累计"}));
        QCOMPARE(column(g, "k_pzzh"), (QStringList{"", "现收-1", "", ""}));
        QCOMPARE(column(g, "k_df"), (QStringList{"0.00", "100.00", "100.00", "100.00"}));
        // The balance after every row and the side it stands on.
        QCOMPARE(column(g, "k_ye"), (QStringList{"0.00", "100.00", "100.00", "100.00"}));
        // 401 has no opening balance and a credit of 100, so its balance stands on the credit side
        // from the posting onward.
        QCOMPARE(column(g, "k_jdfx"), (QStringList{"平", "贷", "贷", "贷"}));
        QCOMPARE(column(g, "k_wbye"), (QStringList{"0.00", "15.00", "15.00", "15.00"}));
        QCOMPARE(g->footerText("k_kmdh"), QString("行数：4"));

        // Every account: no cash rows.
        w.allAccountsBox()->setChecked(true);
        // Eight rows is four rows for each of the two listed accounts.
        QCOMPARE(g->rowCount(), 8);
        QVERIFY(!column(g, "k_kmdh").contains("101"));
        // Choosing an account unticks "查询所有科目".
        accounts->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the test emits it to act as the user's
        // choice.
        Q_EMIT accounts->activated(1);
        QVERIFY(!w.allAccountsBox()->isChecked());
        QCOMPARE(column(g, "k_pzzh"), (QStringList{"", "现付-2", "", ""}));

        // A posting row opens its voucher; a totals row opens nothing.
        int previews = 0;
        setReportHook([&](report::Report &, bool) { ++previews; });
        w.grid()->setCurrentRow(1);
        w.btnViewVoucherClick();
        w.grid()->setCurrentRow(2);
        w.btnViewVoucherClick();
        // Row 1 is the posting and opens a preview. Row 2 is the month total and opens none, so
        // the count stays at 1.
        QCOMPARE(previews, 1);

        // A month not closed shows nothing.
        auto *month = w.findChild<QComboBox *>("comYue");
        month->setCurrentIndex(2);
        w.runQuery();
        QCOMPARE(g->rowCount(), 0);
        // The account list is refilled from the query, so it empties along with the grid.
        QCOMPARE(accounts->count(), 0);
    }

    void generalLedgerPrintsTheChosenAccountOrAll()
    {
        TestBooks books("2014-01-15");
        makeBooks(books, "2014-01");
        TF_Byjz(books.ctx()).btnJzClick();
        TF_Zzcx w(books.ctx());
        w.show();
        QVERIFY(!w.findChild<QPushButton *>("btn_ChaKan"));
        QCOMPARE(w.findChild<QComboBox *>("comYue")->currentText(), QString()); // whole year
        QCOMPARE(w.accountBox()->currentText(), QString("101-现金"));
        QCOMPARE(column(w.grid(), "k_zy"), (QStringList{"上年结转", "本月合计", "本年累计"}));
        // The opening balance is 1,000. The receipt of 100 and the payment of 30 leave 1,070 for
        // the month and the year.
        QCOMPARE(column(w.grid(), "k_ye"), (QStringList{"1,000.00", "1,070.00", "1,070.00"}));
        QCOMPARE(column(w.grid(), "k_jdfx"), (QStringList{"借", "借", "借"}));

        QStringList titles;
        setReportHook([&](report::Report &r, bool) { titles << r.title(); });
        w.printLedger();
        w.allAccountsBox()->setChecked(true);
        // Nine rows is three for each of the accounts 101, 401 and 501.
        QCOMPARE(w.grid()->rowCount(), 9);
        w.printLedger();
        QCOMPARE(titles, (QStringList{"总帐：101-现金", "所有科目总帐"}));

        // 连续打印 into one PDF: each account's own ledger, at least a page each.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("zz.pdf");
        const Outcome o = w.printEveryAccountToPdf(pdf);
        QVERIFY2(o.ok, qPrintable(o.message));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // The trailing newline keeps "/Type /Pages" from matching. The three pages match the three
        // accounts.
        QCOMPARE(bytes.count("/Type /Page\n"), 3);
    }

    void journalRunsTheCashBalance()
    {
        TestBooks books("2014-01-15");
        makeBooks(books, "2014-01");
        TF_Byjz(books.ctx()).btnJzClick();
        TF_Rjzcx w(books.ctx());
        w.show();
        QCOMPARE(w.findChild<QComboBox *>("comYue")->currentText(), QString()); // whole year
        QCOMPARE(w.accountBox()->currentText(), QString("101-现金"));
        const DataGrid *g = w.grid();
        // The rows are the opening row, the two lines of the 5th, and the day, month and year
        // totals.
        QCOMPARE(column(g, "k_zy"), (QStringList{"上年结转", "摘要", "摘要", "本日合计", "本月合计", "本年累计"}));
        // Every row shows the balance after it: the receipt raises cash, the payment lowers it,
        // and the totals show the balance of their day and month.
        QCOMPARE(column(g, "k_ye"), (QStringList{"1,000.00", "1,100.00", "1,070.00", "1,070.00", "1,070.00", "1,070.00"}));
        QCOMPARE(column(g, "k_jdfx"), (QStringList{"借", "借", "借", "借", "借", "借"}));
        // The screenshot is taken only when QV_SHOT_DIR is set, and it does not affect the result.
        if (const QString shots = qEnvironmentVariable("QV_SHOT_DIR"); !shots.isEmpty())
            w.grab().save(shots + "/rjzcx.png");

        // 连续打印 asks, then prints each account's journal straight to the printer.
        QList<bool> printed;
        setReportHook([&](report::Report &, bool direct) { printed << direct; });
        // Answering "no" to the question prints nothing. Answering "yes" prints once, since cash
        // is the only account in the journal. The hook's true value means the report went straight
        // to the printer.
        m_answer = false;
        w.printEveryAccount();
        QVERIFY(printed.isEmpty());
        m_answer = true;
        w.printEveryAccount();
        QCOMPARE(printed, QList<bool>{true});
    }

    void journalWithoutCashAccountsSaysSoOnce()
    {
        TestBooks books("2014-01-15");
        books.makeAccount("401", "会费收入", "5", 3, "2");
        TF_Rjzcx w(books.ctx());
        w.show();
        // With only 401 in the chart, the window shows this message once, on its first showing,
        // and its grid stays empty.
        QCOMPARE(m_shown, QStringList{"会计科目不正确，请检查科目帐户信息！"});
        QCOMPARE(w.grid()->rowCount(), 0);
    }

    void dailySheetOfTheWorkingDay()
    {
        // The working date is the day of both lines, so the sheet covers them.
        TestBooks books("2014-01-05");
        makeBooks(books, "2014-01");
        TF_Rjdgl w(books.ctx());
        w.show();
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(w.grid()->displayText(0, "k_hjkm"), QString("101-现金"));
        QCOMPARE(w.grid()->displayText(0, "k_zrjc"), QString("1,000.00"));
        QCOMPARE(w.grid()->displayText(0, "k_brgs"), QString("100.00"));
        QCOMPARE(w.grid()->displayText(0, "k_brgf"), QString("30.00"));
        // The day's balance is 1,000 + 100 − 30 = 1,070. The note counts the two cash vouchers.
        QCOMPARE(w.grid()->displayText(0, "k_brjc"), QString("1,070.00"));
        QCOMPARE(w.grid()->displayText(0, "k_note"), QString("现金收付款凭证共2张"));
        int previews = 0;
        setReportHook([&](report::Report &, bool) { ++previews; });
        w.btnPrinClick();
        QCOMPARE(previews, 1);
    }
};

QTEST_MAIN(TstBooksWindows)
#include "tst_books_windows.moc"
