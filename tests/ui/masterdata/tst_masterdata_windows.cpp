// The operator, department, currency, settlement-method and summary windows, driven as a
// user would: keys, ticks in the rights tree, answers to the message boxes.

#include "TestBooks.h"
#include "masterdata/Departments.h"
#include "masterdata/RecordDialog.h"
#include "masterdata/Summaries.h"
#include "masterdata/TF_Cyzy.h"
#include "masterdata/TF_Cyzy_Sele.h"
#include "masterdata/TF_Dept.h"
#include "masterdata/TF_Jsfs.h"
#include "masterdata/TF_User.h"
#include "masterdata/TF_Wbhl.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace qv;
using namespace qv::ui;
using qv::test::money;
using qv::test::TestBooks;

namespace {

// Aborts the whole run with qFatal when no child of that type and name exists, so a renamed widget
// fails at once instead of through a null pointer later.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Runs `action` with the modal window on the next turn of the event loop, inside its exec().
void whenModal(std::function<void(QWidget *)> action)
{
    // The timer fires once, on the next turn of the event loop. When the caller opens a dialog
    // with exec() right after queuing it, the action runs inside that loop and receives the
    // dialog; with nothing modal open it receives null.
    QTimer::singleShot(0, qApp, [action] { action(QApplication::activeModalWidget()); });
}

// The box is cleared first, so each call replaces its text rather than appending to it.
void type(QWidget *window, const QString &box, const QString &text)
{
    QLineEdit *edit = child<QLineEdit>(window, box);
    edit->clear();
    // Key presses for ASCII characters; others as the input method would insert them.
    for (QChar c : text) {
        // ASCII goes through key presses so the box's key and input filters apply; for example
        // "0a1'" typed into tdh leaves "01".
        if (c.unicode() < 128)
            QTest::keyClick(edit, char(c.unicode()));
        else
            edit->insert(QString(c));
    }
}

// The group is the top-level index in the rights tree and the position is the child index within
// it; both must exist.
QTreeWidgetItem *function(QTreeWidget *tree, int group, int position)
{
    return tree->topLevelItem(group)->child(position);
}

// Reads the operator's four rights strings in the tree's group order. They have 8, 6, 6 and 9
// characters, one character per function. With no such operator next() fails and all four come
// back empty.
QStringList rightsOf(TestBooks &books, const QString &name)
{
    QSqlQuery q = books.db().openSelect("select u_zwcl,u_tjbb,u_rcgl,u_xtsz from zw_user where u_name=?", {name});
    q.next();
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

// A list whose print is refused by its rule although a layout could be shown.
class RefusedPrintList : public MasterListWindow {
public:
    explicit RefusedPrintList(const AppContext &ctx) : MasterListWindow(ctx, "TF_Refused", "拒绝打印", Print, nullptr) {}

protected:
    RowTable listRows() override { return Departments(context().db()).listTable(); }
    // A generic layout is set before refusing, which shows that the refusal wins even when
    // something could be printed.
    Outcome preparePrint(report::Report &report) override
    {
        report.useGenericLayout();
        return Outcome::refuse("没有可打印的数据！");
    }
};

} // namespace

class TstMasterDataWindows : public QObject {
    Q_OBJECT

