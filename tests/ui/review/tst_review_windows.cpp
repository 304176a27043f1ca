// The voucher query and review window, the single voucher page with its department view, and
// the renumbering window: what each window adds to the core (keyboard flow, the right-click
// toggle's state, the messages shown, paging, hand-over between the windows).

#include "TestBooks.h"
#include "db/SqlConnection.h"
#include "review/TF_Pzcx.h"
#include "review/TF_Pzcx_One.h"
#include "review/TF_Zlpzh.h"
#include "shell/FunctionRegistry.h"
#include "shell/LinkedWindows.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

namespace {

// Describes one zw_pz line to store. The tests fill it with brace lists in member order: date,
// serial, kind, code, debit, credit, reviewed, posted, maker, departments.
struct Line {
    QString date;
    int serial;
    QString kind; // "1" receipt, "2" payment, "3" transfer
    QString code;
    // Whole yuan; store multiplies by 10000 because amounts are stored in ten-thousandths, so 100
    // becomes 1000000.
    qint64 debit = 0;  // yuan
    qint64 credit = 0;
    bool reviewed = false;
    bool posted = false;
    QString maker = QStringLiteral("admin");
    bool departments = false;
};

// Splits the "yyyy-MM-dd" date into year, month and day, and gives k_lsh and k_kjh the same
// serial. Every line has row 1, counter account 102 and the same k_cwfzr. The summary is "摘要"
// followed by the serial. The review and posting flags are '1' for yes and '2' for no, and a
// reviewed line also gets a reviewer name.
qint64 store(SqlConnection &db, const Line &l)
{
    db.execSql("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_jf,k_df,k_dfkm,"
               "k_zz,k_fh,k_fhf,k_gzfh,k_b,k_byjz,k_rq,k_hl,k_wbjf,k_wbdf,k_fj,k_cwfzr) values "
               "(?,?,?,?,?,?,1,?,?,?,?,?,'102',?,?,?,?,'2',?,?,0,0,0,'2','张会计')",
               {l.date.left(4), l.date.mid(5, 2), l.date.mid(8, 2), l.kind, l.serial, l.serial, l.code,
                QStringLiteral("摘要%1").arg(l.serial), l.departments ? "1" : "0", l.debit * 10000,
                l.credit * 10000, l.maker, l.reviewed ? QStringLiteral("审核人") : QString(),
                l.reviewed ? "1" : "2", l.posted ? "1" : "2", l.posted ? "1" : "2", l.date});
    // Returns the id of the line just inserted. singlePagePaging uses it to tie department shares
    // to that line.
    return db.lookupVariant("select max(k_id) from zw_pz").toLongLong();
}

void makeChart(TestBooks &books)
{
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3);
}

// A March of three vouchers of admin's: #1 a receipt of two lines, #2 a payment, #3 a
// transfer; and #4, a payment by another maker.
void makeMarch(TestBooks &books)
{
    makeChart(books);
    SqlConnection &db = books.db();
    // Every voucher balances except #4, which has a single line. Seven lines in all, with debits
    // of 100 + 30 + 7 + 5 = 142 yuan.
    store(db, {"2014-03-02", 1, "1", "102", 100, 0});
    store(db, {"2014-03-02", 1, "1", "401", 0, 100});
    store(db, {"2014-03-05", 2, "2", "501", 30, 0});
    store(db, {"2014-03-05", 2, "2", "102", 0, 30});
    store(db, {"2014-03-09", 3, "3", "501", 7, 0});
    store(db, {"2014-03-09", 3, "3", "101", 0, 7});
    store(db, {"2014-03-11", 4, "2", "501", 5, 0, false, false, "李四"});
}

// Joins the distinct values of the column over all lines of one voucher, so a single value means
// all its lines agree. The column name is pasted into the SQL, so only literal names are passed.
QString stored(SqlConnection &db, const QString &column, const QString &date, int serial)
{
    return db.lookupValue("select group_concat(distinct " + column + ") from zw_pz where k_rq=? and k_lsh=?",
                          {date, serial});
}

// Returns the first grid row of that voucher, or -1 when it has none; for a two-line voucher that
// is its first line.
int rowOf(DataGrid *grid, int serial)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->value(r, "k_lsh").toInt() == serial)
            return r;
    return -1;
}

