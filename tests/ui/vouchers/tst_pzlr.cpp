// The voucher entry window keyed as a bookkeeper does: the keyboard only, Enter from cell to
// cell, F5 to save; the account picker under the code cell, the amount and department
// windows, printing right after a save, a common voucher pulled in with F2, and the
// modification window on a stored voucher.

#include "TestBooks.h"
#include "common/Capitals.h"
#include "masterdata/AccountPicker.h"
#include "masterdata/Departments.h"
#include "masterdata/Summaries.h"
#include "vouchers/CommonVouchers.h"
#include "vouchers/EntrySession.h"
#include "vouchers/TF_PzModi.h"
#include "vouchers/TF_Pzlr.h"
#include "vouchers/VoucherEntry.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// A working date in the current year, so that the standard chart of a new data home applies.
QString workDate()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 15).toString(QStringLiteral("yyyy-MM-dd"));
}

// Looks a descendant up by object name through findChild, which searches recursively. A missing
// widget ends the whole run with qFatal instead of returning null, so every caller dereferences
// the result without a check.
template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// The application-wide focus widget, null while no window of the application has the focus; key()
// and keys() send their events to it.
QWidget *focused() { return QApplication::focusWidget(); }

// Types into the focused control, one key press per character.
void keys(const QString &text)
{
    // The focus is read again for every character, so text typed into a cell that moves the focus
    // (for instance on to the picker's search box) goes on into the new widget. ASCII goes through
    // keyClick, which maps it to a key code; other characters, such as the Chinese summaries, have
    // no key code and arrive as Key_unknown carrying only the text. A failed QVERIFY here returns
    // from this helper, and the test is recorded as failed.
    for (QChar c : text) {
        QWidget *w = focused();
        QVERIFY(w);
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// One press and release on the focused widget; e.g. key(Qt::Key_A, Qt::ControlModifier) selects
// the whole text of a line edit so the keys that follow replace it.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = focused();
    QVERIFY(w);
    QTest::keyClick(w, k, modifiers);
}

// An empty string when nothing has the focus, so a name comparison fails instead of dereferencing
// null.
QString focusedName() { return focused() ? focused()->objectName() : QString(); }

// Runs `action` once the modal window named `name` is up and has the focus; a window the
// action leaves open is closed so the test goes on.
void whenModal(const QString &name, std::function<void(QWidget *)> action)
{
    // The modal window is opened by a key press or click that blocks in its own event loop, so
    // whenModal must be called before that key. The timer, parented to the application, keeps
    // firing inside that loop every 5 ms until the named window appears.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, name, action = std::move(action)] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        // Other modal windows, the entry window among them, are passed over; polling goes on until
        // the window with this object name is the active modal widget.
        if (!modal || modal->objectName() != name)
            return;
        // Stopping first makes the action run once; deleteLater frees the timer after this slot
        // has returned.
        timer->stop();
        timer->deleteLater();
        // The modal is activated and awaited so that key() and keys() reach its widgets. If
        // activation times out, the action is skipped and the window is still rejected below.
        QApplication::setActiveWindow(modal);
        if (QTest::qWaitForWindowActive(modal))
            action(modal);
        // The QPointer is null once the action's F5 or Esc has destroyed the window. A dialog
        // still visible is rejected so the blocking call in the test returns; other modal widgets
        // are left open.
        if (auto *dialog = qobject_cast<QDialog *>(modal.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

// Keys one line from its summary cell: summary, Enter, code, Enter, amounts (Enter after
// each), Enter on 部门 to start the next line.
void keyLine(const QString &summary, const QString &code, const QStringList &amounts)
{
    // Precondition: the focus is in the summary editor, and each Return moves one cell on. Receipt
    // and payment lines take one amount; transfer lines take {debit, credit}, where the empty
    // string just passes the unused side, e.g. {"100", ""} for a debit.
    QCOMPARE(focusedName(), QString("edtZy"));
    keys(summary);
    key(Qt::Key_Return);
    QCOMPARE(focusedName(), QString("edtKmdh"));
    keys(code);
    key(Qt::Key_Return);
    for (const QString &a : amounts) {
        keys(a);
        key(Qt::Key_Return);
    }
    key(Qt::Key_Return); // on 部门: a new line
}

// One saved line of zw_pz in select-list order. debit and credit hold money units (compared with
// units()), serial is k_lsh, kindNumber k_kjh, line k_hang, kind k_pzzl as text, and id k_id,
// which zw_pzdept rows point back to.
struct StoredLine {
    QString code, summary, counter;
    qint64 debit = 0, credit = 0;
    int serial = 0, kindNumber = 0, line = 0;
    QString kind;
    qint64 id = 0;
};

// Every saved line, ordered by serial and then line, so rows[0] is the first line of the first
// voucher; the brace list follows the column order of the select.
QList<StoredLine> stored(TestBooks &books)
{
    QList<StoredLine> out;
    QSqlQuery q = books.db().openSelect(
        "select k_kmdh,k_zy,k_dfkm,k_jf,k_df,k_lsh,k_kjh,k_hang,k_pzzl,k_id from zw_pz order by k_lsh,k_hang");
    while (q.next())
        out << StoredLine{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toLongLong(), q.value(4).toLongLong(), q.value(5).toInt(),
                          q.value(6).toInt(), q.value(7).toInt(), q.value(8).toString(), q.value(9).toLongLong()};
    return out;
}

// The integer unit count of an amount, the form in which k_jf and k_df are held; tests compare it
// with StoredLine debit and credit.
qint64 units(const char *amount) { return money(amount).units(); }

} // namespace

// Every test builds its own TestBooks and window, so tests share no books. m_shown collects, in
// order, the text of each message the window raises.
class TstPzlr : public QObject {
    Q_OBJECT

    QStringList m_shown;
    QStringList m_printed; // page texts of the reports shown

    // Shows and activates the window, then polls until the focus sits in the summary cell of the
    // first line; keyLine() relies on that starting point.
    void open(TF_Pzlr &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(focusedName(), QString("edtZy"));
    }

    // The entry window is active again once a window it opened has closed.
    static void backFromModal(TF_Pzlr &w)
    {
        // Waits until nothing modal sits above the entry window, reactivates it if needed, and
        // waits for the focus to come back inside it, so the next key goes to the entry window and
        // not to a closing dialog.
        QTRY_COMPARE(QApplication::activeModalWidget(), &w);
        if (QApplication::activeWindow() != &w)
            QApplication::setActiveWindow(&w);
        QTRY_VERIFY(w.isAncestorOf(focused()));
    }

private Q_SLOTS:
    // Runs before every test and data row: each message is recorded and answered with true, and
    // reports go to the hook instead of a real preview.
    void init()
    {
        m_shown.clear();
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            return true;
        });
        m_printed.clear();
        setReportHook([this](report::Report &r, bool direct) {
            QVERIFY(!direct); // the preview, not straight to the printer
            // Each page's plain text is kept so that autoPrintHandsTheSavedVoucherToThePreview can
            // search it for the amount, account and summary.
            for (const report::Page &p : r.pages())
                m_printed << p.plainText();
        });
    }
    // Both hooks are removed after every test, so no later test answers through a list of a
    // finished one.
    void cleanup()
    {
        messages::clearAnswerer();
        clearReportHook();
    }

    void receiptKeyedWithTheKeyboardOnly()
    {
        // A new window opens on the receipt tab with the bank account 102 in the header and serial
        // 1.
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        QCOMPARE(child<QLineEdit>(&w, "tdfkm")->text(), QString("102"));
        QCOMPARE(child<QLineEdit>(&w, "tlsh")->text(), QString("1"));

        // The header account: the cash account instead of the bank.
        child<QLineEdit>(&w, "tdfkm")->setFocus();
        // Ctrl+A selects the preset 102 so that "101" replaces it instead of being appended.
        key(Qt::Key_A, Qt::ControlModifier);
        keys("101");
        key(Qt::Key_Return);
        QCOMPARE(child<QLabel>(&w, "k_dfkm")->text(), QString("库存现金..."));
        QCOMPARE(focusedName(), QString("tdatesk"));
        key(Qt::Key_Return); // into the grid, on the summary of the first line

        keyLine("收取会费", "401", {"1200.5"});
        keyLine("回拨补助", "40301", {"-99.25"});
        // Three rows: the Enter on the department cell of the second line added a blank third
        // line. Total: 1200.5 + (−99.25) = 1101.25.
        QCOMPARE(w.lineModel(VoucherKind::Receipt)->rowCount(), 3);
        QCOMPARE(w.footer(VoucherKind::Receipt)->textUnder(LineField::Summary), QString("行数：3"));
        QCOMPARE(w.footer(VoucherKind::Receipt)->textUnder(LineField::Amount), QString("￥1,101.25"));
        // A typed detail account shows its name at once; amounts show as currency.
        auto *model = w.lineModel(VoucherKind::Receipt);
        QCOMPARE(model->index(0, model->columnOf(LineField::Name)).data().toString(), QString("会费收入"));
        QCOMPARE(model->index(1, model->columnOf(LineField::Amount)).data().toString(), QString("-￥99.25"));

        // An empty m_shown after F5 means no check refused the save.
        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList());
        const QList<StoredLine> rows = stored(books);
        QCOMPARE(rows.size(), 2); // the blank third line is dropped
        QCOMPARE(rows[0].code, QString("401"));
        QCOMPARE(rows[0].summary, QString("收取会费"));
        // The receipt's header account is stored on each line as its counter account k_dfkm;
        // receipt amounts are stored as credits, with the debit left at 0.
        QCOMPARE(rows[0].counter, QString("101"));
        QCOMPARE(rows[0].credit, units("1200.5"));
        QCOMPARE(rows[0].debit, 0);
        QCOMPARE(rows[1].code, QString("40301"));
        QCOMPARE(rows[1].credit, units("-99.25"));
        for (const StoredLine &r : rows) {
            // Kind "1" is a receipt; in the other tests payment lines read back as "2" and
            // transfer lines as "3".
            QCOMPARE(r.kind, QString("1"));
            QCOMPARE(r.serial, 1);
            QCOMPARE(r.kindNumber, 1);
        }
        QCOMPARE(rows[1].line, 2);
        // lastLsh gives the serial of the last voucher saved from this window as text; it stays
        // empty when nothing was saved.
        QCOMPARE(w.lastLsh(), QString("1"));

        // A new voucher starts: next numbers, one blank line, the date kept.
        QCOMPARE(child<QLineEdit>(&w, "tlsh")->text(), QString("2"));
        // The receipt kind number moved on to 2 while the payment tab's tkjhfk still shows 1, so
        // each kind keeps its own count.
        QCOMPARE(child<QLineEdit>(&w, "tkjh")->text(), QString("2"));
        QCOMPARE(child<QLineEdit>(&w, "tkjhfk")->text(), QString("1"));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(focusedName(), QString("edtZy"));

        // Leaving discards the lines under entry.
        key(Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // zw_pztmp in the work schema holds the lines under entry; no rows may remain once the
        // window has closed.
        QCOMPARE(books.db().lookupValue("select count(*) from work.zw_pztmp"), QString("0"));
    }

    // The whole voucher from the keyboard: Alt+K and Alt+D reach the header, Tab walks it in
    // the order it reads, Ctrl+Tab goes into the grid and back, F5 saves and the next voucher
    // starts on the same date.
    void headerAndLinesWithKeysOnly()
    {
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        // lblKeys lists the shortcuts on screen; QVERIFY2 prints the whole text if any of the
        // three is missing.
        const QString keysShown = child<QLabel>(&w, "lblKeys")->text();
        QVERIFY2(keysShown.contains("Alt+D 日期") && keysShown.contains("Alt+K 应借科目") && keysShown.contains("Ctrl+Tab"),
                 qPrintable(keysShown));

        keyLine("收取会费", "401", {"300"});
        key(Qt::Key_Tab, Qt::ControlModifier); // from the grid to the header account
        QCOMPARE(focusedName(), QString("tdfkm"));
        // The Tab order expected after tdfkm, ending in the grid.
        const QStringList walk = {"tdatesk", "comZplx", "tzph", "tfj", "cxGrid1View"};
        for (const QString &next : walk) {
            // Trace: the first Tab lands on the year of tdatesk and the check passes. For comZplx
            // the next Tab moves to the month, and the inner loop presses two more, to the day and
            // out to comZplx. When the expected name is the date itself, the loop is skipped.
            key(Qt::Key_Tab);
            // In the date Tab first walks its year, month and day.
            for (int section = 0; section < 2 && focusedName() == "tdatesk" && next != "tdatesk"; ++section)
                key(Qt::Key_Tab);
            QCOMPARE(focusedName(), next);
        }
        // Alt+K reaches the header account from the grid or the header; Alt+H reaches tzph and
        // Alt+F reaches tfj, where the "2" is typed.
        key(Qt::Key_K, Qt::AltModifier);
        QCOMPARE(focusedName(), QString("tdfkm"));
        key(Qt::Key_A, Qt::ControlModifier);
        keys("101");
        key(Qt::Key_Return); // checked; on to the date
        QCOMPARE(focusedName(), QString("tdatesk"));
        key(Qt::Key_H, Qt::AltModifier);
        QCOMPARE(focusedName(), QString("tzph"));
        keys("A1234");
        key(Qt::Key_F, Qt::AltModifier);
        keys("2");

        // The date: Alt+D selects the year; Tab walks to the day, typed over.
        key(Qt::Key_D, Qt::AltModifier);
        // Alt+D leaves the year section selected; two Tabs reach the day, and "03" replaces it
        // while the year and month stay.
        QCOMPARE(focusedName(), QString("tdatesk"));
        const QDate work = QDate::fromString(workDate(), "yyyy-MM-dd");
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        keys("03");
        QCOMPARE(child<QDateEdit>(&w, "tdatesk")->date(), QDate(work.year(), work.month(), 3));
        key(Qt::Key_Tab, Qt::ControlModifier); // back into the grid
        QVERIFY(w.view(VoucherKind::Receipt)->isAncestorOf(focused()));
        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList());
        const QList<StoredLine> rows = stored(books);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].counter, QString("101"));
        QCOMPARE(rows[0].credit, units("300"));
        // The header fields land on the stored lines: the date in k_rq as yyyy-MM-dd, tzph in
        // k_zph and tfj in k_fj.
        QCOMPARE(books.db().lookupValue("select k_rq from zw_pz"), QDate(work.year(), work.month(), 3).toString("yyyy-MM-dd"));
        QCOMPARE(books.db().lookupValue("select k_zph from zw_pz"), QString("A1234"));
        QCOMPARE(books.db().lookupValue("select k_fj from zw_pz"), QString("2"));
        // The next voucher: same date, next serial, the cursor on its first line.
        QCOMPARE(child<QLineEdit>(&w, "tlsh")->text(), QString("2"));
        QCOMPARE(child<QDateEdit>(&w, "tdatesk")->date(), QDate(work.year(), work.month(), 3));
        QCOMPARE(focusedName(), QString("edtZy"));
    }

    // Leaving with something typed asks first; a blank voucher leaves without a question.
    void leavingWithTypedLinesAsks_data()
    {
        // answer is the reply to the save question and balanced says whether the second line's
        // credit matches the 100 debit; stillOpen and saved are the outcomes expected. E.g. "是
        // refused stays": yes tries to save, the 90 credit fails the balance check, nothing is
        // stored and the window stays.
        QTest::addColumn<int>("answer"); // messages::Answer
        QTest::addColumn<bool>("balanced");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<int>("saved");
        // saved counts the stored lines: 2 for the debit line and the credit line.
        QTest::newRow("是 saves and leaves") << int(messages::Answer::Yes) << true << false << 2;
        QTest::newRow("是 refused stays") << int(messages::Answer::Yes) << false << true << 0;
        QTest::newRow("否 discards") << int(messages::Answer::No) << true << false << 0;
        QTest::newRow("取消 stays") << int(messages::Answer::Cancel) << true << true << 0;
    }
    void leavingWithTypedLinesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, balanced);
        QFETCH(bool, stillOpen);
        QFETCH(int, saved);
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        QStringList asked;
        // The save question goes to this answerer and not to m_shown, as the comparisons below
        // require; m_shown gets only the other messages, such as the imbalance refusal.
        messages::setChoiceAnswerer([&](const messages::Shown &s) {
            asked << s.text;
            return messages::Answer(answer);
        });
        open(w);
        key(Qt::Key_Escape); // nothing typed yet
        QVERIFY(!w.isVisible());
        QVERIFY(asked.isEmpty());

        // The same window object is shown again after closing and starts on the receipt tab, hence
        // the switch to transfer.
        open(w);
        w.setCurrentKind(VoucherKind::Transfer);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        keyLine("购买慰问品", "501", {"100", ""});
        // Unbalanced case: a debit of 100 against a credit of 90 gives the difference of 10.00
        // quoted in the refusal.
        keyLine("购买慰问品", "102", {"", balanced ? "100" : "90"});
        key(Qt::Key_Escape);
        QCOMPARE(asked, QStringList{"当前凭证还未保存，是否保存？"});
        QCOMPARE(w.isVisible(), stillOpen);
        QCOMPARE(stored(books).size(), saved);
        // A window that stays keeps the typed lines; a closed one leaves zw_pztmp empty, whether
        // it saved or discarded them.
        if (stillOpen)
            QCOMPARE(w.lineModel(VoucherKind::Transfer)->lineAt(0).summary, QString("购买慰问品"));
        else
            QCOMPARE(books.db().lookupValue("select count(*) from work.zw_pztmp"), QString("0"));
        if (!balanced)
            QCOMPARE(m_shown, QStringList{"借贷不平，请重新输入！（借贷差额：10.00）"});
    }

    void amountCellTakesOnlyValidAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        // A voucher is kept in yuan and fen.
        QTest::newRow("two decimals kept") << "100.45" << "100.45" << false;
        QTest::newRow("third decimal not taken") << "1.23456" << "1.23" << false;
        QTest::newRow("negative kept") << "-5" << "-5" << false;
        QTest::newRow("letters not taken") << "12a.5" << "12.5" << false;
        // Trace: twelve nines and the point fill the 13 characters, so the last "99" is not taken
        // and 999999999999 is stored.
        QTest::newRow("thirteen characters at most") << "999999999999.99" << "999999999999" << false;
        // Thirteen digits fit the length but exceed the range: the amount stays 0 and one message
        // is raised.
        QTest::newRow("beyond it") << "1000000000000" << "0" << true;
    }
    void amountCellTakesOnlyValidAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        // editCell opens the amount editor of the first line directly, without keying through the
        // summary and code.
        w.view(VoucherKind::Receipt)->editCell(0, LineField::Amount);
        QCOMPARE(focusedName(), QString("edtJe"));
        keys(typed);
        key(Qt::Key_Return);
        // money() parses the expected text, so "1.23" stands for the amount kept after "1.23456"
        // was typed.
        QCOMPARE(w.lineModel(VoucherKind::Receipt)->lineAt(0).amount, money(stored.toLatin1().constData()));
        QCOMPARE(m_shown.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY(m_shown[0].startsWith("金额超出范围"));
    }

    void headerAccountChecks_data()
    {
        // label is the name shown in k_dfkmfk next to the payment header box; it is empty when the
        // account is refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label");
        QTest::newRow("bank itself") << "102" << "" << "银行存款...";
        QTest::newRow("not cash or bank") << "401" << "科目不正确！" << "";
        QTest::newRow("under cash, missing") << "10199" << "科目信息不存在！" << "";
    }
    // On refusal the box is emptied and keeps the focus for the account to be typed again; an
    // accepted account moves the focus on to the payment date tdatefk.
    void headerAccountChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, label);
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        w.setCurrentKind(VoucherKind::Payment);
        auto *header = child<QLineEdit>(&w, "tdfkmfk");
        header->setFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        keys(typed);
        key(Qt::Key_Return);
        QCOMPARE(m_shown, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(child<QLabel>(&w, "k_dfkmfk")->text(), label);
        QCOMPARE(header->text(), message.isEmpty() ? typed : QString());
        QCOMPARE(focusedName(), message.isEmpty() ? QString("tdatefk") : QString("tdfkmfk"));
    }

    void headerAccountCheckedOnSave_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("message");
        QTest::newRow("receipt, expense account") << int(VoucherKind::Receipt) << "501" << "科目不正确！";
        QTest::newRow("payment, income account") << int(VoucherKind::Payment) << "401" << "科目不正确！";
        QTest::newRow("receipt, cash") << int(VoucherKind::Receipt) << "101" << "";
    }
    void headerAccountCheckedOnSave()
    {
        // The header account typed and F5 pressed at once, without Enter or leaving the box.
        QFETCH(int, kind);
        QFETCH(QString, header);
        QFETCH(QString, message);
        // The data column holds an int, turned back into the kind here.
        const VoucherKind k = VoucherKind(kind);
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        w.setCurrentKind(k);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        // The line account fits the kind, 401 for a receipt and 501 for a payment, so only the
        // header account decides the outcome.
        keyLine("会费", k == VoucherKind::Receipt ? "401" : "501", {"10"});
        // Each tab has its own header box: tdfkm on the receipt tab, tdfkmfk on the payment tab.
        auto *box = child<QLineEdit>(&w, k == VoucherKind::Receipt ? "tdfkm" : "tdfkmfk");
        box->setFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        keys(header);
        // F5 with the focus still in the header box, so the check made on Enter never ran and the
        // save itself must refuse 501 on a receipt or 401 on a payment.
        key(Qt::Key_F5);
        QCOMPARE(m_shown, message.isEmpty() ? QStringList() : QStringList{message});
        const QList<StoredLine> rows = stored(books);
        QCOMPARE(rows.size(), message.isEmpty() ? 1 : 0);
        if (!message.isEmpty()) { // the box is emptied for the account to be typed again
            QCOMPARE(box->text(), QString());
            QCOMPARE(focusedName(), box->objectName());
        }
        if (!rows.isEmpty())
            QCOMPARE(rows[0].counter, header);
    }

    void unbalancedTransferRefusedThenMendedInTheAmountWindow()
    {
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        w.setCurrentKind(VoucherKind::Transfer);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        keyLine("购买慰问品", "501", {"100", ""});
        keyLine("购买慰问品", "102", {"", "90"});
        // The footer shows the difference while keying, and the refusal says it again.
        QCOMPARE(w.footer(VoucherKind::Transfer)->textUnder(LineField::Name), QString("借贷差额：10.00"));
        QVERIFY(w.footer(VoucherKind::Transfer)->unbalanced());
        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList{"借贷不平，请重新输入！（借贷差额：10.00）"});
        QVERIFY(stored(books).isEmpty());
        auto *model = w.lineModel(VoucherKind::Transfer);
        QCOMPARE(model->rowCount(), 2); // the blank line went, the two lines stay
        // Nothing saved, so lastLsh is still empty.
        QCOMPARE(w.lastLsh(), QString());

        // A click on the credit cell of the second line opens the adding machine: 90 + 10.
        VoucherLineView *view = w.view(VoucherKind::Transfer);
        // Amount2 is the credit column; the second line holds the 90 credit.
        const QModelIndex credit = model->index(1, model->columnOf(LineField::Amount2));
        // TF_Pzlr_Je is an adding machine: tkmdh shows the line's account and thjje the running
        // total, which starts at the cell's 90. Typing 10 and Return adds it, giving 100.00, and
        // F5 writes the total back to the cell.
        whenModal("TF_Pzlr_Je", [](QWidget *je) {
            QCOMPARE(child<QLabel>(je, "tkmdh")->text(), QString("102"));
            QCOMPARE(child<QLineEdit>(je, "thjje")->text(), QString("￥90.00"));
            QCOMPARE(child<QLineEdit>(je, "tje")->maxLength(), 13); // as wide as the grid's amount
            keys("10");
            key(Qt::Key_Return);
            QCOMPARE(child<QLineEdit>(je, "thjje")->text(), QString("￥100.00"));
            key(Qt::Key_F5);
        });
        // The click on the cell's center opens the window inside this call; whenModal was set up
        // just before so it runs while the window blocks.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(credit).center());
        QTRY_COMPARE(model->lineAt(1).amount2, money("100"));
        backFromModal(w);
        QCOMPARE(w.footer(VoucherKind::Transfer)->textUnder(LineField::Amount2), QString("￥100.00"));
        QCOMPARE(w.footer(VoucherKind::Transfer)->textUnder(LineField::Name), QString("借贷差额：0.00"));
        QVERIFY(!w.footer(VoucherKind::Transfer)->unbalanced());

        key(Qt::Key_F5);
        // m_shown still holds the earlier refusal, so a size of 1 means the second F5 raised
        // nothing new.
        QCOMPARE(m_shown.size(), 1);
        const QList<StoredLine> rows = stored(books);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].debit, units("100"));
        // On a transfer each line's counter is taken from the other side: the 501 debit line
        // records 102 and the 102 credit line records 501.
        QCOMPARE(rows[0].counter, QString("102"));
        QCOMPARE(rows[1].credit, units("100"));
        QCOMPARE(rows[1].counter, QString("501"));
        QCOMPARE(rows[0].kind, QString("3"));
    }

    void tenLineTransferWithoutTheMouse()
    {
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        // Two Ctrl+PageDown presses move from the receipt tab through the payment tab to the
        // transfer tab.
        key(Qt::Key_PageDown, Qt::ControlModifier);
        key(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w.currentKind(), VoucherKind::Transfer);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        const QStringList debits = {"501", "502", "503", "504", "505"};
        for (int i = 0; i < 5; ++i)
            keyLine(QString("分摊%1").arg(i + 1), debits[i], {QString::number(10 * (i + 1)) + ".25", ""});
        for (int i = 0; i < 5; ++i)
            keyLine(QString("付出%1").arg(i + 1), i < 4 ? "102" : "101", {"", i < 4 ? "30" : "31.25"});
        auto *model = w.lineModel(VoucherKind::Transfer);
        // Ten keyed lines plus the blank line the last Enter started.
        QCOMPARE(model->rowCount(), 11);

        // F3 adds a line, F4 deletes the current one (the blank line just added).
        key(Qt::Key_F3);
        QCOMPARE(model->rowCount(), 12);
        key(Qt::Key_F4);
        QCOMPARE(model->rowCount(), 11);
        QCOMPARE(w.footer(VoucherKind::Transfer)->textUnder(LineField::Amount), QString("￥151.25"));
        QCOMPARE(w.footer(VoucherKind::Transfer)->textUnder(LineField::Amount2), QString("￥151.25"));

        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList());
        const QList<StoredLine> rows = stored(books);
        // Only the ten keyed lines are stored, numbered 1 to 10.
        QCOMPARE(rows.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(rows[i].line, i + 1);
            // The expected counters match the first account on the other side: each debit line
            // records 102 and each credit line, the 101 one too, records 501.
            QCOMPARE(rows[i].counter, i < 5 ? QString("102") : QString("501"));
        }
        QCOMPARE(rows[4].debit, units("50.25"));
        QCOMPARE(rows[9].credit, units("31.25"));
    }

    void pickerUnderTheCodeCell()
    {
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        auto *model = w.lineModel(VoucherKind::Receipt);
        const int code = model->columnOf(LineField::Code);
        AccountPickerPanel *picker = w.picker();
        keys("补助");
        // Return on the summary moves to the code cell, where typing drops the picker down.
        key(Qt::Key_Return);

        // Typing drops the picker down and filters it; Enter without walking the list takes
        // the typed code, which is refused (403 has sub-accounts): the cell is left empty
        // and the refusal says why.
        keys("403");
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->searchBox()->text(), QString("403"));
        // The filtered picker list starts with 403, the code typed.
        QCOMPARE(picker->grid()->value(0, "k_kmdh").toString(), QString("403"));
        key(Qt::Key_Return);
        QCOMPARE(model->index(0, code).data().toString(), QString());
        QVERIFY(!picker->isVisible());
        QCOMPARE(m_shown, QStringList{"科目代号“403”不存在或不是明细科目！"});
        QCOMPARE(focusedName(), QString("edtKmdh")); // to be typed again
        m_shown.clear();

        // Walking the list: 403 itself is not taken and the picker stays; 40302 is.
        w.view(VoucherKind::Receipt)->editCell(0, LineField::Code);
        keys("403");
        // Down moves from the code cell into the picker list, onto its first row, 403.
        key(Qt::Key_Down);
        QCOMPARE(picker->grid()->currentValue("k_kmdh").toString(), QString("403"));
        key(Qt::Key_Return);
        QVERIFY(picker->isVisible());
        QCOMPARE(model->index(0, code).data().toString(), QString());
        // Two more Downs move past one row to 40302, which Return takes; the focus then moves on
        // to the amount editor.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QVERIFY(!picker->isVisible());
        QCOMPARE(model->lineAt(0).code, QString("40302"));
        QCOMPARE(model->lineAt(0).name, QString("专项补助"));
        QCOMPARE(focusedName(), QString("edtJe"));

        // Alt+Down opens the picker with the focus in its search box; F5 takes the account.
        w.view(VoucherKind::Receipt)->editCell(0, LineField::Code);
        // Alt+Down opens the picker with an empty search box named tKey, so a name can be searched
        // instead of a code.
        key(Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(focusedName(), QString("tKey"));
        QCOMPARE(picker->searchBox()->text(), QString());
        keys("会费收入");
        key(Qt::Key_F5);
        QVERIFY(!picker->isVisible());
        QCOMPARE(model->lineAt(0).code, QString("401"));
        QCOMPARE(model->lineAt(0).name, QString("会费收入"));
        QVERIFY(stored(books).isEmpty()); // F5 chose; it did not save
        QCOMPARE(m_shown, QStringList());
    }

    void summaryPickerFillsTheSummary()
    {
        TestBooks books(workDate(), true);
        // A stored summary that starts with the typed "收".
        QVERIFY(Summaries(books.db()).add({0, "01", "收取本月会费"}).ok);
        TF_Pzlr w(books.ctx());
        open(w);
        keys("收");
        // The summary window opens on Ctrl+Return; F5 there takes its current entry, which
        // replaces the "收" typed in the cell.
        whenModal("TF_Cyzy_Sele", [](QWidget *) { key(Qt::Key_F5); });
        key(Qt::Key_Return, Qt::ControlModifier);
        auto *model = w.lineModel(VoucherKind::Receipt);
        QTRY_COMPARE(model->lineAt(0).summary, QString("收取本月会费"));
        backFromModal(w);
        QCOMPARE(focusedName(), QString("edtKmdh")); // on to the account
    }

    void noCashAccountDisablesTheTabs()
    {
        // Without the second argument the books have an empty chart; only the bank account 102 is
        // created, so no cash account exists.
        TestBooks books(workDate()); // an empty chart
        books.makeAccount("102", "银行存款", "1", 2);
        TF_Pzlr w(books.ctx());
        w.show();
        // Showing the window raises the setup message at once, with no key pressed.
        QCOMPARE(m_shown, QStringList{"科目帐户设置不正确，请检查！"});
        for (const char *page : {"cxTab1", "cxTab2", "cxTab3"})
            QVERIFY(!child<QWidget>(&w, page)->isEnabled());
        QCOMPARE(w.lineModel(VoucherKind::Receipt)->rowCount(), 0);
        // F3, which adds a line elsewhere, adds none while the tabs are disabled.
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(w.lineModel(VoucherKind::Receipt)->rowCount(), 0);
    }

    void departmentWindowSplitsALine()
    {
        TestBooks books(workDate(), true);
        Departments depts(books.db());
        QVERIFY(depts.add({0, "01", "财务科", ""}).ok);
        QVERIFY(depts.add({0, "02", "办公室", ""}).ok);
        TF_Pzlr w(books.ctx());
        open(w);
        w.setCurrentKind(VoucherKind::Payment);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        keys("慰问");
        key(Qt::Key_Return);
        keys("501");
        key(Qt::Key_Return);
        keys("10");
        key(Qt::Key_Return);
        // After the amount's Return the cursor rests on the department column, where Space opens
        // the split window.
        QCOMPARE(w.view(VoucherKind::Payment)->currentIndex().column(),
                 w.lineModel(VoucherKind::Payment)->columnOf(LineField::Department));

        // The side combo shows 借 and is locked for a payment line. Trace: 60 goes to the
        // department selected at open, which the expected 80 for 01 shows to be 财务科; then 40 to
        // 办公室 and 20 again to 财务科, which adds to its row: two rows, 80 + 40 = 120.
        whenModal("TF_Pzlr_Dept", [](QWidget *dept) {
            auto *side = child<QComboBox>(dept, "comJdfx");
            QCOMPARE(side->currentText(), QString("借"));
            QVERIFY(!side->isEnabled());
            QCOMPARE(child<QLineEdit>(dept, "thjje")->text(), QString("￥0.00")); // no split yet
            QCOMPARE(focusedName(), QString("tje"));
            QCOMPARE(child<QLineEdit>(dept, "tje")->maxLength(), 13); // as wide as the grid's amount
            key(Qt::Key_A, Qt::ControlModifier);
            keys("60");
            key(Qt::Key_Return);
            child<QComboBox>(dept, "comDept")->setCurrentIndex(1);
            keys("40");
            key(Qt::Key_Return);
            child<QComboBox>(dept, "comDept")->setCurrentIndex(0);
            keys("20");
            key(Qt::Key_Return);
            auto *grid = child<DataGrid>(dept, "cxGrid1View");
            QCOMPARE(grid->rowCount(), 2); // 财务科 added up to 80
            QCOMPARE(grid->footerText("k_mc"), QString("部门数：2"));
            QCOMPARE(child<QLineEdit>(dept, "thjje")->text(), QString("￥120.00"));
            key(Qt::Key_F5);
        });
        key(Qt::Key_Space); // on 部门
        auto *model = w.lineModel(VoucherKind::Payment);
        // F5 in the split window replaced the line's amount of 10 with the split total of 120.
        QTRY_COMPARE(model->lineAt(0).amount, money("120"));
        backFromModal(w);
        // The department cell reads 是 once the line carries a split.
        QCOMPARE(model->lineAt(0).departmentCell, QString("是"));
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &w);

        // The split amount is changed through the split, not in the amount cell.
        w.view(VoucherKind::Payment)->editCell(0, LineField::Amount);
        // Ctrl+A selects the 120 so that 200 would replace it; the amount is refused because the
        // line has a split.
        key(Qt::Key_A, Qt::ControlModifier);
        keys("200");
        key(Qt::Key_Return);
        QCOMPARE(m_shown, QStringList{VoucherEntry::msgSplitLineAmount()});
        QCOMPARE(model->lineAt(0).amount, money("120"));
        m_shown.clear();

        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList());
        const QList<StoredLine> rows = stored(books);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].debit, units("120"));
        // Split rows point to the saved line through k_id; k_jdfx is "1" for both, the debit side,
        // with 80 for 01 and 40 for 02.
        QSqlQuery q = books.db().openSelect("select k_bm,k_je,k_jdfx,k_id from zw_pzdept order by k_bm");
        QList<QStringList> split;
        while (q.next())
            split << QStringList{q.value(0).toString(), QString::number(q.value(1).toLongLong()), q.value(2).toString(),
                                 QString::number(q.value(3).toLongLong())};
        const QString id = QString::number(rows[0].id);
        QCOMPARE(split, (QList<QStringList>{{"01", QString::number(units("80")), "1", id},
                                            {"02", QString::number(units("40")), "1", id}}));
    }

    void aScriptBesideTheWindowKeepsToItsOwnLines()
    {
        // The same operator runs a script while the entry window is open.
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        auto *model = w.lineModel(VoucherKind::Receipt);
        // A VoucherEntry on the window's own entry session edits, by line id, the lines the window
        // shows.
        VoucherEntry window(books.db(), books.session(), w.entrySession());
        QVERIFY(window.setLineAccount(model->lineAt(0).id, "401").ok);
        window.setSummary(model->lineAt(0).id, "窗口的");
        QVERIFY(window.setAmount(model->lineAt(0).id, money("5")).ok);

        // A second entry session for the same operator starts with no lines; initValue and lines
        // confirm it sees none of the window's.
        const EntrySession scriptSession = EntrySession::start(books.db(), books.session().operatorName);
        VoucherEntry script(books.db(), books.session(), scriptSession);
        QVERIFY(script.initValue().ok);
        QVERIFY(script.lines(VoucherKind::Receipt).isEmpty());
        const qint64 id = script.addRow(VoucherKind::Receipt);
        QVERIFY(script.setLineAccount(id, "40301").ok);
        script.setSummary(id, "脚本的");
        QVERIFY(script.setAmount(id, money("7")).ok);
        VoucherHeader h;
        h.date = workDate();
        h.headerAccount = "102";
        // The script's save writes only its own single line.
        QCOMPARE(script.save(VoucherKind::Receipt, h).linesWritten, 1);

        // After reload the window still shows just its own line, untouched by the script's entry
        // and save.
        model->reload();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->lineAt(0).summary, QString("窗口的"));
        key(Qt::Key_Escape); // closing clears the window's lines only
        QCOMPARE(books.db().lookupValue("select count(*) from work.zw_pztmp"), QString("0"));
    }

    void departmentButtonNeedsAnAccountAndDepartments()
    {
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        auto *view = w.view(VoucherKind::Receipt);
        auto *model = w.lineModel(VoucherKind::Receipt);
        const QModelIndex dept = model->index(0, model->columnOf(LineField::Department));
        // No account on the line: nothing happens.
        view->setCurrentIndex(dept);
        // Space on a line without an account: the wait gives any message or window time to appear,
        // and none does.
        key(Qt::Key_Space);
        QTest::qWait(20);
        QCOMPARE(m_shown, QStringList());
        // An account but no department in the books: the message, and no window.
        QVERIFY(VoucherEntry(books.db(), books.session(), w.entrySession()).setLineAccount(model->lineAt(0).id, "401").ok);
        view->setCurrentIndex(dept);
        key(Qt::Key_Space);
        QTRY_COMPARE(m_shown, QStringList{"尚未设置部门，请先在部门设置中增加部门！"});
        // After the message no department window is open above the entry window.
        QCOMPARE(QApplication::activeModalWidget(), &w);
    }

    void autoPrintHandsTheSavedVoucherToThePreview()
    {
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        open(w);
        // The box is kept for the account set.
        auto *box = child<QCheckBox>(&w, "chkAutoPrin");
        const bool was = box->isChecked();
        // The checkbox shows the stored setting; each click stores the new value at once, read
        // back through a fresh VoucherEntry. A second click is made only if needed, so printing
        // ends up switched on either way.
        QCOMPARE(was, VoucherEntry(books.db(), books.session(), books.entrySession()).autoPrint());
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(VoucherEntry(books.db(), books.session(), books.entrySession()).autoPrint(), !was);
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(VoucherEntry(books.db(), books.session(), books.entrySession()).autoPrint());

        // The click left the focus on the checkbox; editCell puts it back in the summary of the
        // first line for keyLine().
        w.view(VoucherKind::Receipt)->setFocus();
        w.view(VoucherKind::Receipt)->editCell(0, LineField::Summary);
        keyLine("收取会费", "401", {"1200.50"});
        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(m_printed.size(), 1);
        // The page must carry the amount in capitals from amountInCapitals, the default bank
        // header account's name and the summary.
        QVERIFY2(m_printed[0].contains(amountInCapitals("1200.50")), qPrintable(m_printed[0]));
        QVERIFY(m_printed[0].contains("银行存款"));
        QVERIFY(m_printed[0].contains("收取会费"));

        // A save that stops at a check prints nothing.
        m_printed.clear();
        // A date one month after the working date makes the save stop at the month check, so
        // nothing reaches the report hook.
        child<QDateEdit>(&w, "tdatesk")->setDate(QDate::fromString(workDate(), "yyyy-MM-dd").addMonths(1));
        w.view(VoucherKind::Receipt)->editCell(0, LineField::Summary);
        keyLine("收取会费", "401", {"5"});
        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList{"只能录入与工作日期同月的凭证，不能录入其他月份的凭证！"});
        QVERIFY(m_printed.isEmpty());
    }

    // Pictures of the three tabs with a few lines, for a look by eye: QV_SHOT_DIR=/some/dir.
    void commonVoucherPulledInWithF2()
    {
        TestBooks books(workDate(), true);
        CommonVoucherDraft draft;
        draft.name = "发放慰问品";
        draft.kind = 2;
        draft.counterAccount = "101";
        // Three lines; the middle one has no summary and is not pulled in.
        draft.lines = {{0, "501", {}, "慰问品"}, {0, "40301", {}, ""}, {0, "504", {}, "运费"}};
        SqlConnection &db = books.db();
        // add returns the new common voucher's code in message, expected to be 1001.
        const QString code = CommonVouchers(db, books.session().workYear, "101", "102").add(draft).message;
        TF_Pzlr w(books.ctx());
        open(w);
        w.setCurrentKind(VoucherKind::Payment);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        // Text typed on the blank line; after the pull-in only the two common lines remain, so
        // this line is replaced.
        keys("作废的行");

        // Esc in the list pulls nothing in; a double click on a common voucher does.
        whenModal("TF_Cypz", [](QWidget *) { key(Qt::Key_Escape); });
        key(Qt::Key_F2);
        backFromModal(w);
        QCOMPARE(w.lineModel(VoucherKind::Payment)->rowCount(), 1);
        whenModal("TF_Cypz", [](QWidget *list) {
            auto *grid = child<DataGrid>(list, "cxGrid1View");
            QCOMPARE(grid->rowCount(), 1);
            QCOMPARE(child<DataGrid>(list, "cxGrid2View")->rowCount(), 3);
            QCOMPARE(child<QLabel>(list, "lblMx")->text(), QString("常用凭证明细信息：1001 发放慰问品"));
            // Emitting rowActivated acts as the double click and closes the list with the voucher
            // taken.
            Q_EMIT grid->rowActivated(0);
        });
        key(Qt::Key_F2);
        backFromModal(w);

        // The lines with a summary come in on the current tab with amount 0; the receipt
        // tab's header takes the counter account.
        auto *model = w.lineModel(VoucherKind::Payment);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->lineAt(0).code, QString("501"));
        QCOMPARE(model->lineAt(0).summary, QString("慰问品"));
        QCOMPARE(model->lineAt(1).code, QString("504"));
        QVERIFY(model->lineAt(1).amount.isZero());
        QCOMPARE(child<QLineEdit>(&w, "tdfkm")->text(), QString("101"));
        QCOMPARE(child<QLabel>(&w, "k_dfkm")->text(), QString("库存现金..."));
        QCOMPARE(code, QString("1001"));

        // The amounts are keyed and the voucher saved as any other.
        QVERIFY(model->setData(model->index(0, model->columnOf(LineField::Amount)), QVariant::fromValue(money("300"))));
        QVERIFY(model->setData(model->index(1, model->columnOf(LineField::Amount)), QVariant::fromValue(money("20"))));
        key(Qt::Key_F5);
        QCOMPARE(m_shown, QStringList());
        const QList<StoredLine> rows = stored(books);
        QCOMPARE(rows.size(), 2);
        // The lines were saved on the payment tab, kind "2".
        QCOMPARE(rows[0].kind, QString("2"));
        QCOMPARE(rows[1].debit, units("20"));
    }

    void modificationWindowSavesUnderTheSameNumbers()
    {
        TestBooks books(workDate(), true);
        // The first eight characters of the working date: year, month and the dash, to which day
        // numbers are appended.
        const QString d = workDate().left(8);
        {
            // Before any window opens, a payment of two lines is saved on the 3rd (serial 1) and a
            // receipt on the 4th (serial 2); the scope ends the VoucherEntry first.
            VoucherEntry entry(books.db(), books.session(), books.entrySession());
            for (const char *code : {"501", "504"}) {
                const qint64 id = entry.addRow(VoucherKind::Payment);
                entry.setLineAccount(id, code);
                entry.setSummary(id, "慰问");
                entry.setAmount(id, money("10"));
            }
            VoucherHeader h;
            h.date = d + "03";
            h.headerAccount = "102";
            h.settlementCode = "4";
            QVERIFY(entry.saveFkpz(h).outcome.ok);
            const qint64 id = entry.addRow(VoucherKind::Receipt);
            entry.setLineAccount(id, "401");
            entry.setSummary(id, "会费");
            entry.setAmount(id, money("5"));
            h.date = d + "04";
            QVERIFY(entry.saveSkpz(h).outcome.ok);
        }
        // A reviewed voucher is refused before the window opens.
        books.db().execSql("update zw_pz set k_fhf='1' where k_lsh=2");
        QVERIFY(!TF_PzModi::run(books.ctx(), d + "04", 2, nullptr));
        QCOMPARE(m_shown, QStringList{"已审核的凭证不能修改！"});

        TF_PzModi w(books.ctx());
        w.setVoucher(d + "03", 1);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QString("凭证修改"));
        QCOMPARE(w.currentKind(), VoucherKind::Payment);
        // Only the tab of the stored voucher's kind, payment, stays enabled.
        QVERIFY(!child<QWidget>(&w, "cxTab1")->isEnabled());
        QVERIFY(child<QWidget>(&w, "cxTab2")->isEnabled());
        QCOMPARE(child<QLineEdit>(&w, "tlshfk")->text(), QString("1"));
        QCOMPARE(child<QLineEdit>(&w, "tkjhfk")->text(), QString("1"));
        // The settlement code 4 saved with the voucher is selected in comZplxfk.
        QCOMPARE(child<QComboBox>(&w, "comZplxfk")->currentData().toString(), QString("4"));
        auto *model = w.lineModel(VoucherKind::Payment);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->lineAt(1).code, QString("504"));
        const QString picture = qEnvironmentVariable("QV_SHOT_DIR");
        if (!picture.isEmpty())
            QVERIFY(w.grab().save(picture + "/pzmodi.png"));

        // One line goes, the date moves to the 20th, F5 saves and closes.
        w.view(VoucherKind::Payment)->setCurrentIndex(model->index(0, 0));
        w.view(VoucherKind::Payment)->setFocus();
        // F4 deletes the current line, the first one, with 501.
        key(Qt::Key_F4);
        child<QDateEdit>(&w, "tdatefk")->setDate(QDate::fromString(d + "20", "yyyy-MM-dd"));
        key(Qt::Key_F5);
        // Saving raised one message; the window then closed and returnFlag reports the save.
        QCOMPARE(m_shown.size(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(w.returnFlag());
        const QList<StoredLine> rows = stored(books);
        // The 504 line of the payment and the receipt's line remain; the payment keeps serial 1
        // and kind number 1 under its new date.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].code, QString("504"));
        QCOMPARE(rows[0].serial, 1);
        QCOMPARE(rows[0].kindNumber, 1);
        QCOMPARE(books.db().lookupValue("select k_rq from zw_pz where k_lsh=1"), d + "20");
        QCOMPARE(books.db().lookupValue("select count(*) from work.zw_pztmp"), QString("0"));
    }

    void pictures()
    {
        const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set QV_SHOT_DIR to write the pictures");
        TestBooks books(workDate(), true);
        Departments(books.db()).add({0, "01", "财务科", ""});
        TF_Pzlr w(books.ctx());
        // A fixed size gives pictures of the same dimensions on every run.
        w.resize(1000, 640);
        open(w);
        keyLine("收取三月会费", "401", {"1200.5"});
        keyLine("回拨补助", "40301", {"356.78"});
        // The picker is hidden so it does not cover the grid in the picture.
        w.picker()->hide();
        QVERIFY(w.grab().save(dir + "/pzlr_sk.png"));
        w.view(VoucherKind::Receipt)->setCurrentIndex(
            w.lineModel(VoucherKind::Receipt)->index(0, w.lineModel(VoucherKind::Receipt)->columnOf(LineField::Department)));
        whenModal("TF_Pzlr_Dept", [dir](QWidget *dept) {
            keys("1000");
            key(Qt::Key_Return);
            keys("200.5");
            key(Qt::Key_Return);
            QVERIFY(dept->grab().save(dir + "/pzlr_dept.png"));
            key(Qt::Key_F5);
        });
        key(Qt::Key_Space);
        QTRY_COMPARE(w.lineModel(VoucherKind::Receipt)->lineAt(0).departmentCell, QString("是"));
        backFromModal(w);
        const QModelIndex amount =
            w.lineModel(VoucherKind::Receipt)->index(1, w.lineModel(VoucherKind::Receipt)->columnOf(LineField::Amount));
        whenModal("TF_Pzlr_Je", [dir](QWidget *je) {
            keys("50");
            key(Qt::Key_Return);
            QVERIFY(je->grab().save(dir + "/pzlr_je.png"));
        });
        QTest::mouseClick(w.view(VoucherKind::Receipt)->viewport(), Qt::LeftButton, {},
                          w.view(VoucherKind::Receipt)->visualRect(amount).center());
        // The amount window is left open by its action and rejected by whenModal; the wait lets
        // that finish before the focus is checked.
        QTest::qWait(100);
        backFromModal(w);
        QVERIFY(w.grab().save(dir + "/pzlr_sk2.png"));
        w.setCurrentKind(VoucherKind::Payment);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        keyLine("购买慰问品", "501", {"2300"});
        keyLine("办公用品", "504", {"86.4"});
        keys("差旅");
        key(Qt::Key_Return);
        keys("50");
        // The picture is taken with the picker dropped down for the typed 50; Esc is pressed
        // before the tab's next picture.
        QVERIFY(w.grab().save(dir + "/pzlr_fk_picker.png"));
        key(Qt::Key_Escape);
        QVERIFY(w.grab().save(dir + "/pzlr_fk.png"));
        w.setCurrentKind(VoucherKind::Transfer);
        QTRY_COMPARE(focusedName(), QString("edtZy"));
        keyLine("结转会费收入", "401", {"1200.5", ""});
        keyLine("结转会费收入", "331", {"", "1200.5"});
        QVERIFY(w.grab().save(dir + "/pzlr_zz.png"));
    }
};

// QTEST_MAIN builds the application and runs each private slot in turn, feeding _data rows to
// their tests; the moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstPzlr)
#include "tst_pzlr.moc"
