// The account-set windows driven as a user would: the add window's checks and F5, the list's
// delete with its refusals and question, and the backup and restore entries.

#include "TestBooks.h"
#include "db/DataHome.h"
#include "sets/AccountSets.h"
#include "sets/TF_Ztgl.h"
#include "sets/TF_Ztgl_Add.h"
#include "shell/LinkedWindows.h"
#include "shell/TF_MainForm.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

namespace {

template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Collects every message shown and answers questions with `yes`.
struct Answers {
    explicit Answers(bool yes = true)
    {
        messages::setAnswerer([this, yes](const messages::Shown &s) {
            shown << s.text;
            return yes;
        });
    }
    ~Answers() { messages::clearAnswerer(); }
    QStringList shown;
};

// Runs `action` with the modal window on the next turn of the event loop, inside its exec().
void whenModal(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, qApp, [action] { action(QApplication::activeModalWidget()); });
}

} // namespace

class TstSetsWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addWindowChecksNamesThenCreatesOnF5();
    void addWindowAsksForTheServer();
    void modifyWindowChangesOnlyNames();
    void deleteAsksAndRefuses();
    void backupAndRestoreEntries();
    void openSetShowsNewNamesAfterClosing();
};

void TstSetsWindows::addWindowChecksNamesThenCreatesOnF5()
{
    TestBooks books;
    TF_Ztgl_Add window(books.ctx());
    window.startNew();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(child<QComboBox>(&window, "comBwb")->currentText(), QStringLiteral("RMB"));
    QCOMPARE(child<QLineEdit>(&window, "tbwbmc")->text(), QStringLiteral("人民币"));
    QVERIFY(!child<QComboBox>(&window, "comPzbhlx")->isEnabled());
    QCOMPARE(child<QComboBox>(&window, "comPzbhlx")->currentIndex(), 2);

    // Each missing name in turn, in the window's order.
    const struct {
        const char *box;
        const char *text;
        const char *next;
    } steps[] = {{nullptr, nullptr, "帐套名称必须填写！"},
                 {"tztname", "Union", "单位名称必须填写！"},
                 {"tdwname", "Mill", "单位简称必须填写！"},
                 {"tdwjc", "Mill", "财务负责人必须填写！"}};
    for (const auto &step : steps) {
        if (step.box)
            QTest::keyClicks(child<QLineEdit>(&window, step.box), step.text);
        Answers answers;
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(answers.shown, QStringList{QString::fromUtf8(step.next)});
        QVERIFY(window.isVisible());
    }
    QCOMPARE(accountsets::list(books.dm()).size(), 1);

    // Typed symbols never reach the box; the levels and currency are taken as set.
    QTest::keyClicks(child<QLineEdit>(&window, "tcwfzr"), "Wang's@");
    QCOMPARE(child<QLineEdit>(&window, "tcwfzr")->text(), QStringLiteral("Wangs"));
    child<QSpinBox>(&window, "tjc1")->setValue(4);
    child<QComboBox>(&window, "comBwb")->setCurrentText("GBP");
    QCOMPARE(child<QLineEdit>(&window, "tbwbmc")->text(), QStringLiteral("英镑"));
    Answers answers;
    QTest::keyClick(&window, Qt::Key_F5);
    QCOMPARE(answers.shown, QStringList{"帐套创建成功！"});
    QVERIFY(!window.isVisible());
    QCOMPARE(window.createdDbName(), QStringLiteral("cwgl_100001.mdb"));
    accountsets::AccountSet made;
    QVERIFY(accountsets::find(books.dm(), "cwgl_100001.mdb", &made));
    QCOMPARE(made.names.manager, QStringLiteral("Wangs"));
    QCOMPARE(made.levels[0], 4);
    QCOMPARE(made.currencyName, QStringLiteral("英镑"));
    QVERIFY(child<QPushButton>(&window, "btnOk")->isEnabled());
}

// 存放位置 服务器 takes the server's URL: none given, or one carrying a password, is refused
// before anything is made.
void TstSetsWindows::addWindowAsksForTheServer()
{
    TestBooks books;
    TF_Ztgl_Add window(books.ctx());
    window.startNew();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QComboBox *place = child<QComboBox>(&window, "comCfwz");
    QLineEdit *url = child<QLineEdit>(&window, "tServerUrl");
    QCOMPARE(place->currentText(), QStringLiteral("本机文件"));
    QVERIFY(!url->isEnabled());
    place->setCurrentIndex(1);
    QVERIFY(url->isEnabled());
    for (const char *box : {"tztname", "tdwname", "tdwjc", "tcwfzr"})
        QTest::keyClicks(child<QLineEdit>(&window, box), "Mill");
    {
        Answers answers;
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(answers.shown, QStringList{"服务器地址必须填写！"});
    }
    QTest::keyClicks(url, "postgresql://zgh:secret@192.0.2.1/books");
    {
        Answers answers;
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY2(answers.shown.first().startsWith(QStringLiteral("服务器地址中不能写密码。")), qPrintable(answers.shown.first()));
    }
    QVERIFY(window.isVisible());
    QCOMPARE(accountsets::list(books.dm()).size(), 1);
}

