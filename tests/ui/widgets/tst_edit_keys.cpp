// The amount box, the window key filter and the symbol-refusing edit boxes.
#include "TestBooks.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyFilter.h"
#include "widgets/MoneyEdit.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;
using namespace qv::ui;
using qv::test::money;

namespace {

// A window with an edit box and the usual buttons; counts the clicks.
struct Window {
    QDialog dialog;
    QLineEdit *edit = new QLineEdit(&dialog);
    QPushButton *ok = new QPushButton(QStringLiteral("确定(F5)"), &dialog);
    QPushButton *cancel = new QPushButton(QStringLiteral("退出(Esc)"), &dialog);
    QPushButton *add = new QPushButton(QStringLiteral("增加(F3)"), &dialog);
    int okClicks = 0, cancelClicks = 0, addClicks = 0;

    Window()
    {
        edit->setObjectName("tKey");
        ok->setObjectName("btnOK");
        cancel->setObjectName("btnCancel");
        add->setObjectName("btn_Add");
        auto *layout = new QVBoxLayout(&dialog);
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel),
                           static_cast<QWidget *>(add)})
            layout->addWidget(w);
        // Neither button is the dialog's default: only the filter may press them.
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
        add->setAutoDefault(false);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelClicks; });
        QObject::connect(add, &QPushButton::clicked, [this] { ++addClicks; });
    }
};

// Types text key by key, as a person would; characters beyond ASCII come as text only.
void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestEditKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moneyEditTyping_data();
    void moneyEditTyping();
    void moneyEditSetValue_data();
    void moneyEditSetValue();
    void keysClickEnabledButtons();
    void keysGoFirstToTheWindow();
    void keysStayInTheirWindow();
    void symbolsRefused();
};

void TestEditKeys::moneyEditTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "1234.5" << false << 2 << "1234.5" << "1234.5";
    QTest::newRow("third decimal refused") << "12.345" << false << 2 << "12.34" << "12.34";
    QTest::newRow("second point refused") << "1.2.3" << false << 2 << "1.23" << "1.23";
    QTest::newRow("letters and signs refused") << "a1b+2,3￥" << false << 2 << "123" << "123";
    QTest::newRow("minus refused") << "-5" << false << 2 << "5" << "5";
    QTest::newRow("minus allowed") << "-5.25" << true << 2 << "-5.25" << "-5.25";
    QTest::newRow("minus only first") << "5-" << true << 2 << "5" << "5";
    QTest::newRow("lone minus is zero") << "-" << true << 2 << "-" << "0";
    QTest::newRow("trailing point") << "7." << false << 2 << "7." << "7";
    QTest::newRow("leading point") << ".05" << false << 2 << ".05" << "0.05";
    QTest::newRow("four decimals") << "6.83125" << false << 4 << "6.8312" << "6.8312";
    QTest::newRow("no decimals") << "12.5" << false << 0 << "125" << "125";
    QTest::newRow("nothing typed") << "" << false << 2 << "" << "0";
    QTest::newRow("whole digits capped") << "12345678901234567" << false << 2 << "1234567890123" << "1234567890123";
}

void TestEditKeys::moneyEditTyping()
{
    QFETCH(QString, typed);
    QFETCH(bool, negative);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(QString, value);

    MoneyEdit edit;
    edit.setAllowNegative(negative);
    edit.setDecimals(decimals);
    QVERIFY(edit.alignment() & Qt::AlignRight);
    typeText(&edit, typed);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.value(), money(value.toLatin1().constData()));
}

void TestEditKeys::moneyEditSetValue_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << "0" << 2 << "0.00";
    QTest::newRow("two decimals") << "1234.5" << 2 << "1234.50";
    QTest::newRow("rounded half away") << "0.125" << 2 << "0.13";
    QTest::newRow("negative rounded") << "-0.125" << 2 << "-0.13";
    QTest::newRow("four decimals") << "6.8312" << 4 << "6.8312";
    QTest::newRow("whole") << "99.5" << 0 << "100";
}

void TestEditKeys::moneyEditSetValue()
{
    QFETCH(QString, amount);
    QFETCH(int, decimals);
    QFETCH(QString, text);

    MoneyEdit edit;
    edit.setDecimals(decimals);
    edit.setValue(money(amount.toLatin1().constData()));
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.value(), Money::parse(text).value());
}

