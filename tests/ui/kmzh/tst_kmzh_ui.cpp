/*
 * Drives the chart-of-accounts window TF_Kmzh, its add and modify form, deleting, name sync,
 * printing and export, the import wizard, and the account picker through real widgets and key
 * presses. Every test builds its own TestBooks and reads results back through a fresh
 * ChartOfAccounts over the same database. Messages never block: the answerer installed in init
 * records each one and replies with m_answer. A modal window is driven by first queuing the steps
 * with whenModal and then doing what opens it, because exec() blocks the test until the window
 * closes.
 */
#include "TestBooks.h"

#include "Report.h"
#include "db/SqlConnection.h"
#include "masterdata/AccountPicker.h"
#include "masterdata/ChartOfAccounts.h"
#include "masterdata/Kmzh.h"
#include "masterdata/KmzhForm.h"
#include "masterdata/KmzhImport.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"
#include "widgets/ReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// Looks up a named child of type T, or aborts the whole run with qFatal, so a renamed widget fails
// loudly instead of being dereferenced as null.
template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Runs `action` inside the next modal window's exec(), once that window has the focus. A
// window the action leaves open (a failed check returns early) is closed, so the test goes on.
void whenModal(std::function<void()> action)
{
    // A zero-delay timer fires only once the event loop runs again. The caller is then blocked
    // inside the modal's exec(), so the action runs with that window open.
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        // Held through QPointer because the action may close and delete the modal. The pointer
        // then reads null instead of dangling.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (modal) {
            QApplication::setActiveWindow(modal);
            QVERIFY(QTest::qWaitForWindowActive(modal));
            // Waits until the focus is inside the modal, so the keys that press and type send land
            // in it.
            QTRY_VERIFY(modal->isAncestorOf(QApplication::focusWidget()));
        }
        action();
        // Only a dialog the action left on screen is rejected. One already accepted or closed is
        // left alone.
        if (auto *dialog = qobject_cast<QDialog *>(modal.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
}

// Gives the k_kmdh of every row in display order, which lets tests compare both which accounts are
// listed and how they are sorted.
QStringList codesShown(const DataGrid *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QStringLiteral("k_kmdh")).toString();
    return out;
}

// Sends a key to whatever has the focus, as a person at the keyboard would.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// Types text key by key (Chinese characters too, which QTest::keyClicks cannot send).
void typeInto(QWidget *target, const QString &text)
{
    // Each character goes as its own key event with Key_unknown and the character as its text.
    // Widget input filters therefore see it as if typed.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Like typeInto, but aimed at whichever widget has the focus, and it fails the test when none
// does.
void type(const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the focus");
    typeInto(target, text);
}

// Gives an empty string when nothing has the focus, so comparing it with a name fails instead of
// crashing.
QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

// Builds an Account with only code, name and class set. The class defaults to "1", and every other
// field keeps Account's default.
Account account(const QString &code, const QString &name, const QString &accountClass = QStringLiteral("1"))
{
    Account a;
    a.code = code;
    a.name = name;
    a.accountClass = accountClass;
    return a;
}

} // namespace

class TstKmzhUi : public QObject {
    Q_OBJECT

    QList<messages::Shown> m_shown;
    // The reply given to every question. init resets it to true, so a test that sets false to
    // decline a question cannot leak that into the next test.
    bool m_answer = true;

    // Only the texts of the recorded messages, in the order shown. Tests that also check a
    // message's kind read m_shown directly.
    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto &s : m_shown)
            out << s.text;
        return out;
    }

    // Builds a new ChartOfAccounts on each call, using the session's code levels and work year.
    // Each check therefore reads what the window actually stored.
    ChartOfAccounts chart(TestBooks &books)
    {
        return ChartOfAccounts(books.db(), books.session().codeLevels(), books.session().workYear);
    }