void TstSetsWindows::modifyWindowChangesOnlyNames()
{
    TestBooks books;
    accountsets::AccountSet set;
    QVERIFY(accountsets::find(books.dm(), "cwgl.mdb", &set));
    TF_Ztgl_Add window(books.ctx());
    window.startModify(set);
    window.show();
    QCOMPARE(window.objectName(), QStringLiteral("TF_Ztgl_Modi"));
    QVERIFY(!child<QSpinBox>(&window, "tjc1")->isEnabled());
    QVERIFY(!child<QComboBox>(&window, "comBwb")->isEnabled());
    QLineEdit *shortName = child<QLineEdit>(&window, "tdwjc");
    shortName->clear();
    QTest::keyClicks(shortName, "NewShort");
    Answers answers;
    QTest::keyClick(&window, Qt::Key_F5);
    QCOMPARE(answers.shown, QStringList{"帐套修改成功！"});
    QVERIFY(accountsets::find(books.dm(), "cwgl.mdb", &set));
    QCOMPARE(set.names.unitShort, QStringLiteral("NewShort"));
}

void TstSetsWindows::deleteAsksAndRefuses()
{
    TestBooks books;
    QVERIFY(accountsets::create(books.dm(), {{"乙", "u", "s", "m"}, {3, 2, 2, 2, 2, 2}, "2015-01-01", "RMB", {}})
                .outcome.ok);
    TF_Ztgl window(books.ctx());
    window.show();
    QCOMPARE(window.grid()->rowCount(), 2);
    QCOMPARE(window.grid()->footerText("zt_name"), QStringLiteral("2"));

    window.grid()->selectWhere("zt_dbname", "cwgl.mdb");
    {
        Answers answers;
        child<QPushButton>(&window, "btn_Dele")->click();
        QCOMPARE(answers.shown, QStringList{"当前正在使用的帐套不能删除！"});
    }
    window.grid()->selectWhere("zt_dbname", "cwgl_100001.mdb");
    {
        Answers no(false);
        child<QPushButton>(&window, "btn_Dele")->click();
        QCOMPARE(no.shown.size(), 1);
        QVERIFY(no.shown.at(0).startsWith(QStringLiteral("删除帐套后，该帐套所包含的数据也将一起被删除，\n\n")));
        QCOMPARE(window.grid()->rowCount(), 2);
    }
    {
        Answers yes(true);
        child<QPushButton>(&window, "btn_Dele")->click();
        QCOMPARE(window.grid()->rowCount(), 1);
        QVERIFY(!QFileInfo::exists(datahome::accountSetPath(books.home(), "cwgl_100001.mdb")));
    }
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TstSetsWindows::backupAndRestoreEntries()
{
    TestBooks books;
    QVERIFY(accountsets::create(books.dm(), {{"丙", "u", "s", "m"}, {3, 2, 2, 2, 2, 2}, "2015-01-01", "RMB", {}})
                .outcome.ok);
    linked::Entries saved = linked::entries();
    linked::entries().backupSet = nullptr;
    linked::entries().restoreSet = nullptr;
    {
        TF_Ztgl window(books.ctx());
        window.show();
        QVERIFY(!window.findChild<QAction *>("mnuBackup")->isEnabled());
        QVERIFY(!window.findChild<QAction *>("mnuRestore")->isEnabled());
    }
    QStringList calls;
    linked::entries().backupSet = [&](const AppContext &, const QString &db, QWidget *) { calls << "backup " + db; };
    linked::entries().restoreSet = [&](const AppContext &, const QString &db, QWidget *) {
        calls << "restore " + db;
        return true;
    };
    {
        TF_Ztgl window(books.ctx());
        window.show();
        QVERIFY(window.findChild<QAction *>("mnuRestore")->isEnabled());
        Answers answers;
        window.grid()->selectWhere("zt_dbname", "cwgl.mdb");
        window.findChild<QAction *>("mnuRestore")->trigger();
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY(answers.shown.at(0).startsWith(QStringLiteral("该帐套为当前正在使用帐套")));
        window.findChild<QAction *>("mnuBackup")->trigger();
        window.grid()->selectWhere("zt_dbname", "cwgl_100001.mdb");
        window.findChild<QAction *>("mnuRestore")->trigger();
    }
    linked::entries() = saved;
    QCOMPARE(calls, (QStringList{"backup cwgl.mdb", "restore cwgl_100001.mdb"}));
}

void TstSetsWindows::openSetShowsNewNamesAfterClosing()
{
    TestBooks books;
    TF_MainForm form(books.ctx(), false);
    form.activate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Answers answers;
    bool reached = false;
    whenModal([&](QWidget *list) {
        QCOMPARE(list->objectName(), QStringLiteral("TF_Ztgl"));
        static_cast<TF_Ztgl *>(list)->grid()->selectWhere("zt_dbname", "cwgl.mdb");
        whenModal([&](QWidget *modi) {
            QCOMPARE(modi->objectName(), QStringLiteral("TF_Ztgl_Modi"));
            child<QLineEdit>(modi, "tztname")->setText("机关工会帐套");
            child<QLineEdit>(modi, "tdwjc")->setText("机关工会");
            QTest::keyClick(modi, Qt::Key_F5);
            reached = true;
        });
        child<QPushButton>(list, "btn_Modi")->click();
        QTest::keyClick(list, Qt::Key_Escape);
    });
    child<QToolButton>(&form, "btn_Menu6_Btn1")->click();
    QVERIFY(reached);
    QCOMPARE(answers.shown, QStringList{"帐套修改成功！"});
    QVERIFY2(form.windowTitle().contains(QStringLiteral("[机关工会]")), qPrintable(form.windowTitle()));
    QCOMPARE(books.session().curZtName, QStringLiteral("机关工会帐套"));
}

QTEST_MAIN(TstSetsWindows)
#include "tst_sets_windows.moc"
