#include "TestBooks.h"

#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "session/Logon.h"
#include "session/PasswordHash.h"
#include "session/Preferences.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "shell/Skins.h"
#include "shell/TF_Bqjl.h"
#include "shell/TF_Loading.h"
#include "shell/TF_Login.h"
#include "shell/TF_MainForm.h"
#include "shell/TF_PwdModi.h"
#include "shell/TF_Rjbz.h"
#include "shell/TF_Skin.h"
#include "shell/TF_Xtsd.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

namespace {

// A second account set: its own database file with one extra operator, and its catalog row.
void addAccountSet(TestBooks &books, const QString &sn, const QString &name, const QString &shortName,
                   const QString &operatorName = QString(), const QString &password = QString())
{
    const QString dbName = QStringLiteral("cwgl_") + sn + QStringLiteral(".mdb");
    {
        SqlConnection conn(QStringLiteral("tst_set_") + sn);
        conn.open(datahome::accountSetPath(books.home(), dbName), false);
        schema::createAllTables(conn, QStringLiteral("2014-03-15"));
        if (!operatorName.isEmpty())
            conn.execSql(QStringLiteral("insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,"
                                        "u_xtsz,u_mr) values (?,?,'','11111111','','','111111','111111','111111111','0')"),
                         {operatorName, PasswordHash::hash(password)});
        conn.close();
    }
    CatalogScope scope(books.dm());
    books.dm().catalog().execSql(
        QStringLiteral("insert into zw_ztxx (zt_sn,zt_name,zt_dbname,dw_name,dw_jc,zt_kmjc1,zt_kmjc2,zt_kmjc3,"
                       "zt_kmjc4,zt_kmjc5,zt_kmjc6) values (?,?,?,?,?,'3','2','2','2','2','2')"),
        {sn, name, dbName, name, shortName});
}

template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// Runs `action` on the next turn of the event loop, i.e. inside the modal window's exec().
void whenModal(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

const QStringList &allFunctionIds()
{
    static QStringList ids = [] {
        QStringList out;
        for (const MainFunction &f : mainFunctions())
            if (f.id != QLatin1String("TF_Skin") && !out.contains(f.id))
                out << f.id;
        out << QStringLiteral("TF_Pzcx_One");
        return out;
    }();
    return ids;
}

double contrast(const QColor &a, const QColor &b)
{
    auto lum = [](const QColor &c) {
        auto f = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TstShell : public QObject {
    Q_OBJECT

    QList<messages::Shown> m_shown;
    bool m_answer = false;
    QStringList m_opened;

    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto &s : m_shown)
            out << s.text;
        return out;
    }

    void registerAll()
    {
        for (const QString &id : allFunctionIds())
            functions::registerFunction(id, [this, id](const AppContext &, QWidget *) {
                m_opened << id;
                return functions::FunctionResult();
            });
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("QUORVANE_SKIN_DIR", QByteArray(QV_SKIN_SOURCE_DIR));
        qputenv("QUORVANE_HELP_URL", "https://quorvane.example.org/help");
    }

    void init()
    {
        m_shown.clear();
        m_opened.clear();
        m_answer = false;
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s;
            return m_answer;
        });
    }

    void cleanup()
    {
        messages::clearAnswerer();
        for (const QString &id : allFunctionIds())
            functions::unregisterFunction(id);
    }