private Q_SLOTS:
    void init()
    {
        m_shown.clear();
        m_answer = true;
        // The whole Shown is recorded, not just its text, so tests can check whether a message was
        // information or a question.
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s;
            return m_answer;
        });
    }
    void cleanup()
    {
        messages::clearAnswerer();
        clearReportHook();
        // Save-file provider and import file chooser are reset too, so a later test opens real
        // dialogs only if it installs its own.
        clearSaveFileProvider();
        TF_Kmzh_Import::setFileChooser({});
    }

    void chartWindowRegistersAndListsByClass()
    {
        TestBooks books;
        books.makeAccount("101", "现金");
        books.makeAccount("201", "应付款", "2");
        books.makeAccount("501", "会费收入", "5");
        // Account 102 is made in another year, so it must not appear in the current year's lists;
        // grid(1) shows only 101.
        books.makeAccount("102", "银行存款", "1", 3, "1", "2013"); // another year
        QVERIFY(functions::isRegistered(QStringLiteral("TF_Kmzh")));

        TF_Kmzh w(books.ctx());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("设置科目帐户"));
        // grid(n) holds the accounts of class n. Class 3 has none here and is listed empty.
        QCOMPARE(codesShown(w.grid(1)), QStringList{"101"});
        QCOMPARE(codesShown(w.grid(2)), QStringList{"201"});
        QCOMPARE(codesShown(w.grid(3)), QStringList{});
        QCOMPARE(codesShown(w.grid(5)), QStringList{"501"});
        QCOMPARE(w.grid(1)->footerText(QStringLiteral("k_kmdh")), QStringLiteral("记录数：1"));
        QCOMPARE(child<QPushButton>(&w, "btn_Add")->text(), QStringLiteral("增加(F3)"));
    }

    // Code, Enter, name, F5: the new account is stored and selected in its list.
    void addAccountWithTheKeyboard()
    {
        TestBooks books;
        books.makeAccount("101", "现金");
        books.makeAccount("102", "银行存款");
        TF_Kmzh w(books.ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Selects 101 first, so the add form opens as a copy of it.
        w.grid(1)->setCurrentRow(0);

        bool checked = false;
        // Queued before F3, because F3 opens the form with exec() and the key click does not
        // return until the form closes.
        whenModal([&] {
            auto *form = qobject_cast<TF_Kmzh_Form *>(QApplication::activeModalWidget());
            QVERIFY(form);
            QCOMPARE(form->objectName(), QStringLiteral("TF_Kmzh_Add"));
            QCOMPARE(form->windowTitle(), QStringLiteral("增加科目账户"));
            // It starts as a copy of the selected account.
            QCOMPARE(child<QLineEdit>(form, "tkmdh")->text(), QStringLiteral("101"));
            QCOMPARE(focusName(), QStringLiteral("tkmdh"));
            child<QLineEdit>(form, "tkmdh")->selectAll();
            // The code field keeps digits only: from "1a0-101" it keeps 1,0,1,0,1, which gives
            // "10101".
            type(QStringLiteral("1a0-101")); // only the digits get in
            QCOMPARE(child<QLineEdit>(form, "tkmdh")->text(), QStringLiteral("10101"));
            // Return walks the form in order: code, name, tmx, amount, then the OK button.
            press(Qt::Key_Return);
            QCOMPARE(focusName(), QStringLiteral("tkm"));
            child<QLineEdit>(form, "tkm")->clear();
            type(QStringLiteral("备用金!"));
            QCOMPARE(child<QLineEdit>(form, "tkm")->text(), QStringLiteral("备用金"));
            press(Qt::Key_Return);
            QCOMPARE(focusName(), QStringLiteral("tmx"));
            press(Qt::Key_Return);
            QCOMPARE(focusName(), QStringLiteral("tye"));
            child<MoneyEdit>(form, "tye")->clear();
            type(QStringLiteral("100"));
            press(Qt::Key_Return);
            QCOMPARE(focusName(), QStringLiteral("btnOk"));
            // F5 saves and closes the form while the focus is on btnOk.
            press(Qt::Key_F5);
            checked = true;
        });
        QTest::keyClick(w.grid(1)->view(), Qt::Key_F3);
        QVERIFY(checked);
        QVERIFY(m_shown.isEmpty());
        // Rows are ordered by code text, so 10101 sits between 101 and 102, and the new account
        // becomes current.
        QCOMPARE(codesShown(w.grid(1)), (QStringList{"101", "10101", "102"}));
        QCOMPARE(w.grid(1)->currentValue(QStringLiteral("k_kmdh")).toString(), QStringLiteral("10101"));
        const auto parent = chart(books).find(QStringLiteral("101"));
        // The 100 typed for sub-account 10101 shows up as parent 101's balance once the new
        // account is saved.
        QCOMPARE(parent->balance, money("100"));
        // The full name joins the parent's name and the sub-account's name with a hyphen.
        QCOMPARE(chart(books).find(QStringLiteral("10101"))->fullName, QStringLiteral("现金-备用金"));
    }

    // The copy takes the selected account's fields but not its amounts: saved as a
    // sub-account, it must not roll the parent's balance onto the parent again.
    void addCopiesTheSelectedAccountWithoutItsAmounts()
    {
        TestBooks books;
        // Every field is set to something other than the default, and every amount is non-zero, so
        // any amount carried into the copy would be seen.
        Account bank = account("102", "银行存款");
        bank.bookKind = 2;
        bank.side = "2";
        bank.currency = "USD";
        bank.rate = money("6.1234");
        bank.plan = money("1");
        bank.debit = money("2");
        bank.credit = money("3");
        bank.balance = money("5000");
        bank.foreignPlan = money("4");
        bank.foreignDebit = money("5");
        bank.foreignCredit = money("6");
        bank.foreignBalance = money("7");
        QVERIFY(chart(books).add(bank).ok);
        TF_Kmzh w(books.ctx());
        w.show();
        TF_Kmzh_Form *form = w.addWindow();
        // The form is prepared for class "1", starting from 102, and is driven directly instead of
        // through a modal exec().
        form->prepareAdd(QStringLiteral("1"), QStringLiteral("102"));
        form->show();
        QCOMPARE(child<QLineEdit>(form, "tkmdh")->text(), QStringLiteral("102"));
        QCOMPARE(child<QLineEdit>(form, "tkm")->text(), QStringLiteral("银行存款"));
        // bookKind 2 shows as combo index 1; side "2", currency and rate are copied as they are.
        QCOMPARE(child<QComboBox>(form, "comZhzl")->currentIndex(), 1);
        QCOMPARE(child<QComboBox>(form, "comJdfx")->currentText(), QStringLiteral("贷"));
        QCOMPARE(child<QComboBox>(form, "comBb")->currentText(), QStringLiteral("USD"));
        QCOMPARE(child<MoneyEdit>(form, "thl")->value(), money("6.1234"));
        // All eight plain and foreign amounts must start at zero in the copy.
        for (const char *name : {"tjh", "tjf", "tdf", "tye", "twbjh", "twbjf", "twbdf", "twbye"})
            QVERIFY2(child<MoneyEdit>(form, name)->value().isZero(), name);

        child<QLineEdit>(form, "tkmdh")->setText("10201");
        child<QLineEdit>(form, "tkm")->setText("工行");
        QTest::mouseClick(child<QPushButton>(form, "btnOk"), Qt::LeftButton);
        QVERIFY(m_shown.isEmpty());
        // 102 keeps 5000 and foreign 7. If the copy had carried 5000 into 10201, saving it would
        // have rolled 5000 onto 102 again.
        QCOMPARE(chart(books).find("102")->balance, money("5000"));
        QCOMPARE(chart(books).find("102")->foreignBalance, money("7"));
        QCOMPARE(chart(books).find("10201")->balance, Money());
    }

    void refusalKeepsTheAddWindowOpen_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The expected format text lists the code levels 3-2-2-2-2-2. A code must end on one of
        // these lengths: 3, 5, 7 and so on.
        const QString format = QStringLiteral("科目代码格式错误，正确的格式为：\n\n3-2-2-2-2-2");
        QTest::newRow("no code") << "" << "差旅费" << "科目代号必须填写！";
        QTest::newRow("no name") << "102" << "" << "科目名称必须填写！";
        // "1011" has 4 digits and falls between the 3 and 5 boundaries. "10" is shorter than the
        // first level.
        QTest::newRow("off a level boundary") << "1011" << "差旅费" << format;
        QTest::newRow("too short") << "10" << "差旅费" << format;
        QTest::newRow("taken") << "101" << "差旅费" << "科目已经存在，请重新输入！";
        // 20101 needs parent 201, which does not exist; only 101 does.
        QTest::newRow("no parent") << "20101" << "差旅费" << "没有上级科目，会计科目必须逐级建立！";
    }
    void refusalKeepsTheAddWindowOpen()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestBooks books;
        books.makeAccount("101", "现金");
        TF_Kmzh w(books.ctx());
        w.show();
        TF_Kmzh_Form *form = w.addWindow();
        // An empty source starts the form blank in class "1".
        form->prepareAdd(QStringLiteral("1"), QString());
        form->show();
        child<QLineEdit>(form, "tkmdh")->setText(code);
        child<QLineEdit>(form, "tkm")->setText(name);
        QTest::mouseClick(child<QPushButton>(form, "btnOk"), Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList{message});
        QCOMPARE(m_shown.first().kind, messages::Kind::Information);
        // After a refusal the form stays up with both fields as typed, and closing it adds nothing
        // to the list.
        QVERIFY(form->isVisible());
        QCOMPARE(child<QLineEdit>(form, "tkmdh")->text(), code);
        QCOMPARE(child<QLineEdit>(form, "tkm")->text(), name);
        form->reject();
        QCOMPARE(codesShown(w.grid(1)), QStringList{"101"});
    }

    void addOnAnEmptyTabStartsBlankWithTheTabsClass()
    {
        TestBooks books;
        TF_Kmzh w(books.ctx());
        w.show();
        // Tab index i holds class i+1, so index 3 is class 4. Adding on it while it is empty
        // starts a blank form of that class.
        child<QTabWidget>(&w, "cxPage")->setCurrentIndex(3);
        bool checked = false;
        whenModal([&] {
            QWidget *form = QApplication::activeModalWidget();
            QCOMPARE(child<QLineEdit>(form, "tkmdh")->text(), QString());
            QCOMPARE(child<QComboBox>(form, "comKmlx")->currentText(), QStringLiteral("成本"));
            QCOMPARE(child<MoneyEdit>(form, "tye")->value(), Money());
            child<QLineEdit>(form, "tkmdh")->setText("401");
            child<QLineEdit>(form, "tkm")->setText("成本费用");
            QTest::mouseClick(child<QPushButton>(form, "btnOk"), Qt::LeftButton);
            checked = true;
        });
        QTest::mouseClick(child<QPushButton>(&w, "btn_Add"), Qt::LeftButton);
        QVERIFY(checked);
        QCOMPARE(codesShown(w.grid(4)), QStringList{"401"});
        QCOMPARE(w.activeClass(), 4);
    }

    void modifyLocksTheCodeOfAUsedAccount_data()
    {
        // Names the voucher column that will point at 102; an empty value leaves 102 unused.
        QTest::addColumn<QString>("use"); // how a voucher line refers to 102
        QTest::addColumn<bool>("locked");
        QTest::newRow("unused") << "" << false;
        QTest::newRow("line account") << "k_kmdh" << true;
        QTest::newRow("counter account only") << "k_dfkm" << true;
    }
    void modifyLocksTheCodeOfAUsedAccount()
    {
        QFETCH(QString, use);
        QFETCH(bool, locked);
        TestBooks books;
        books.makeAccount("101", "现金");
        books.makeAccount("102", "银行存款");
        if (!use.isEmpty()) {
            // A voucher line is stored on 101 and then moved onto 102, either as its line account
            // or only as its counter account.
            books.storeVoucherLine("2014-03-02", 1, 1, "1", "101", money("5"), Money());
            if (use == QLatin1String("k_kmdh"))
                books.db().execSql("update zw_pz set k_kmdh='102'");
            else
                books.db().execSql("update zw_pz set k_dfkm='102'");
        }
        TF_Kmzh w(books.ctx());
        w.show();
        w.grid(1)->selectWhere("k_kmdh", "102");

        bool checked = false;
        whenModal([&] {
            QWidget *form = QApplication::activeModalWidget();
            QCOMPARE(form->objectName(), QStringLiteral("TF_Kmzh_Modi"));
            QCOMPARE(form->windowTitle(), QStringLiteral("修改科目帐户"));
            QCOMPARE(child<QLineEdit>(form, "tkmdh")->text(), QStringLiteral("102"));
            // Once any voucher line refers to 102, its code, class and the two other combos are
            // disabled. Name and comJzlx stay editable.
            for (const char *name : {"tkmdh", "comKmlx", "comZhzl", "comJdfx"})
                QCOMPARE(child<QWidget>(form, name)->isEnabled(), !locked);
            QVERIFY(child<QWidget>(form, "tkm")->isEnabled());
            QVERIFY(child<QWidget>(form, "comJzlx")->isEnabled());
            // The modify window keeps what is typed, symbols included.
            child<QLineEdit>(form, "tkm")->clear();
            // Typed key by key, so the apostrophe passes through the modify form's input handling,
            // which keeps it.
            typeInto(child<QLineEdit>(form, "tkm"), QStringLiteral("银行'存款"));
            QTest::keyClick(form, Qt::Key_F5);
            checked = true;
        });
        // F4 on the list opens the modify form for the current row.
        QTest::keyClick(w.grid(1)->view(), Qt::Key_F4);
        QVERIFY(checked);
        QVERIFY(shownTexts().isEmpty());
        QCOMPARE(chart(books).find("102")->name, QStringLiteral("银行'存款"));
        // The list shows the new name and stays on the account.
        QCOMPARE(w.grid(1)->currentValue("k_kmdh").toString(), QStringLiteral("102"));
        QCOMPARE(w.grid(1)->currentValue("k_km").toString(), QStringLiteral("银行'存款"));
    }

    void doubleClickModifiesAndEmptyListDoesNothing()
    {
        TestBooks books;
        books.makeAccount("101", "现金");
        TF_Kmzh w(books.ctx());
        w.show();
        int opened = 0;
        whenModal([&] {
            ++opened;
            QCOMPARE(QApplication::activeModalWidget()->objectName(), QStringLiteral("TF_Kmzh_Modi"));
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        });
        // Emitting rowActivated stands in for a double-click and opens the modify form for row 0.
        Q_EMIT w.grid(1)->rowActivated(0);
        QCOMPARE(opened, 1);

        child<QTabWidget>(&w, "cxPage")->setCurrentIndex(1); // no liabilities
        // On an empty tab, both modify and delete return without opening a window or showing a
        // message.
        w.btn_ModiClick();
        w.btn_DeleClick();
        QCOMPARE(opened, 1);
        QVERIFY(m_shown.isEmpty());
    }

    void deleteAsksAndRefuses()
    {
        TestBooks books;
        books.makeAccount("101", "现金");
        books.makeAccount("10101", "备用金");
        books.makeAccount("102", "银行存款");
        books.makeAccount("103", "零余额");
        books.storeVoucherLine("2014-03-02", 1, 1, "1", "103", money("5"), Money());
        TF_Kmzh w(books.ctx());
        w.show();
        DataGrid *list = w.grid(1);

        list->selectWhere("k_kmdh", "101");
        // The Delete key goes the same way as the delete button. 101 has sub-account 10101, so it
        // is refused before any question is asked.
        QTest::keyClick(list->view(), Qt::Key_Delete);
        QCOMPARE(shownTexts(), QStringList{"该科目有下级科目，不能删除！"});

        m_shown.clear();
        list->selectWhere("k_kmdh", "103");
        w.btn_DeleClick();
        // 103 has no sub-account but has a voucher line, which gives the second refusal.
        QCOMPARE(shownTexts(), QStringList{"该科目已发生过业务，不能删除！"});

        m_shown.clear();
        // The confirmation is declined, so 102 must survive. The next click, answered yes, removes
        // it.
        m_answer = false;
        list->selectWhere("k_kmdh", "102");
        w.btn_DeleClick();
        QCOMPARE(shownTexts(), QStringList{"您确定要删除该科目吗？"});
        QCOMPARE(m_shown.first().kind, messages::Kind::Question);
        QVERIFY(chart(books).find("102"));

        m_answer = true;
        w.btn_DeleClick();
        QVERIFY(!chart(books).find("102"));
        QCOMPARE(codesShown(list), (QStringList{"101", "10101", "103"}));
    }

    void nameSyncAsksFirst()
    {
        TestBooks books;
        books.makeAccount("101", "现金");
        books.makeAccount("10101", "备用金");
        // Blanks every full name so that the sync has something to fill in.
        books.db().execSql("update zw_kmzh set k_kmqc=''");
        TF_Kmzh w(books.ctx());
        w.show();
        // The first click is declined and changes nothing. The question is therefore recorded
        // twice before the completion message.
        m_answer = false;
        QTest::mouseClick(child<QPushButton>(&w, "btnTb"), Qt::LeftButton);
        QCOMPARE(chart(books).find("10101")->fullName, QString());
        m_answer = true;
        QTest::mouseClick(child<QPushButton>(&w, "btnTb"), Qt::LeftButton);
        QCOMPARE(shownTexts(), (QStringList{"凭证打印时，当科目名称为空时，\n\n使用此功能同步名称，确认吗？",
                                            "凭证打印时，当科目名称为空时，\n\n使用此功能同步名称，确认吗？",
                                            "名称同步完成！"}));
        QCOMPARE(chart(books).find("10101")->fullName, QStringLiteral("现金-备用金"));
    }

    void printAndExport()
    {
        TestBooks books;
        books.makeAccount("101", "现金");
        books.makeAccount("201", "应付款", "2");
        TF_Kmzh w(books.ctx());
        w.show();

        QString title, text;
        // The hook takes the place of the preview. direct must be false, because the button asks
        // for a preview and not a direct print.
        setReportHook([&](report::Report &report, bool direct) {
            QVERIFY(!direct);
            title = report.title();
            for (const report::Page &page : report.pages())
                text += page.plainText();
        });
        QTest::mouseClick(child<QPushButton>(&w, "btn_Prin"), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("科目账户表"));
        QVERIFY2(text.contains("101") && text.contains("现金") && text.contains("201") && text.contains("负债"),
                 qPrintable(text));

        QTemporaryDir dir;
        int asked = 0;
        // Returns a path inside the temporary folder without a dialog, and counts how often a file
        // name was asked for.
        setSaveFileProvider([&](QWidget *, const QString &, const QString &) {
            ++asked;
            return dir.filePath("chart.xlsx");
        });
        // Index 2 is class 3, which has no accounts; export does not even ask for a file.
        child<QTabWidget>(&w, "cxPage")->setCurrentIndex(2); // empty: nothing to export
        QTest::mouseClick(child<QPushButton>(&w, "btn_Export"), Qt::LeftButton);
        QCOMPARE(asked, 0);
        child<QTabWidget>(&w, "cxPage")->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(&w, "btn_Export"), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QVERIFY(QFile::exists(dir.filePath("chart.xlsx")));
    }

    // Through the chart window: the wizard replaces the year's chart with the shipped
    // template, the log shows every row, and the lists are reloaded afterwards.
    void importTheShippedTemplate()
    {
        TestBooks books;
        books.makeAccount("999", "旧科目");
        // The shipped template is expected in a template folder beside the test binary, and
        // templatePath must give that same path.
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/template/科目帐户导入模板.xlsx");
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(TF_Kmzh_Import::templatePath(), path);
        TF_Kmzh_Import::setFileChooser([&](QWidget *) { return path; });

        TF_Kmzh w(books.ctx());
        w.show();
        QString summary;
        int logRows = 0, ticks = 0;
        whenModal([&] {
            QWidget *wizard = QApplication::activeModalWidget();
            QCOMPARE(wizard->windowTitle(), QStringLiteral("导入科目帐户"));
            QVERIFY(child<QWidget>(wizard, "RzPanel1")->isVisible());
            QVERIFY(child<QLabel>(wizard, "lHelp")->text().contains("软件提供的Excel模板"));
            QTest::mouseClick(child<QPushButton>(wizard, "btnStart"), Qt::LeftButton);
            QVERIFY(child<QWidget>(wizard, "RzPanel2")->isVisible());
            auto *year = child<QComboBox>(wizard, "comNian");
            // The year list starts at 2010 and opens on the current year; the import is pointed at
            // 2014 by hand.
            QCOMPARE(year->itemText(0), QStringLiteral("2010"));
            QCOMPARE(year->currentText(), QString::number(QDate::currentDate().year()));
            year->setCurrentText("2014");
            QTest::mouseClick(child<QPushButton>(wizard, "btnNext2"), Qt::LeftButton);
            QVERIFY(child<QWidget>(wizard, "RzPanel3")->isVisible());
            QCOMPARE(child<QLabel>(wizard, "lMsg")->text(), QStringLiteral("导入年度：2014"));
            QTest::mouseClick(child<QPushButton>(wizard, "btnImport"), Qt::LeftButton);
            summary = child<QLabel>(wizard, "lNum")->text();
            const QAbstractItemModel *log = child<QTableView>(wizard, "cxGridLog")->model();
            logRows = log->rowCount();
            for (int r = 0; r < logRows; ++r)
                ticks += log->index(r, 0).data(Qt::UserRole).toInt() == 2 ? 1 : 0;
            // After one run the import button is disabled, so the same file cannot be imported
            // twice.
            QVERIFY(!child<QPushButton>(wizard, "btnImport")->isEnabled());
            QTest::mouseClick(child<QPushButton>(wizard, "btnExit4"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(&w, "btn_Import"), Qt::LeftButton);
        QCOMPARE(summary, QStringLiteral("共计：51条信息，成功：51条，失败：0条。"));
        QCOMPARE(logRows, 51);
        QCOMPARE(ticks, 51);
        // The old account 999 is gone from the chart and from the reloaded list, so the import
        // replaced the year's chart instead of adding to it.
        QVERIFY(!chart(books).find("999"));
        QVERIFY(w.grid(1)->rowCount() > 0);
        QVERIFY(!codesShown(w.grid(1)).contains("999"));
        QVERIFY(shownTexts().isEmpty());
    }

    void unreadableFileLeavesTheChartAlone()
    {
        TestBooks books;
        books.makeAccount("101", "现金");
        QTemporaryDir dir;
        const QString path = dir.filePath("not-a-workbook.xls");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Tab-separated text saved under an .xls name, so the file exists but is not a
            // workbook.
            f.write("k_kmdh\tk_km\n101\t现金\n");
        }
        TF_Kmzh_Import wizard(books.ctx());
        wizard.show();
        child<QComboBox>(&wizard, "comNian")->setCurrentText("2014");
        // Calls btnNext2Click directly instead of clicking through the start page.
        wizard.btnNext2Click();
        TF_Kmzh_Import::setFileChooser([&](QWidget *) { return path; });
        QTest::mouseClick(child<QPushButton>(&wizard, "btnImport"), Qt::LeftButton);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text, QStringLiteral("文件“not-a-workbook.xls”不是有效的Excel文件。"));
        QVERIFY(chart(books).find("101"));
        // After the failure, import stays enabled and lNum stays empty, so the user can pick
        // another file.
        QVERIFY(child<QPushButton>(&wizard, "btnImport")->isEnabled());
        QCOMPARE(child<QLabel>(&wizard, "lNum")->text(), QString());

        // A cancelled file dialog does nothing.
        m_shown.clear();
        // An empty path stands for a cancelled file dialog: no message, no import.
        TF_Kmzh_Import::setFileChooser([](QWidget *) { return QString(); });
        QTest::mouseClick(child<QPushButton>(&wizard, "btnImport"), Qt::LeftButton);
        QVERIFY(m_shown.isEmpty());
    }

    void pickerFilters()
    {
        TestBooks books;
        ChartOfAccounts c = chart(books);
        for (const Account &a : {account("101", "现金"), account("102", "银行存款"), account("10201", "工行"),
                                 account("201", "应付款", "2"), account("202", "暂存款", "2"),
                                 account("501", "2010年经费", "5")})
            QVERIFY2(c.add(a).ok, qPrintable(a.code));
        // 110 belongs to 2013, so the picker lists only the six accounts of the work year.
        books.makeAccount("110", "上年科目", "1", 3, "1", "2013");

        AccountPickerPanel panel(books.ctx());
        panel.show();
        panel.reload();
        DataGrid *grid = child<DataGrid>(&panel, "cxGridView");
        QLineEdit *key = child<QLineEdit>(&panel, "tKey");
        QCOMPARE(codesShown(grid), (QStringList{"101", "102", "10201", "201", "202", "501"}));
        QCOMPARE(grid->footerText("k_kmdh"), QStringLiteral("记录数：6"));

        // "10" matches code or name: 101, 102 and 10201 by code, and 501 by its name. 201 and 202
        // match neither.
        QTest::keyClicks(key, "10");
        QCOMPARE(codesShown(grid), (QStringList{"101", "102", "10201", "501"}));
        // Symbols are refused as typed, so the key stays "10".
        QTest::keyClicks(key, "@!");
        QCOMPARE(key->text(), QStringLiteral("10"));

        // The class link clears the search text and narrows the list to class 2.
        QTest::mouseClick(child<QPushButton>(&panel, "lnkKmlx2"), Qt::LeftButton);
        QCOMPARE(key->text(), QString());
        QCOMPARE(panel.categoryFilter(), QStringLiteral("2"));
        QCOMPARE(codesShown(grid), (QStringList{"201", "202"}));

        // Typing after a category searches every class again; short codes count too.
        QTest::keyClicks(key, "xj");
        // Typing drops the class filter, so the search covers every class again and "xj" leaves
        // only 101.
        QCOMPARE(codesShown(grid), (QStringList{"101"}));
        QCOMPARE(panel.categoryFilter(), QString());
        key->clear();
        // Typed as a key event because QTest::keyClicks cannot send it. It matches 银行存款, 应付款 and
        // 暂存款 by name.
        typeInto(key, QStringLiteral("款"));
        QCOMPARE(codesShown(grid), (QStringList{"102", "201", "202"}));
    }

    void pickerChooses()
    {
        TestBooks books;
        ChartOfAccounts c = chart(books);
        for (const Account &a : {account("101", "现金"), account("102", "银行存款"), account("10201", "工商银行")})
            QVERIFY(c.add(a).ok);

        // The standalone picker: Enter in the search box chooses; a parent account may be chosen.
        QString picked;
        whenModal([&] {
            QWidget *window = QApplication::activeModalWidget();
            QCOMPARE(window->windowTitle(), QStringLiteral("选择会计科目"));
            QCOMPARE(focusName(), QStringLiteral("tKey"));
            // "银行" leaves 102 and 10201. Return takes the first row, 102, which shows that a
            // parent account may be chosen here.
            type(QStringLiteral("银行"));
            press(Qt::Key_Return);
        });
        // pick runs the picker modally and returns the chosen code, or an empty string when
        // nothing is chosen.
        picked = TF_Kmzh_Sele::pick(books.ctx(), nullptr);
        QCOMPARE(picked, QStringLiteral("102"));

        // Esc chooses nothing and the next showing starts afresh; F5 chooses.
        whenModal([&] {
            // The search box starts empty again, even though the last showing left "银行" in it.
            QCOMPARE(child<QLineEdit>(QApplication::activeModalWidget(), "tKey")->text(), QString());
            press(Qt::Key_Escape);
        });
        QCOMPARE(TF_Kmzh_Sele::pick(books.ctx(), nullptr), QString());
        whenModal([&] {
            type(QStringLiteral("gs"));
            press(Qt::Key_F5);
        });
        QCOMPARE(TF_Kmzh_Sele::pick(books.ctx(), nullptr), QStringLiteral("10201"));

        // The embedded panel for voucher lines refuses accounts with sub-accounts; an empty
        // list chooses nothing.
        AccountPickerPanel panel(books.ctx());
        // With only detail accounts allowed, 102 is refused because it has 10201 under it.
        // Activating 10201 emits accountChosen once with its code.
        panel.setOnlyDetailAccounts(true);
        panel.show();
        panel.reload();
        QSignalSpy chosen(&panel, &AccountPickerPanel::accountChosen);
        panel.grid()->selectWhere("k_kmdh", "102");
        QVERIFY(!panel.choose());
        panel.grid()->selectWhere("k_kmdh", "10201");
        Q_EMIT panel.grid()->rowActivated(panel.grid()->currentRow());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("10201"));
        // Nothing matches, so the list is empty. choose fails, and no second signal is sent.
        typeInto(panel.searchBox(), QStringLiteral("没有这个"));
        QCOMPARE(panel.grid()->rowCount(), 0);
        QVERIFY(!panel.choose());
        QCOMPARE(chosen.count(), 1);
    }
};

QTEST_MAIN(TstKmzhUi)
#include "tst_kmzh_ui.moc"