    QStringList m_shown;
    // Every message box gets this answer; tests switch it to false to answer No.
    bool m_answer = true;

private Q_SLOTS:
    void init()
    {
        m_shown.clear();
        m_answer = true;
        // Records every message text, then answers with m_answer.
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            return m_answer;
        });
    }
    void cleanup()
    {
        messages::clearAnswerer();
        // The report hook set by the print tests captures locals by reference, so it is removed
        // after each test.
        clearReportHook();
    }

    // F3 on the list opens the add dialog and F4 opens the modify dialog for the current row. Each
    // action is queued before the key, so it runs inside the dialog's exec().
    void rightsTickedSavedAndReadBack()
    {
        TestBooks books;
        Departments(books.db()).add({0, "01", "财务科", ""});
        TF_User list(books.ctx());
        list.show();
        whenModal([](QWidget *w) {
            QCOMPARE(w->objectName(), QString("TF_User_Add"));
            QCOMPARE(w->windowTitle(), QString("增加操作员"));
            type(w, "tname", "出纳");
            type(w, "tpwd", "a1");
            type(w, "tpwd1", "a1");
            auto *dept = child<QComboBox>(w, "comDept");
            // The department combo starts with an empty entry for no department.
            QCOMPARE(dept->itemText(0), QString());
            dept->setCurrentIndex(dept->findText("财务科"));
            auto *tree = child<QTreeWidget>(w, "chkTree");
            QCOMPARE(tree->topLevelItemCount(), 4);
            function(tree, 0, 0)->setCheckState(0, Qt::Checked); // 凭证录入
            function(tree, 0, 7)->setCheckState(0, Qt::Checked); // 查询总帐
            // Ticking two of the first group's children leaves the group itself partially checked.
            QCOMPARE(tree->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
            QTest::keyClick(w, Qt::Key_F5);
        });
        // The key does not return until F5 in the queued action has saved and closed the dialog;
        // no message means nothing was refused.
        QTest::keyClick(list.grid()->view(), Qt::Key_F3);
        QVERIFY(m_shown.isEmpty());
        // Children 0 and 7 of the first group give "10000001": character i of a group's string is
        // '1' when child i is ticked. The other three groups stay all zeros.
        QCOMPARE(rightsOf(books, "出纳"), QStringList({"10000001", "000000", "000000", "000000000"}));
        // The two rows are admin and the new operator, and the footer counts them.
        QCOMPARE(list.grid()->rowCount(), 2);
        QCOMPARE(list.grid()->footerText("u_name"), QString("记录数：2"));
        QVERIFY(list.grid()->selectWhere("u_name", "出纳"));
        QCOMPARE(list.grid()->currentValue("k_mc").toString(), QString("财务科"));
        // The password hash is kept to show below that saving with empty password boxes leaves it
        // unchanged.
        const QString hash = books.db().lookupValue("select u_pwd from zw_user where u_name='出纳'");

        // Reopened: the same two ticks, the department, empty password boxes; saved unchanged.
        whenModal([](QWidget *w) {
            QCOMPARE(w->objectName(), QString("TF_User_Modi"));
            auto *tree = child<QTreeWidget>(w, "chkTree");
            QStringList ticked;
            for (int g = 0; g < tree->topLevelItemCount(); ++g)
                for (int f = 0; f < tree->topLevelItem(g)->childCount(); ++f)
                    if (function(tree, g, f)->checkState(0) == Qt::Checked)
                        ticked << function(tree, g, f)->text(0);
            QCOMPARE(ticked, QStringList({"凭证录入", "查询总帐"}));
            QCOMPARE(child<QComboBox>(w, "comDept")->currentText(), QString("财务科"));
            QVERIFY(child<QLineEdit>(w, "tpwd")->text().isEmpty());
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        QTest::keyClick(list.grid()->view(), Qt::Key_F4);
        QCOMPARE(rightsOf(books, "出纳"), QStringList({"10000001", "000000", "000000", "000000000"}));
        QCOMPARE(books.db().lookupValue("select u_pwd from zw_user where u_name='出纳'"), hash);
    }

    // Ticking the second group's top-level item checks all six of its children, so its string
    // becomes "111111". chkSele then sets or clears every tick at once.
    void groupTickAndSelectAll()
    {
        TestBooks books;
        UserEditor editor(books.ctx());
        editor.start(0);
        QTreeWidget *tree = editor.tree();
        tree->topLevelItem(1)->setCheckState(0, Qt::Checked); // 统计报表: all six
        QCOMPARE(Operators::rightsStrings(editor.ticks()), QStringList({"00000000", "111111", "000000", "000000000"}));
        child<QCheckBox>(&editor, "chkSele")->setChecked(true);
        QCOMPARE(editor.ticks(), Operators::allTicks(true));
        for (int g = 0; g < 4; ++g)
            QCOMPARE(tree->topLevelItem(g)->checkState(0), Qt::Checked);
        child<QCheckBox>(&editor, "chkSele")->setChecked(false);
        QCOMPARE(editor.ticks(), Operators::allTicks(false));

        // Different passwords are refused and the dialog stays open with its input.
        editor.show();
        type(&editor, "tname", "会计");
        // tpwd1 is left empty, so the two passwords differ.
        type(&editor, "tpwd", "x");
        editor.btnOkClick();
        QCOMPARE(m_shown, QStringList({"两次密码输入不一致！"}));
        QVERIFY(editor.isVisible());
        QCOMPARE(child<QLineEdit>(&editor, "tname")->text(), QString("会计"));
        // The refused save added no operator; admin is still the only one.
        QCOMPARE(books.db().lookupValue("select count(*) from zw_user").toInt(), 1);
    }

    // admin is refused without a question. For another operator the question comes first: No keeps
    // both rows, and Yes removes one.
    void adminCannotBeDeleted()
    {
        TestBooks books;
        books.makeOperator("记帐员", "", "00000000");
        TF_User list(books.ctx());
        list.show();
        QVERIFY(list.grid()->selectWhere("u_name", "admin"));
        QTest::keyClick(list.grid()->view(), Qt::Key_Delete);
        QCOMPARE(m_shown, QStringList({"该操作员是系统默认操作员，不能删除！"}));
        m_shown.clear();
        m_answer = false;
        QVERIFY(list.grid()->selectWhere("u_name", "记帐员"));
        QTest::keyClick(list.grid()->view(), Qt::Key_Delete);
        QCOMPARE(m_shown, QStringList({"您确定要删除该操作员吗？"}));
        QCOMPARE(list.grid()->rowCount(), 2);
        m_answer = true;
        QTest::keyClick(list.grid()->view(), Qt::Key_Delete);
        QCOMPARE(list.grid()->rowCount(), 1);
    }

    void departmentDialogRefusesAndKeepsInput()
    {
        TestBooks books;
        TF_Dept list(books.ctx());
        list.show();
        whenModal([this](QWidget *w) {
            QCOMPARE(w->objectName(), QString("TF_Dept_Add"));
            type(w, "tdh", "0a1'"); // only digits get in
            QCOMPARE(child<QLineEdit>(w, "tdh")->text(), QString("01"));
            type(w, "tmc", "办公室%");
            QCOMPARE(child<QLineEdit>(w, "tmc")->text(), QString("办公室"));
            // "0101" is a second-level code whose parent "01" does not exist yet, so the save is
            // refused and the dialog stays open with its input.
            type(w, "tdh", "0101");
            QTest::keyClick(w, Qt::Key_F5);
            QCOMPARE(m_shown, QStringList({"单位必须逐级建立！"}));
            QVERIFY(w->isVisible());
            type(w, "tdh", "01");
            QTest::keyClick(w, Qt::Key_F5);
        });
        // Opens the add dialog, which the queued action fills in and saves.
        list.btnAddClick();
        QCOMPARE(list.grid()->rowCount(), 1);
        QCOMPARE(list.grid()->currentValue("k_mc").toString(), QString("办公室"));
        // This footer puts its label and its count in two columns, where the operator list puts
        // both in one.
        QCOMPARE(list.grid()->footerText("k_dh"), QString("记录数："));
        QCOMPARE(list.grid()->footerText("k_mc"), QString("1"));
    }

    // Money amounts and rates are stored in ten-thousandths. The voucher line's rate of 6.1
    // becomes 61000, the same value the dollar row uses. Settlement method "4" is given to the
    // voucher so that method counts as used.
    void deleteRefusalsLookAtVouchers()
    {
        TestBooks books;
        books.storeVoucherLine("2012-05-02", 1, 1, "2", "102", Money(), money("50"));
        books.db().execSql("update zw_pz set k_zpl='4', k_hl=?", {money("6.1").units()});
        books.db().execSql("insert into zw_huilv (k_bb,k_bf,k_jzhl,k_tzhl) values ('美元','USD',61000,61000)");

        TF_Wbhl currencies(books.ctx());
        currencies.show();
        // The only currency row is current and has been used, so the refusal appears and the row
        // stays.
        QTest::keyClick(currencies.grid()->view(), Qt::Key_Delete);
        QCOMPARE(m_shown, QStringList({"该外币汇率已发生过业务，不能删除！"}));
        QCOMPARE(currencies.grid()->rowCount(), 1);

        m_shown.clear();
        TF_Jsfs methods(books.ctx());
        methods.show();
        // New books come with twelve settlement methods.
        QCOMPARE(methods.grid()->rowCount(), 12);
        QVERIFY(methods.grid()->selectWhere("k_dh", "4"));
        QTest::keyClick(methods.grid()->view(), Qt::Key_Delete);
        QCOMPARE(m_shown, QStringList({"该结算方式已发生过业务，不能删除！"}));
        // Method 3 has no vouchers, so the question is asked and answered Yes, which removes one
        // row.
        QVERIFY(methods.grid()->selectWhere("k_dh", "3"));
        QTest::keyClick(methods.grid()->view(), Qt::Key_Delete);
        QCOMPARE(m_shown.last(), QString("您确定要删除该结算方式吗？"));
        QCOMPARE(methods.grid()->rowCount(), 11);
    }

    void currencyDialogFollowsTheSymbol()
    {
        TestBooks books;
        TF_Wbhl list(books.ctx());
        list.show();
        whenModal([this](QWidget *w) {
            QCOMPARE(child<QLineEdit>(w, "tbb")->text(), QString("人民币"));
            // Picking the symbol fills the currency's name in. The first F5 is refused because no
            // booking rate has been entered.
            child<QComboBox>(w, "comBf")->setCurrentText("GBP");
            QCOMPARE(child<QLineEdit>(w, "tbb")->text(), QString("英镑"));
            QTest::keyClick(w, Qt::Key_F5);
            QCOMPARE(m_shown, QStringList({"记帐汇率必须大于0！"}));
            type(w, "tjzhl", "9.12345"); // the fifth decimal does not get in
            type(w, "ttzhl", "9.5");
            QTest::keyClick(w, Qt::Key_F5);
        });
        list.btnAddClick();
        QCOMPARE(list.grid()->rowCount(), 1);
        // Four decimals are kept, so "9.12345" is stored and shown as "9.1234".
        QCOMPARE(list.grid()->displayText(0, "k_jzhl"), QString("9.1234"));
        QCOMPARE(list.grid()->displayText(0, "k_bb"), QString("英镑"));
    }

    void summaryPickerChoosesAText()
    {
        TestBooks books;
        QWidget parent;
        // An empty list: F5 does nothing and the picker stays open; Esc leaves without a text.
        whenModal([](QWidget *w) {
            QCOMPARE(w->objectName(), QString("TF_Cyzy_Sele"));
            QTest::keyClick(w, Qt::Key_F5);
            QVERIFY(w->isVisible());
            QTest::keyClick(w, Qt::Key_Escape);
        });
        // Leaving with Esc makes pick return an empty string.
        QCOMPARE(TF_Cyzy_Sele::pick(books.ctx(), &parent), QString());

        Summaries(books.db()).add({0, "01", "提取现金"});
        Summaries(books.db()).add({0, "02", "报销差旅费"});
        whenModal([](QWidget *w) {
            auto *picker = static_cast<TF_Cyzy_Sele *>(w);
            QCOMPARE(picker->grid()->rowCount(), 2);
            // Row 1 is the second summary added, the "02" one.
            picker->grid()->setCurrentRow(1);
            QTest::keyClick(w, Qt::Key_F5);
        });
        QCOMPARE(TF_Cyzy_Sele::pick(books.ctx(), &parent), QString("报销差旅费"));

        // Created on the spot, then taken.
        whenModal([](QWidget *w) {
            // This action is queued inside the picker's loop, so it runs inside the add dialog
            // that F3 opens. After that dialog closes, F5 takes the new summary, which has become
            // the current row.
            whenModal([](QWidget *add) {
                QCOMPARE(add->objectName(), QString("TF_Cyzy_Add"));
                type(add, "tdh", "03");
                type(add, "tmc", "支付会费");
                QTest::keyClick(add, Qt::Key_F5);
            });
            QTest::keyClick(w, Qt::Key_F3);
            QTest::keyClick(w, Qt::Key_F5);
        });
        QCOMPARE(TF_Cyzy_Sele::pick(books.ctx(), &parent), QString("支付会费"));
    }

    // Each row names a list window and a text that the first printed page must contain.
    void printsThroughTheTemplates_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dept") << "TF_Dept" << "办公室";
        QTest::newRow("wbhl") << "TF_Wbhl" << "6.1234";
        QTest::newRow("jsfs") << "TF_Jsfs" << "(同)托收无承付";
        QTest::newRow("cyzy") << "TF_Cyzy" << "提取现金";
    }

    void printsThroughTheTemplates()
    {
        QFETCH(QString, window);
        QFETCH(QString, expected);
        TestBooks books;
        Departments(books.db()).add({0, "01", "办公室", ""});
        Summaries(books.db()).add({0, "01", "提取现金"});
        // 61234 in ten-thousandths prints as "6.1234", which is the text expected for the currency
        // list.
        books.db().execSql("insert into zw_huilv (k_bb,k_bf,k_jzhl,k_tzhl) values ('美元','USD',61234,61234)");
        std::unique_ptr<MasterListWindow> list;
        if (window == "TF_Dept")
            list = std::make_unique<TF_Dept>(books.ctx());
        else if (window == "TF_Wbhl")
            list = std::make_unique<TF_Wbhl>(books.ctx());
        else if (window == "TF_Jsfs")
            list = std::make_unique<TF_Jsfs>(books.ctx());
        else
            list = std::make_unique<TF_Cyzy>(books.ctx());
        list->show();
        QString text;
        bool fallback = true;
        // The hook receives the report in place of the on-screen preview. usedFallback() false
        // means the window's template was used; the text comes from the first page, or stays empty
        // with no pages.
        setReportHook([&](report::Report &r, bool) {
            fallback = r.usedFallback();
            text = r.pageCount() ? r.pages().first().plainText() : QString();
        });
        QTest::mouseClick(child<QPushButton>(list.get(), "btn_Prin"), Qt::LeftButton);
        QVERIFY(!fallback);
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(text.contains("Quorvane信息技术"));
    }

    // The hook never runs because the refusal stops the print; only the refusal's message is
    // shown.
    void refusedPrintIsShownNotPreviewed()
    {
        TestBooks books;
        RefusedPrintList list(books.ctx());
        list.show();
        bool previewed = false;
        setReportHook([&](report::Report &, bool) { previewed = true; });
        QTest::mouseClick(child<QPushButton>(&list, "btn_Prin"), Qt::LeftButton);
        QVERIFY(!previewed);
        QCOMPARE(m_shown, QStringList{"没有可打印的数据！"});
    }
};

QTEST_MAIN(TstMasterDataWindows)
#include "tst_masterdata_windows.moc"