// Runs `inspect` on the modal window that `open` shows, then closes it.
template <typename Window>
void whileOpen(const std::function<void()> &open, const std::function<void(Window *)> &inspect)
{
    // The timer fires inside the modal loop that open() starts, so the lambda runs before open
    // returns and the captured locals are still alive. With no modal window of type Window,
    // inspect is skipped and the QVERIFY below fails. The window is rejected only if inspect left
    // it open, so that open() can return.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (w) {
            seen = true;
            inspect(w);
            if (w->isVisible())
                w->reject();
        }
    });
    open();
    QVERIFY(seen);
}

} // namespace

class TstReviewWindows : public QObject {
    Q_OBJECT

    QStringList m_shown;
    bool m_answer = true;

private Q_SLOTS:
    void init()
    {
        m_shown.clear();
        m_answer = true;
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            return m_answer;
        });
    }
    void cleanup()
    {
        messages::clearAnswerer();
        clearReportHook();
        clearSaveFileProvider();
        // The modify entry is set by a test to a lambda that captures its locals, so it is cleared
        // after every test.
        linked::entries().modifyVoucher = nullptr;
    }

    void listsAndReviewsWithTheKeyboard()
    {
        TestBooks books;
        makeMarch(books);
        TF_Pzcx w(books.ctx());
        w.show();
        DataGrid *grid = w.grid();
        // Newest first; the posted filter, kind and text at their defaults.
        QCOMPARE(grid->rowCount(), 7);
        QCOMPARE(grid->value(0, "k_lsh").toInt(), 4);
        QCOMPARE(grid->footerText("pzzl"), QString("记录数："));
        QCOMPARE(grid->footerText("k_lsh"), QString("7"));
        QCOMPARE(grid->footerText("k_jf"), QString("￥142.00"));
        QCOMPARE(grid->displayText(0, "fhf"), QString("未复核"));

        // Down three times lands on voucher #2; the menu key opens the right-click menu there,
        // and W reviews the whole voucher.
        QTableView *view = grid->view();
        view->setFocus();
        grid->setCurrentRow(0);
        // Rows run #4, the two lines of #3, then #2, so three Downs from row 0 land on the first
        // line of #2.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(grid->currentValue("k_lsh").toInt(), 2);
        QTest::keyClick(view, Qt::Key_Menu);
        QMenu *menu = w.contextMenu();
        QVERIFY(menu->isVisible());
        auto *toggle = menu->findChild<QAction *>("btnRCheck");
        QCOMPARE(toggle->text(), QString("审核(&W)"));
        QVERIFY(toggle->isEnabled());
        // W is the action's shortcut. The review reaches both lines of #2, which is why stored()
        // returns one value.
        QTest::keyClick(menu, Qt::Key_W);
        QCOMPARE(m_shown, QStringList{"操作成功！"});
        QCOMPARE(stored(books.db(), "k_fhf", "2014-03-05", 2), QString("1"));
        QCOMPARE(stored(books.db(), "k_fh", "2014-03-05", 2), QString("admin"));
        // The list was read again and stays on the line; the next toggle unreviews.
        QCOMPARE(grid->currentValue("k_lsh").toInt(), 2);
        QCOMPARE(grid->currentValue("fhf").toString(), QString("已复核"));
        // Shift+F10 opens the same menu as the menu key, and the toggle's caption now reads as
        // unreview.
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(menu->isVisible());
        QCOMPARE(toggle->text(), QString("取消审核(&W)"));
        QTest::keyClick(menu, Qt::Key_W);
        QCOMPARE(stored(books.db(), "k_fhf", "2014-03-05", 2), QString("2"));
        QCOMPARE(stored(books.db(), "k_fh", "2014-03-05", 2), QString(""));

        // F2 runs the query with the criteria: kind 付款 and a search text typed in tKey, where
        // punctuation is refused as it is typed.
        w.findChild<QComboBox *>("comPzzl")->setCurrentIndex(2);
        auto *key = w.findChild<QLineEdit *>("tKey");
        // The quote and the percent sign are refused as typed, leaving "501".
        QTest::keyClicks(key, "5'0%1");
        QCOMPARE(key->text(), QString("501"));
        QTest::keyClick(key, Qt::Key_F2);
        // Payments with 501 are the 501 lines of #2 and #4, which makes two rows.
        QCOMPARE(grid->rowCount(), 2);
    }

    void gridShowsTheQueriedLines_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");

        QTest::newRow("debit") << 1 << "102" << "k_jf" << "￥100.00";
        QTest::newRow("no credit") << 1 << "102" << "k_df" << "￥0.00";
        QTest::newRow("rate") << 1 << "102" << "k_hl" << "0.0000";
        QTest::newRow("kind") << 2 << "501" << "pzzl" << "付款";
        QTest::newRow("serial") << 2 << "501" << "k_lsh" << "2";
        QTest::newRow("date") << 2 << "501" << "k_rq" << "2014-03-05";
        QTest::newRow("account name") << 1 << "401" << "k_km" << "会费收入";
        // Serial 7 uses code 999, which is not in the chart. The account name is then empty, while
        // the stored code still shows.
        QTest::newRow("account gone from the chart") << 7 << "999" << "k_km" << "";
        QTest::newRow("code of an account gone") << 7 << "999" << "k_kmdh" << "999";
        QTest::newRow("not reviewed") << 1 << "102" << "fhf" << "未复核";
        QTest::newRow("reviewed") << 5 << "401" << "fhf" << "已复核";
        QTest::newRow("reviewer") << 5 << "401" << "k_fh" << "审核人";
        QTest::newRow("posted") << 6 << "501" << "gzfh" << "已过帐";
        QTest::newRow("booked") << 6 << "501" << "byjz" << "已登帐";
        QTest::newRow("not posted") << 5 << "401" << "gzfh" << "未过帐";
        QTest::newRow("maker") << 4 << "501" << "k_zz" << "李四";
    }

    // The grid paints each cell from the queried line when it is shown: the painted text, the
    // grid's own text and the line behind the row agree.
    void gridShowsTheQueriedLines()
    {
        QFETCH(int, serial);
        QFETCH(QString, code);
        QFETCH(QString, field);
        QFETCH(QString, text);
        TestBooks books;
        makeMarch(books);
        store(books.db(), {"2014-03-12", 5, "1", "401", 0, 9, true});
        store(books.db(), {"2014-03-13", 6, "2", "501", 3, 0, false, true});
        store(books.db(), {"2014-03-14", 7, "3", "999", 4, 0});
        TF_Pzcx w(books.ctx());
        w.show();
        // Serial 6 is stored as posted and is found only once chkYdz is ticked.
        w.findChild<QCheckBox *>("chkYdz")->setChecked(true);
        w.runQuery();
        DataGrid *grid = w.grid();
        int row = -1;
        // Vouchers have several lines, so a row is found by serial and account code together.
        for (int r = 0; r < grid->rowCount() && row < 0; ++r)
            if (grid->value(r, "k_lsh").toInt() == serial && grid->value(r, "k_kmdh").toString() == code)
                row = r;
        QVERIFY(row >= 0);
        // The grid model's DisplayRole text is compared, as well as the grid's own displayText.
        const QModelIndex cell = grid->view()->model()->index(row, grid->columnIndex(field));
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
        QCOMPARE(grid->displayText(row, field), text);
        grid->setCurrentRow(row);
        const VoucherQueryRow *line = w.currentLine();
        QVERIFY(line);
        QCOMPARE(line->serial, serial);
        QCOMPARE(line->accountCode, code);
        // The whole list's footer adds the lines' own amounts.
        QCOMPARE(grid->footerText("k_jf"), w.result().debitTotal.toCurrencyText());
        QCOMPARE(grid->footerText("k_df"), w.result().creditTotal.toCurrencyText());
    }

    // A posted voucher disables the toggle whether or not it is reviewed; the caption follows only
    // the review state.
    void toggleEnabling_data()
    {
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("open") << false << false << "审核(&W)" << true;
        QTest::newRow("reviewed") << true << false << "取消审核(&W)" << true;
        QTest::newRow("posted") << false << true << "审核(&W)" << false;
        QTest::newRow("reviewed and posted") << true << true << "取消审核(&W)" << false;
    }

    void toggleEnabling()
    {
        QFETCH(bool, reviewed);
        QFETCH(bool, posted);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        TestBooks books;
        makeChart(books);
        store(books.db(), {"2014-03-02", 1, "1", "401", 0, 10, reviewed, posted});
        TF_Pzcx w(books.ctx());
        w.show();
        w.findChild<QCheckBox *>("chkYdz")->setChecked(true);
        w.runQuery();
        QCOMPARE(w.grid()->rowCount(), 1);
        w.grid()->setCurrentRow(0);
        w.popupMenu(QPoint(10, 10));
        auto *toggle = w.contextMenu()->findChild<QAction *>("btnRCheck");
        QCOMPARE(toggle->text(), caption);
        QCOMPARE(toggle->isEnabled(), enabled);
        w.contextMenu()->hide();
        // Without rows the menu does not open at all.
        w.findChild<QLineEdit *>("tKey")->setText("没有这样的摘要");
        w.runQuery();
        w.popupMenu(QPoint(10, 10));
        QVERIFY(!w.contextMenu()->isVisible());
    }

    // Vouchers #1 to #4 are unreviewed and #5 is reviewed. Counts are per voucher, so the two-line
    // vouchers count once each.
    void batchReviewShowsTheCounts()
    {
        TestBooks books;
        makeMarch(books);
        store(books.db(), {"2014-03-12", 5, "1", "401", 0, 9, true});
        TF_Pzcx w(books.ctx());
        w.show();
        auto *check = w.findChild<QPushButton *>("btn_Check");
        auto *uncheck = w.findChild<QPushButton *>("btn_NoCheck");

        // No to the question changes nothing.
        m_answer = false;
        // Answered No, only the question is shown and #1 stays unreviewed.
        check->click();
        QCOMPARE(m_shown.size(), 1);
        QVERIFY(m_shown.first().startsWith("您的操作将审核当前查询中的凭证"));
        QCOMPARE(stored(books.db(), "k_fhf", "2014-03-02", 1), QString("2"));

        // Four unreviewed vouchers (one of two lines) and one reviewed: four are counted.
        m_answer = true;
        m_shown.clear();
        check->click();
        QCOMPARE(m_shown.size(), 2);
        QCOMPARE(m_shown.at(1), QString("审核完毕，共审核4张凭证。"));
        QCOMPARE(w.grid()->displayText(rowOf(w.grid(), 1), "fhf"), QString("已复核"));
        m_shown.clear();
        // With everything reviewed, a second batch review finds no matching voucher.
        check->click();
        QVERIFY2(m_shown.at(1).endsWith("没有符合条件的凭证信息！"), qPrintable(m_shown.at(1)));
        m_shown.clear();
        // All five vouchers are reviewed and none is posted, so the unreview counts 5.
        uncheck->click();
        QVERIFY(m_shown.at(0).contains("只能取消审核未登帐的凭证"));
        QCOMPARE(m_shown.at(1), QString("取消审核完毕，共取消审核5张凭证。"));
    }

    void deleteRefusalsAndDeletion_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("message");
        // Serial 6 is both reviewed and another maker's; the refusal for being reviewed is the one
        // shown.
        QTest::newRow("reviewed, of another maker") << 6 << "已审核的凭证不能删除！";
        QTest::newRow("another maker's") << 4 << "只有制证人本人才能删除凭证，\r\n\r\n不能删除其他人的凭证！";
        QTest::newRow("own, asked first") << 2 << "您确定要删除该凭证吗？";
    }

    void deleteRefusalsAndDeletion()
    {
        QFETCH(int, serial);
        QFETCH(QString, message);
        TestBooks books;
        makeMarch(books);
        // The vouchers made by makeMarch are admin's, except #4 and this #6, which are another
        // maker's.
        store(books.db(), {"2014-03-12", 6, "1", "401", 0, 9, true, false, "李四"});
        TF_Pzcx w(books.ctx());
        w.show();
        const int before = w.grid()->rowCount();
        w.grid()->setCurrentRow(rowOf(w.grid(), serial));
        w.findChild<QPushButton *>("btn_Dele")->click();
        QCOMPARE(m_shown, QStringList{message});
        // Only the question path deletes, answered Yes by m_answer, and it removes both lines of
        // #2.
        const bool deleted = message.startsWith("您确定");
        QCOMPARE(w.grid()->rowCount(), deleted ? before - 2 : before);
        QCOMPARE(rowOf(w.grid(), serial) < 0, deleted);
    }

    void modifyGoesThroughTheLinkedWindow()
    {
        TestBooks books;
        makeMarch(books);
        store(books.db(), {"2014-02-27", 7, "1", "401", 0, 9});
        store(books.db(), {"2014-03-12", 8, "1", "401", 0, 9, true});
        {
            // Not built in: the button stays disabled.
            TF_Pzcx w(books.ctx());
            // cleanup has reset the modify entry, so the button is disabled while it is empty.
            QVERIFY(!w.findChild<QPushButton *>("btn_Modi")->isEnabled());
        }
        QList<int> asked;
        // Records which voucher was handed over and changes the summary of all its lines, so the
        // list can be seen to reread.
        linked::entries().modifyVoucher = [&](const AppContext &, const QString &date, int serial, QWidget *) {
            asked << serial;
            books.db().execSql("update zw_pz set k_zy='改过' where k_rq=? and k_lsh=?", {date, serial});
            return true;
        };
        TF_Pzcx w(books.ctx());
        w.show();
        QVERIFY(w.findChild<QPushButton *>("btn_Modi")->isEnabled());
        // Moving the start date to 1 February brings #7, dated 27 February, into the query.
        w.findChild<QDateEdit *>("tdate1")->setDate(QDate(2014, 2, 1));
        w.runQuery();
        DataGrid *grid = w.grid();
        // The modification window judges the stored voucher itself (its refusals are tested
        // with the modification): the list hands over whatever line is current.
        grid->setCurrentRow(rowOf(grid, 8));
        // #8 is reviewed, yet it is still handed over, because the judging is left to the linked
        // window.
        w.btnModiClick();
        QCOMPARE(asked, QList<int>{8});
        // Enter on a line modifies its voucher; the list shows the change.
        grid->setCurrentRow(rowOf(grid, 3));
        grid->view()->setFocus();
        // Return on a grid line hands #3 over in the same way as the button.
        QTest::keyClick(grid->view(), Qt::Key_Return);
        QCOMPARE(asked, (QList<int>{8, 3}));
        QCOMPARE(grid->value(rowOf(grid, 3), "k_zy").toString(), QString("改过"));
    }

    void printsTheRunAndTheList()
    {
        TestBooks books;
        makeMarch(books);
        TF_Pzcx w(books.ctx());
        w.show();
        QTemporaryDir dir;
        const QString path = dir.filePath("run");
        // The provider hands back a path without an extension; the PDF is written at that path
        // plus ".pdf".
        setSaveFileProvider([&](QWidget *, const QString &, const QString &) { return path; });
        w.findChild<QAction *>("actLxdyPdf")->trigger();
        // The print question is answered Yes by m_answer.
        QCOMPARE(m_shown, QStringList{"您的操作将打印当前查询中的所有凭证，确认打印吗？"});
        QVERIFY(QFileInfo(path + ".pdf").size() > 0);

        QString title, page;
        setReportHook([&](report::Report &r, bool) {
            title = r.title();
            page = r.pageCount() ? r.pages().first().plainText() : QString();
        });
        w.findChild<QPushButton *>("btn_Prin")->click();
        QCOMPARE(title, QString("凭证清单"));
        // The list's page shows the default query's range, 1 to 31 March, and an account name from
        // its lines.
        QVERIFY2(page.contains("2014-03-01") && page.contains("2014-03-31") && page.contains("业务支出"),
                 qPrintable(page));
    }

    void singlePageFromTheQuery()
    {
        TestBooks books;
        makeMarch(books);
        // #9 is a receipt with departments. Its two shares of 400000 and 200000 ten-thousandths,
        // that is 40 and 20 yuan, add up to its 60-yuan credit.
        const qint64 line = store(books.db(), {"2014-03-20", 9, "1", "401", 0, 60, false, false, "admin", true});
        books.db().execSql("insert into zw_dept (k_dh,k_mc) values ('01','工会办公室'),('02','女工部')");
        books.db().execSql("insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) values "
                           "('01',400000,?,'2','admin'),('02',200000,?,'2','admin')",
                           {line, line});
        // Both windows are opened through their registered function ids, as the shell would open
        // them.
        const functions::Opener query = functions::opener("TF_Pzcx");
        const functions::Opener pageOpener = functions::opener("TF_Pzcx_One");
        QVERIFY(query && pageOpener && functions::isRegistered("TF_Zlpzh"));

        // 单页查看 on voucher #2 answers that the page is wanted; the page opens on #2.
        functions::FunctionResult answer;
        // Inside the query window, #2 is made current and btn_Dyck is clicked. The result returned
        // by the opener then asks for the voucher page.
        whileOpen<TF_Pzcx>([&] { answer = query(books.ctx(), nullptr); },
                           [](TF_Pzcx *w) {
                               w->grid()->setCurrentRow(rowOf(w->grid(), 2));
                               w->findChild<QPushButton *>("btn_Dyck")->click();
                           });
        QVERIFY(answer.openVoucherPage);
        // The page finds five vouchers, #1 to #4 and #9, in serial order, so #2 is index 1. Its
        // payment panel shows the counter account 102 that store writes, and tNum shows the
        // 1-based position 2.
        whileOpen<TF_Pzcx_One>([&] { pageOpener(books.ctx(), nullptr); },
                               [&](TF_Pzcx_One *p) {
                                   QCOMPARE(p->findChild<QLabel *>("recAll")->text(),
                                            QString("共查到 5 张符合条件的凭证"));
                                   QCOMPARE(p->currentIndex(), 1);
                                   QVERIFY(p->findChild<QWidget *>("RzPanel_Fkpz")->isVisible());
                                   QCOMPARE(p->findChild<QLineEdit *>("tlshfk")->text(), QString("2"));
                                   QCOMPARE(p->findChild<QLineEdit *>("tdfkmfk")->text(), QString("102"));
                                   QCOMPARE(p->findChild<QLineEdit *>("tNum")->text(), QString("2"));
                               });
    }

    void singlePagePaging()
    {
        TestBooks books;
        makeMarch(books);
        const qint64 line = store(books.db(), {"2014-03-20", 9, "1", "401", 0, 60, false, false, "admin", true});
        books.db().execSql("insert into zw_dept (k_dh,k_mc) values ('01','工会办公室'),('02','女工部')");
        books.db().execSql("insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) values "
                           "('01',400000,?,'2','admin'),('02',200000,?,'2','admin')",
                           {line, line});
        // Joins every line's id, review flag, debit and credit, to show at the end that viewing
        // and paging changed nothing.
        const QString before = books.db().lookupValue("select group_concat(k_id||k_fhf||k_jf||k_df) from zw_pz");
        TF_Pzcx_One p(books.ctx());
        // Starting at #3 gives index 2 and the transfer panel. Each of its two lines carries 7
        // yuan, one as a debit and one as a credit.
        p.startAt(VoucherKey{"2014-03-09", 3});
        p.show();
        auto *number = p.findChild<QLineEdit *>("tNum");
        // The transfer layout: debit and credit columns with their sums.
        QCOMPARE(p.currentIndex(), 2);
        QVERIFY(p.findChild<QWidget *>("RzPanel_Zzpz")->isVisible());
        QCOMPARE(p.currentGrid()->objectName(), QString("cxGrid3View"));
        QCOMPARE(p.currentGrid()->footerText("k_je"), QString("￥7.00"));
        QCOMPARE(p.currentGrid()->footerText("k_je2"), QString("￥7.00"));
        QCOMPARE(p.currentGrid()->footerText("k_zy"), QString("行数：2"));

        // PageUp and PageDown page; past the end stays on the last voucher and its number.
        QTest::keyClick(&p, Qt::Key_PageUp);
        QCOMPARE(p.currentIndex(), 1);
        QCOMPARE(number->text(), QString("2"));
        // Five PageDowns from index 1 stop at the last index, 4, which is #9.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&p, Qt::Key_PageDown);
        QCOMPARE(p.currentIndex(), 4);
        QCOMPARE(number->text(), QString("5"));
        // 0 does nothing; more than the count goes to the last and corrects the number.
        number->setText("1");
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(p.currentIndex(), 0);
        QVERIFY(p.findChild<QWidget *>("RzPanel_Skpz")->isVisible());
        QCOMPARE(p.findChild<QLineEdit *>("tcwfzr")->text(), QString("张会计"));
        number->setText("0");
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(p.currentIndex(), 0);
        // 99 exceeds the five vouchers, so the page goes to index 4 and the box is corrected to
        // "5".
        number->setText("99");
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(p.currentIndex(), 4);
        QCOMPARE(number->text(), QString("5"));

        // The receipt with departments: Enter on its line shows the two shares.
        DataGrid *grid = p.currentGrid();
        // Index 4 is #9, whose single line was stored with the departments flag.
        QCOMPARE(grid->value(0, "k_btn").toString(), QString("是"));
        grid->view()->setFocus();
        grid->setCurrentRow(0);
        whileOpen<TF_Pzcx_Dept>([&] { QTest::keyClick(grid->view(), Qt::Key_Return); },
                                [](TF_Pzcx_Dept *d) {
                                    QCOMPARE(d->findChild<QLabel *>("k_kmdh")->text(), QString("401"));
                                    QCOMPARE(d->grid()->rowCount(), 2);
                                    QCOMPARE(d->grid()->displayText(0, "k_mc"), QString("女工部"));
                                    // The shares' footer is 400000 + 200000 ten-thousandths, shown
                                    // as ￥60.00.
                                    QCOMPARE(d->grid()->footerText("k_je"), QString("￥60.00"));
                                });

        // Printing previews the voucher on screen.
        QString title;
        setReportHook([&](report::Report &r, bool) { title = r.title(); });
        p.findChild<QPushButton *>("btn_Prin")->click();
        QCOMPARE(title, QString("收款凭证"));

        // An empty month: count 0, paging and printing do nothing.
        title.clear();
        // This month holds no stored vouchers, so after F2 the count is 0 and the index becomes
        // -1.
        p.findChild<QComboBox *>("comMonth")->setCurrentIndex(4);
        QTest::keyClick(&p, Qt::Key_F2);
        QCOMPARE(p.findChild<QLabel *>("recAll")->text(), QString("共查到 0 张符合条件的凭证"));
        QTest::keyClick(&p, Qt::Key_PageDown);
        p.findChild<QPushButton *>("btn_Prin")->click();
        QCOMPARE(p.currentIndex(), -1);
        QVERIFY(title.isEmpty());
        // No message appeared in the whole test, because every account used by these vouchers is
        // in the chart.
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(books.db().lookupValue("select group_concat(k_id||k_fhf||k_jf||k_df) from zw_pz"), before);
    }

    void singlePageShowsLinesOfAccountsLeftTheChart()
    {
        TestBooks books;
        makeChart(books);
        store(books.db(), {"2014-03-02", 1, "3", "501", 10, 0});
        store(books.db(), {"2014-03-02", 1, "3", "999", 0, 10});
        TF_Pzcx_One p(books.ctx());
        p.startAt(VoucherKey{"2014-03-02", 1});
        p.show();
        QCOMPARE(m_shown, QStringList{"凭证不存在，请检查科目帐户是否正确！"});
        // Both lines are there, so the voucher still balances on screen.
        QCOMPARE(p.currentGrid()->rowCount(), 2);
        QCOMPARE(p.currentGrid()->footerText("k_je2"), QString("￥10.00"));
    }

    void renumberingWindow()
    {
        TestBooks books;
        makeChart(books);
        // Serials 1, 2 and 5 are stored on 03-01, 03-02 and 03-05; arg pads the day to two digits.
        for (int serial : {1, 2, 5})
            store(books.db(), {QStringLiteral("2014-03-%1").arg(serial, 2, 10, QLatin1Char('0')), serial, "1", "401",
                               0, 1});
        TF_Zlpzh w(books.ctx());
        w.show();
        QCOMPARE(w.findChild<QLabel *>("kjrq")->text(), QString("2014-03"));
        // F5 before chkHf is ticked shows nothing.
        QTest::keyClick(&w, Qt::Key_F5); // not before the box is ticked
        QVERIFY(m_shown.isEmpty());
        QTest::keyClick(w.findChild<QCheckBox *>("chkHf"), Qt::Key_Space);
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(m_shown, QStringList{"凭证号整理完毕！"});
        // The subquery orders by date, so the joined list shows that serial 5 became 3 in date
        // order.
        QCOMPARE(books.db().lookupValue("select group_concat(k_lsh) from (select k_lsh from zw_pz order by k_rq)"),
                 QString("1,2,3"));
    }
};

QTEST_MAIN(TstReviewWindows)
#include "tst_review_windows.moc"