void TestEditKeys::keysClickEnabledButtons()
{
    Window w;
    KeyFilter::install(&w.dialog, {{Qt::Key_F5, "btnOK"}, {Qt::Key_Escape, "btnCancel"}, {Qt::Key_F3, "btn_Add"}});
    w.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
    w.edit->setFocus();

    QTest::keyClick(w.edit, Qt::Key_F5);
    QTest::keyClick(w.edit, Qt::Key_F3);
    QCOMPARE(w.okClicks, 1);
    QCOMPARE(w.addClicks, 1);

    // A disabled or hidden button does not act, and the key goes on as usual.
    w.ok->setEnabled(false);
    QTest::keyClick(w.edit, Qt::Key_F5);
    QCOMPARE(w.okClicks, 1);
    w.ok->setEnabled(true);
    w.add->hide();
    QTest::keyClick(w.edit, Qt::Key_F3);
    QCOMPARE(w.addClicks, 1);

    // Modifiers make it another key; unbound keys do nothing.
    QTest::keyClick(w.edit, Qt::Key_F5, Qt::ControlModifier);
    QTest::keyClick(w.edit, Qt::Key_F4);
    QCOMPARE(w.okClicks, 1);

    // Esc presses "退出" instead of closing the dialog behind its back.
    QTest::keyClick(w.edit, Qt::Key_Escape);
    QCOMPARE(w.cancelClicks, 1);
    QVERIFY(w.dialog.isVisible());
    w.cancel->setEnabled(false);
    QTest::keyClick(w.edit, Qt::Key_Escape);
    QCOMPARE(w.cancelClicks, 1);
}

void TestEditKeys::keysGoFirstToTheWindow()
{
    Window w;
    auto *grid = new DataGrid(&w.dialog);
    w.dialog.layout()->addWidget(grid);
    grid->setRows({"k_dh"}, {{"01"}, {"02"}});
    KeyFilter *filter = KeyFilter::install(&w.dialog, {{Qt::Key_Delete, "btnCancel"}});
    w.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));

    // Delete in an edit box would delete a character; the window sees it first.
    w.edit->setText("abc");
    w.edit->setFocus();
    w.edit->setCursorPosition(0);
    QTest::keyClick(w.edit, Qt::Key_Delete);
    QCOMPARE(w.cancelClicks, 1);
    QCOMPARE(w.edit->text(), QString("abc"));

    // Enter bound on the window wins over the grid's own activation; unbound, the grid gets it.
    QSignalSpy activated(grid, &DataGrid::rowActivated);
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(activated.count(), 1);
    filter->bind(Qt::Key_Return, "btnOK");
    QTest::keyClick(grid->view(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(w.okClicks, 2);
    QCOMPARE(activated.count(), 1);
}

void TestEditKeys::keysStayInTheirWindow()
{
    Window owner;
    KeyFilter::install(&owner.dialog, {{Qt::Key_F5, "btnOK"}, {Qt::Key_Escape, "btnCancel"}});
    owner.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner.dialog));

    // A window opened over it, with its own filter.
    auto *child = new Window;
    child->dialog.setParent(&owner.dialog, Qt::Dialog);
    KeyFilter::install(&child->dialog, {{Qt::Key_F5, "btnOK"}});
    child->dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&child->dialog));
    child->edit->setFocus();

    QTest::keyClick(child->edit, Qt::Key_F5);
    QCOMPARE(child->okClicks, 1);
    QCOMPARE(owner.okClicks, 0);
    // Unbound in the child: not handed to the owner's buttons either.
    QTest::keyClick(child->edit, Qt::Key_Escape);
    QCOMPARE(owner.cancelClicks, 0);

    // Once the child window is gone its filter goes too; the owner's still works.
    delete child;
    QTest::keyClick(owner.edit, Qt::Key_F5);
    QCOMPARE(owner.okClicks, 1);
}

void TestEditKeys::symbolsRefused()
{
    QLineEdit edit;
    refuseSymbolCharacters(&edit);
    // Everything from "!" to "/", "?" and "@" is dropped; space, digits, letters, "_",
    // other punctuation and Chinese stay.
    typeText(&edit, "a!\"#$%&'()*+,-./b?c@d 1_;<=>[中]");
    QCOMPARE(edit.text(), QString("abcd 1_;<=>[中]"));

    // Pasted text goes through the sanitiser as a stored name does: nothing is lost without a
    // trace; what the sanitiser keeps and the box refuses ("#") still goes.
    const struct {
        const char *pasted;
        const char *shown;
    } pastes[] = {{"O'Neil工会", "O‘Neil工会"}, {"x'; drop--y@z", "x‘; drop－－y＠z"}, {"No.#5 (北)", "No。5 （北）"}};
    for (const auto &p : pastes) {
        edit.clear();
        edit.insert(QString::fromUtf8(p.pasted));
        QCOMPARE(edit.text(), QString::fromUtf8(p.shown));
    }
    // Into the middle of what is there: the cursor stays after the pasted part.
    edit.setText("ab");
    edit.setCursorPosition(1);
    edit.insert("'/'");
    QCOMPARE(edit.text(), QString("a‘‘b"));
    QCOMPARE(edit.cursorPosition(), 3);

    for (char16_t c = 0; c < 128; ++c) {
        const bool refused = (c >= 33 && c <= 47) || c == '?' || c == '@';
        QCOMPARE(isRefusedSymbol(QChar(c)), refused);
    }
}

QTEST_MAIN(TestEditKeys)
#include "tst_edit_keys.moc"