    void splashStepsThenCloses()
    {
        TF_Loading splash(20);
        QStringList seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen.isEmpty() || seen.last() != splash.message())
                seen << splash.message();
        });
        poll.start(2);
        QCOMPARE(splash.exec(), int(QDialog::Accepted));
        QCOMPARE(seen, (QStringList{"正在装载系统......", "正在设置环境参数......", "系统即将启动......"}));
        QCOMPARE(splash.step(), 3);
    }

    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("admin, empty password") << "admin" << "" << true;
        QTest::newRow("admin, wrong password") << "admin" << "x" << false;
        QTest::newRow("stored password NULL") << "nullop" << "" << false;
        QTest::newRow("sanitised like the stored one") << "zhang" << "a~b^c" << true;
    }

    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        TestBooks books;
        books.db().execSql(QStringLiteral("insert into zw_user (u_name,u_pwd,u_zwcl) values ('nullop',NULL,'1')"));
        books.makeOperator(QStringLiteral("zhang"), QStringLiteral("a～bc"), QStringLiteral("11111111"));
        books.session() = SessionState();

        TF_Login login(books.ctx());
        login.show();
        auto *users = child<QComboBox>(&login, "comAdmin2");
        QCOMPARE(child<QComboBox>(&login, "comZt")->currentText(), QStringLiteral("系统默认帐套"));
        QCOMPARE(child<QDateEdit>(&login, "tdate1")->date(), QDate::currentDate());
        users->setCurrentText(user);
        QCOMPARE(users->currentText(), user);
        auto *pwd = child<QLineEdit>(&login, "tpwd2");
        pwd->setText(password);
        QTest::keyClick(pwd, Qt::Key_Return);

        const SessionState &s = books.session();
        QCOMPARE(login.loginAccepted(), accepted);
        QCOMPARE(login.isVisible(), !accepted);
        if (accepted) {
            QVERIFY(m_shown.isEmpty());
            QCOMPARE(s.operatorName, user);
            QCOMPARE(s.curDbName, QStringLiteral("cwgl.mdb"));
            QCOMPARE(s.workDate, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            QCOMPARE(s.unitShortName, QStringLiteral("Quorvane科技"));
        } else {
            QCOMPARE(shownTexts(), QStringList{QStringLiteral("用户密码不正确，请重新输入！")});
            QVERIFY(pwd->text().isEmpty());
            QVERIFY(s.operatorName.isEmpty());
        }
    }

    void pickingAnotherSetRefillsOperators()
    {
        TestBooks books;
        addAccountSet(books, QStringLiteral("100001"), QStringLiteral("机关工会"), QStringLiteral("机关"),
                      QStringLiteral("李四"));
        books.session() = SessionState();
        TF_Login login(books.ctx());
        login.show();
        auto *sets = child<QComboBox>(&login, "comZt");
        auto *users = child<QComboBox>(&login, "comAdmin2");
        child<QLineEdit>(&login, "tpwd2")->setText(QStringLiteral("typed"));
        QCOMPARE(sets->count(), 2);
        QCOMPARE(users->count(), 1);
        sets->setCurrentIndex(1);
        QCOMPARE(users->count(), 2);
        QCOMPARE(users->itemText(1), QStringLiteral("李四"));
        QCOMPARE(books.dm().accountDbName(), QStringLiteral("cwgl_100001.mdb"));
        QVERIFY(child<QLineEdit>(&login, "tpwd2")->text().isEmpty());

        users->setCurrentIndex(1);
        QTest::keyClick(child<QLineEdit>(&login, "tpwd2"), Qt::Key_F5);
        QVERIFY(login.loginAccepted());
        QCOMPARE(books.session().operatorName, QStringLiteral("李四"));
        QCOMPARE(books.session().unitShortName, QStringLiteral("机关"));
    }

    void missingAccountSetFileKeepsLoginOpen()
    {
        TestBooks books;
        addAccountSet(books, QStringLiteral("100002"), QStringLiteral("丢失的帐套"), QStringLiteral("丢失"));
        QFile::remove(datahome::accountSetPath(books.home(), QStringLiteral("cwgl_100002.mdb")));
        books.session() = SessionState();
        TF_Login login(books.ctx());
        login.show();
        child<QComboBox>(&login, "comZt")->setCurrentIndex(1);
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.first().text.contains(QStringLiteral("cwgl_100002.mdb")), qPrintable(m_shown.first().text));
        QCOMPARE(child<QComboBox>(&login, "comAdmin2")->count(), 0);
        child<QPushButton>(&login, "btnOK")->click();
        QVERIFY(login.isVisible());
        QVERIFY(!login.loginAccepted());
        // Going back to a good set works again.
        child<QComboBox>(&login, "comZt")->setCurrentIndex(0);
        child<QPushButton>(&login, "btnOK")->click();
        QVERIFY(login.loginAccepted());
    }

    void firstLoginCancelEndsProgram()
    {
        TestBooks books;
        TF_MainForm form(books.ctx(), false);
        QSignalSpy ended(&form, &TF_MainForm::endRequested);
        whenModal([&] { QTest::keyClick(child<QLineEdit>(form.loginWindow(), "tpwd2"), Qt::Key_Escape); });
        QVERIFY(!form.firstLogin());
        QCOMPARE(ended.size(), 1);
        QVERIFY(m_shown.isEmpty()); // no exit question
    }

    void changeOfOperatorCancelKeepsState()
    {
        TestBooks books(QStringLiteral("2014-02-10"));
        addAccountSet(books, QStringLiteral("100001"), QStringLiteral("机关工会"), QStringLiteral("机关"),
                      QStringLiteral("李四"));
        TF_MainForm form(books.ctx(), false);
        form.activate();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSignalSpy ended(&form, &TF_MainForm::endRequested);
        const SessionState before = books.session();
        QString preselectedSet, preselectedUser, preselectedDate;
        int usersAfterPick = 0;
        whenModal([&] {
            TF_Login *login = form.loginWindow();
            preselectedSet = child<QComboBox>(login, "comZt")->currentText();
            preselectedUser = child<QComboBox>(login, "comAdmin2")->currentText();
            preselectedDate = child<QDateEdit>(login, "tdate1")->date().toString(QStringLiteral("yyyy-MM-dd"));
            child<QComboBox>(login, "comZt")->setCurrentIndex(1);
            usersAfterPick = child<QComboBox>(login, "comAdmin2")->count();
            child<QPushButton>(login, "btnCancel")->click();
        });
        child<QToolButton>(&form, "btn_Hbgl")->click();

        QCOMPARE(preselectedSet, QStringLiteral("系统默认帐套"));
        QCOMPARE(preselectedUser, QStringLiteral("admin"));
        QCOMPARE(preselectedDate, QStringLiteral("2014-02-10"));
        QCOMPARE(usersAfterPick, 2);
        const SessionState &s = books.session();
        QCOMPARE(s.operatorName, before.operatorName);
        QCOMPARE(s.workDate, before.workDate);
        QCOMPARE(s.curZtName, before.curZtName);
        QCOMPARE(s.curDbName, before.curDbName);
        QCOMPARE(form.loginWindow()->purpose(), TF_Login::Purpose::FirstLogin);
        // The books open are those of the session again, not the set last picked in the list.
        QCOMPARE(books.dm().accountDbName(), QStringLiteral("cwgl.mdb"));
        // Unlike the first login, a cancelled change leaves the main window open and the program running.
        QVERIFY(form.isVisible());
        QCOMPARE(ended.size(), 0);
    }

    void changeOfOperatorToAnotherSet()
    {
        TestBooks books;
        addAccountSet(books, QStringLiteral("100001"), QStringLiteral("机关工会"), QStringLiteral("机关"),
                      QStringLiteral("李四"), QStringLiteral("pw"));
        TF_MainForm form(books.ctx(), false);
        form.activate();
        whenModal([&] {
            TF_Login *login = form.loginWindow();
            child<QComboBox>(login, "comZt")->setCurrentIndex(1);
            child<QComboBox>(login, "comAdmin2")->setCurrentText(QStringLiteral("李四"));
            child<QDateEdit>(login, "tdate1")->setDate(QDate(2014, 5, 6));
            child<QLineEdit>(login, "tpwd2")->setText(QStringLiteral("pw"));
            child<QPushButton>(login, "btnOK")->click();
            if (login->isVisible())
                login->reject();
        });
        child<QToolButton>(&form, "btn_Hbgl")->click();
        QCOMPARE(child<QLabel>(&form, "RzStatusPane_Admin")->text(), QStringLiteral("操作员：李四"));
        QCOMPARE(child<QLabel>(&form, "RzStatusPane_Rj")->text(), QStringLiteral("当前帐套：机关工会（本机文件）"));
        QCOMPARE(child<QLabel>(&form, "RzStatusPane_Gzrq")->text(), QStringLiteral("工作日期：2014-05-06"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane财务管理系统 [机关] 2014V1"));
        QCOMPARE(form.loginWindow()->purpose(), TF_Login::Purpose::FirstLogin);
    }

    void rightsRefusal_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("voucher entry allowed") << "btn_Menu1_Btn1" << "TF_Pzlr" << "";
        QTest::newRow("review") << "btn_Menu1_Btn3" << "" << "您没有权限进行凭证审核！";
        QTest::newRow("voucher query, top strip") << "btn_Djcx" << "" << "您没有权限进行凭证查询！";
        QTest::newRow("general ledger") << "btn_Menu1_Btn8" << "" << "您没有权限进行查询总帐！";
        QTest::newRow("budget statement") << "btn_Menu4_Btn6" << "" << "您没有权限进行经费收支预算表！";
        QTest::newRow("backup, 5th of its group") << "btn_Menu5_Btn6" << "" << "您没有权限进行数据备份！";
        QTest::newRow("cleanup, 9th of its group") << "btn_Menu6_Btn9" << "" << "您没有权限进行数据清理！";
        QTest::newRow("chart picture") << "img_Menu1_Cangku" << "" << "您没有权限进行科目帐户！";
        QTest::newRow("change log, administrator only") << "btn_Menu6_Btn10" << "" << "只有系统管理员才能查看操作日志！";
    }

    void rightsRefusal()
    {
        QFETCH(QString, button);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        TestBooks books;
        books.makeOperator(QStringLiteral("zhang"), QString(), QStringLiteral("10000000"));
        QVERIFY(logon::login(books.dm(), books.session(), QStringLiteral("cwgl.mdb"), QStringLiteral("系统默认帐套"),
                             QStringLiteral("zhang"), QString(), QStringLiteral("2014-03-15")));
        registerAll();
        TF_MainForm form(books.ctx(), false);
        form.activate();
        auto *b = form.findChild<QToolButton *>(button);
        QVERIFY(b);
        QVERIFY(b->isEnabled());
        b->click();
        QCOMPARE(m_opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(m_shown.isEmpty() ? QString() : m_shown.first().title, message.isEmpty() ? QString() : "系统提示");
    }

    void buttonsFollowRegistry()
    {
        TestBooks books;
        TF_MainForm form(books.ctx(), false);
        form.activate();
        auto *entry = child<QToolButton>(&form, "btn_Menu1_Btn1");
        QVERIFY(entry->isVisibleTo(form.findChild<QWidget *>(QStringLiteral("RzPanel_Menu1"))));
        QVERIFY(!entry->isEnabled());
        QVERIFY(!child<QToolButton>(&form, "btn_Djcx")->isEnabled());
        QVERIFY(child<QToolButton>(&form, "btn_Menu5_Btn5")->isEnabled()); // the skin chooser is built in
        entry->click();
        QVERIFY(m_opened.isEmpty());

        functions::registerFunction(QStringLiteral("TF_Pzlr"), [this](const AppContext &, QWidget *) {
            m_opened << "TF_Pzlr";
            return functions::FunctionResult();
        });
        form.activate();
        QVERIFY(entry->isEnabled());
        entry->click();
        QCOMPARE(m_opened, QStringList{QStringLiteral("TF_Pzlr")});
    }

    void voucherQueryHandsOverToSinglePage()
    {
        TestBooks books;
        functions::registerFunction(QStringLiteral("TF_Pzcx"), [this](const AppContext &, QWidget *) {
            m_opened << "TF_Pzcx";
            functions::FunctionResult answer;
            answer.openVoucherPage = true; // the old returnFlag "one"
            return answer;
        });
        functions::registerFunction(QStringLiteral("TF_Pzcx_One"), [this](const AppContext &, QWidget *) {
            m_opened << "TF_Pzcx_One";
            return functions::FunctionResult();
        });
        TF_MainForm form(books.ctx(), false);
        form.activate();
        child<QToolButton>(&form, "btn_Menu1_Btn2")->click();
        QCOMPARE(m_opened, (QStringList{"TF_Pzcx", "TF_Pzcx_One"}));
        m_opened.clear();
        child<QToolButton>(&form, "btn_Menu1_Btn3")->click(); // 单页查看 from the review opens the page too
        QCOMPARE(m_opened, (QStringList{"TF_Pzcx", "TF_Pzcx_One"}));
    }

    void activationAfterWorkWindowReloadsAccountSet()
    {
        TestBooks books;
        functions::registerFunction(QStringLiteral("TF_Ztgl"), [](const AppContext &ctx, QWidget *) {
            CatalogScope scope(ctx.dm());
            ctx.dm().catalog().execSql(QStringLiteral("update zw_ztxx set dw_jc='新简称' where zt_dbname=?"),
                                       {QStringLiteral("cwgl.mdb")});
            return functions::FunctionResult();
        });
        functions::registerFunction(QStringLiteral("TF_Zpdj"),
                                    [](const AppContext &, QWidget *) -> functions::FunctionResult {
                                        throw DbError(QStringLiteral("no such table: zw_zpdj"));
                                    });
        TF_MainForm form(books.ctx(), false);
        form.activate();
        QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane财务管理系统 [Quorvane科技] 2014V1"));
        child<QToolButton>(&form, "btn_Menu6_Btn1")->click();
        QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane财务管理系统 [新简称] 2014V1"));
        QCOMPARE(books.session().unitShortName, QStringLiteral("新简称"));
        // An engine error inside a work window is shown, and the program goes on.
        child<QToolButton>(&form, "btn_Menu5_Btn1")->click();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("no such table: zw_zpdj")});
        QCOMPARE(m_shown.first().title, QStringLiteral("系统提示"));
        // Switching panels leaves the logon alone.
        form.showPanel(6);
        QCOMPARE(child<QStackedWidget>(&form, "panels")->currentWidget()->objectName(),
                 QStringLiteral("RzPanel_Menu6"));
        child<QToolButton>(&form, "menu4_btn")->click();
        QCOMPARE(form.currentPanel(), 4);
        QCOMPARE(books.session().operatorName, QStringLiteral("admin"));
    }

    void exitQuestion()
    {
        TestBooks books;
        TF_MainForm form(books.ctx(), false);
        form.activate();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSignalSpy ended(&form, &TF_MainForm::endRequested);
        const QString title = form.windowTitle();

        m_answer = false;
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("是否要退出系统？")});
        QCOMPARE(m_shown.first().title, QStringLiteral("信息提醒"));
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(books.session().operatorName, QStringLiteral("admin"));
        QCOMPARE(ended.size(), 0);

        m_answer = true;
        child<QToolButton>(&form, "btn_Tcxt")->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(ended.size(), 1);
    }

    void f1OpensTheGuide_data()
    {
        QTest::addColumn<bool>("browser");
        QTest::newRow("in the desktop's browser") << true;
        QTest::newRow("without a browser, in the help window") << false;
    }
    void f1OpensTheGuide()
    {
        QFETCH(bool, browser);
        TestBooks books;
        TF_MainForm form(books.ctx(), false);
        form.activate();
        QList<QUrl> asked;
        setBrowserOpener([&](const QUrl &url) {
            asked << url;
            return browser;
        });
        QString shownGuide;
        QString modal;
        whenModal([&] {
            QWidget *w = QApplication::activeModalWidget();
            modal = w ? w->objectName() : QString();
            if (auto *help = qobject_cast<TF_Rjbz *>(w)) {
                shownGuide = child<QTextBrowser>(help, "Web1")->toPlainText();
                help->reject();
            }
        });
        QTest::keyClick(&form, Qt::Key_F1);
        setBrowserOpener(nullptr);
        QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(readmePath())});
        if (browser) {
            QTest::qWait(10); // the check finds no window open
            QCOMPARE(modal, QString());
            return;
        }
        QCOMPARE(modal, QStringLiteral("TF_Rjbz"));
        QVERIFY2(shownGuide.contains(QStringLiteral("使用说明")), qPrintable(shownGuide.left(200)));
    }

    void aboutShowsTheRelease()
    {
        TestBooks books;
        TF_About about(books.ctx());
        about.show();
        const QString release = qEnvironmentVariable("QV_EXPECTED_VERSION");
        QVERIFY(!release.isEmpty());
        QCOMPARE(child<QLabel>(&about, "lblVersion")->text(), QStringLiteral("版本 ") + release);
        QVERIFY(child<QLabel>(&about, "lblUrl")->text().contains(QStringLiteral("https://quorvane.example.org/help")));
    }

    void lockNeedsThePassword()
    {
        TestBooks books;
        books.makeOperator(QStringLiteral("zhang"), QStringLiteral("pw"), QStringLiteral("11111111"));
        books.session().operatorName = QStringLiteral("zhang");
        TF_Xtsd lock(books.ctx());
        lock.show();
        QCOMPARE(QApplication::activeModalWidget(), &lock);
        QCOMPARE(child<QLabel>(&lock, "lAdmin")->text(), QStringLiteral("zhang"));
        auto *pwd = child<QLineEdit>(&lock, "tpwd");
        for (const QString &wrong : {QString(), QStringLiteral("PW"), QStringLiteral("pw2")}) {
            pwd->setText(wrong);
            QTest::keyClick(pwd, Qt::Key_F5);
            QVERIFY(lock.isVisible());
            QVERIFY(pwd->text().isEmpty());
        }
        QCOMPARE(shownTexts(), QStringList(3, QStringLiteral("用户密码错误，请重新输入！")));
        QTest::keyClick(pwd, Qt::Key_Escape);
        lock.close();
        QVERIFY(lock.isVisible());
        pwd->setText(QStringLiteral("pw"));
        child<QPushButton>(&lock, "btnOK")->click();
        QVERIFY(!lock.isVisible());
    }

    void skinStoredOnlyOnConfirm()
    {
        TestBooks books;
        TF_MainForm form(books.ctx(), false);
        form.activate();
        QCOMPARE(skins::applied(), QStringLiteral("iMaginary"));
        TF_Skin *chooser = form.skinWindow();
        whenModal([&] {
            child<QComboBox>(chooser, "comSkin")->setCurrentText(QStringLiteral("Pumpkin"));
            QCOMPARE(skins::applied(), QStringLiteral("Pumpkin")); // preview
            chooser->reject();
        });
        child<QToolButton>(&form, "btn_Menu5_Btn5")->click();
        QCOMPARE(preferences::skinName(books.db()), QStringLiteral("iMaginary"));
        QCOMPARE(skins::applied(), QStringLiteral("iMaginary")); // back to the stored look

        whenModal([&] {
            QCOMPARE(child<QComboBox>(chooser, "comSkin")->currentText(), QStringLiteral("iMaginary"));
            child<QComboBox>(chooser, "comSkin")->setCurrentText(QStringLiteral("Office2007Green"));
            child<QPushButton>(chooser, "btnOK")->click();
            if (chooser->isVisible())
                chooser->reject();
        });
        child<QToolButton>(&form, "btn_Menu5_Btn5")->click();
        QCOMPARE(preferences::skinName(books.db()), QStringLiteral("Office2007Green"));
        QCOMPARE(skins::applied(), QStringLiteral("Office2007Green"));
    }

    void everySkinIsDistinctAndReadable()
    {
        QCOMPARE(skins::names().size(), 29);
        QSet<QString> looks;
        for (const QString &name : skins::names()) {
            skins::Skin skin;
            QVERIFY2(skins::load(name, skin), qPrintable(name));
            const QPalette &p = skin.palette;
            looks.insert(p.color(QPalette::Window).name() + p.color(QPalette::Highlight).name() +
                         p.color(QPalette::Base).name());
            const struct {
                QPalette::ColorRole fg, bg;
            } pairs[] = {{QPalette::WindowText, QPalette::Window},
                         {QPalette::Text, QPalette::Base},
                         {QPalette::ButtonText, QPalette::Button},
                         {QPalette::HighlightedText, QPalette::Highlight}};
            for (const auto &pair : pairs)
                QVERIFY2(contrast(p.color(pair.fg), p.color(pair.bg)) >= 4.5,
                         qPrintable(name + QStringLiteral(" role %1").arg(int(pair.fg))));
        }
        QCOMPARE(looks.size(), 29);
        skins::Skin none;
        QVERIFY(!skins::load(QStringLiteral("../readme"), none));
    }

    void notesSurviveReopening()
    {
        TestBooks books;
        {
            TF_Bqjl notes(books.home());
            notes.show();
            auto *edit = child<QTextEdit>(&notes, "bqNote");
            edit->insertPlainText(QStringLiteral("budget meeting budget 会议纪要"));
            edit->selectAll();
            child<QToolButton>(&notes, "btnJc")->click();
            child<QLineEdit>(&notes, "tword")->setText(QStringLiteral("budget"));
            QTest::keyClick(child<QLineEdit>(&notes, "tword"), Qt::Key_F5);
            // The search starts at the second character, so the first word is passed over.
            QCOMPARE(edit->textCursor().position(), 15);
            child<QToolButton>(&notes, "btnClock")->click();
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\dbudget"))
                        .match(edit->toPlainText())
                        .hasMatch());
            notes.reject();
        }
        QVERIFY(QFile::exists(TF_Bqjl::notePath(books.home())));
        TF_Bqjl again(books.home());
        again.show();
        auto *edit = child<QTextEdit>(&again, "bqNote");
        QVERIFY(edit->toPlainText().endsWith(QStringLiteral("budget meeting budget 会议纪要")));
        QTextCursor c(edit->document());
        c.setPosition(20);
        QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
    }

    void passwordChange()
    {
        TestBooks books;
        TF_PwdModi window(books.ctx());
        window.show();
        QCOMPARE(child<QLabel>(&window, "aname")->text(), QStringLiteral("admin"));
        auto *next = child<QLineEdit>(&window, "tnewpwd");
        auto *again = child<QLineEdit>(&window, "tnewpwd2");
        QTest::keyClicks(next, QStringLiteral("a@b#c?d~"));
        QCOMPARE(next->text(), QStringLiteral("abcd~"));
        again->setText(QStringLiteral("abcd"));
        QTest::keyClick(again, Qt::Key_F5);
        again->setText(QStringLiteral("abcd~"));
        child<QLineEdit>(&window, "tOldPwd")->setText(QStringLiteral("wrong"));
        child<QPushButton>(&window, "btnOK")->click();
        child<QLineEdit>(&window, "tOldPwd")->clear();
        child<QPushButton>(&window, "btnOK")->click();
        QCOMPARE(shownTexts(), (QStringList{"新密码和验证密码不一致，不能修改密码！", "当前密码错误，不能修改密码！",
                                            "密码修改成功！"}));
        QVERIFY(!window.isVisible());
        // The login sanitises what is typed the same way, so the same text logs in.
        QVERIFY(logon::checkPassword(books.db(), QStringLiteral("admin"), QStringLiteral("abcd~")));
        QVERIFY(!logon::checkPassword(books.db(), QStringLiteral("admin"), QString()));
    }

    void secondInstanceExitsAndStaleLockIsTakenOver()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane");
        if (!QFile::exists(program))
            QSKIP("the desktop program is not built");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVANE_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVANE_SPLASH_STEP_MS"), QStringLiteral("0"));
        const QString lockPath = QDir(home.path()).filePath(QStringLiteral("qvcwgl.lock"));

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockPath), 10000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().isEmpty());
        QCOMPARE(first.state(), QProcess::Running);

        // A copy that crashed leaves its lock behind; the next start is not blocked by it.
        first.kill();
        QVERIFY(first.waitForFinished(5000));
        QVERIFY(QFile::exists(lockPath));
        QProcess third;
        env.insert(QStringLiteral("QUORVANE_EXIT_AT_LOGIN"), QStringLiteral("1"));
        third.setProcessEnvironment(env);
        third.start(program, {});
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(third.readAllStandardOutput().contains("login-ready"));
    }
    // Pictures of the windows for a person to look at: QV_SHOT_DIR=folder tst_shell screenshots
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set QV_SHOT_DIR to write screenshots");
        QDir().mkpath(dir);
        TestBooks books;
        registerAll();
        auto save = [&dir](QWidget *w, const QString &name) { QVERIFY(w->grab().save(dir + "/" + name + ".png")); };
        TF_MainForm form(books.ctx(), false);
        form.resize(1600, 960);
        form.show();
        form.activate();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (int panel : {1, 4, 5, 6}) {
            form.showPanel(panel);
            QTest::qWait(50);
            save(&form, QStringLiteral("main_panel%1").arg(panel));
        }
        form.showPanel(1);
        for (const QString &skin : {QStringLiteral("Black"), QStringLiteral("Office2007Blue"),
                                    QStringLiteral("Pumpkin"), QStringLiteral("SpringTime")}) {
            QVERIFY(skins::apply(skin));
            QTest::qWait(50);
            save(&form, QStringLiteral("main_skin_") + skin);
        }
        skins::apply(QStringLiteral("iMaginary"));
        TF_Login login(books.ctx());
        login.show();
        QTest::qWait(50);
        save(&login, QStringLiteral("login"));
        login.hide();
        TF_Xtsd lock(books.ctx());
        lock.show();
        save(&lock, QStringLiteral("lock"));
        lock.btnOKClick();
        TF_Bqjl notes(books.home());
        notes.show();
        save(&notes, QStringLiteral("notes"));
        notes.reject();
        TF_PwdModi pwd(books.ctx());
        pwd.show();
        save(&pwd, QStringLiteral("password"));
        pwd.hide();
        TF_Skin chooser(books.ctx());
        chooser.show();
        save(&chooser, QStringLiteral("skin"));
        chooser.hide();
    }
};

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
