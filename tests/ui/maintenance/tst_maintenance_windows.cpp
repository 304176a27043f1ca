// The backup, restore and data cleanup windows: the messages they show only on success, the
// progress bar, the linked entries of the account-set list, and the change of operator after
// a cleanup removed the logged-in operator.

#include "TestBooks.h"
#include "maintenance/SetCopyWindow.h"
#include "maintenance/TF_Sjql.h"
#include "shell/FunctionRegistry.h"
#include "shell/LinkedWindows.h"
#include "shell/TF_Login.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

class TstMaintenanceWindows : public QObject {
    Q_OBJECT

    QStringList m_shown;
    QList<bool> m_answers; // answers to the questions, in order (Yes when none is left)

private Q_SLOTS:
    void init()
    {
        m_shown.clear();
        m_answers.clear();
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            if (s.kind != messages::Kind::Question || m_answers.isEmpty())
                return true;
            return m_answers.takeFirst();
        });
    }
    void cleanup() { messages::clearAnswerer(); }

    void backupAndRestoreWindows();
    void entriesAreRegistered();
    void cleanupEverythingLeadsToChangeOfOperator();
    void cleanupAnsweredNoDeletesNothing();
};

// Each stage clears m_shown first, so every comparison sees only the messages of one click. The
// backup goes through three paths: an empty box, a directory that does not exist, and the
// temporary directory. The restore then reads back the one file that backup wrote.
void TstMaintenanceWindows::backupAndRestoreWindows()
{
    TestBooks books;
    QTemporaryDir target;
    SetCopyWindow backupWindow(books.ctx(), SetCopyWindow::Kind::Backup, QString());
    backupWindow.show();
    QCOMPARE(backupWindow.objectName(), QStringLiteral("TF_Backup"));
    auto *path = backupWindow.findChild<QLineEdit *>("tPath");
    auto *bar = backupWindow.findChild<QProgressBar *>("progressBar");
    // The box is read-only to the user, so the test fills it with setText instead of typing.
    QVERIFY(path->isReadOnly());

    // With the box still empty, the click shows this single message and does nothing more.
    backupWindow.btnOKClick();
    QCOMPARE(m_shown, QStringList{QStringLiteral("备份路径必须填写！")});

    m_shown.clear();
    // A directory that does not exist yields one message that is not the success text. The bar
    // stays at 0 and the window stays open, so success is reported only after a completed copy.
    path->setText(target.path() + "/missing");
    backupWindow.btnOKClick();
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(!m_shown.first().contains(QStringLiteral("备份完成")));
    QCOMPARE(bar->value(), 0);
    QVERIFY(backupWindow.isVisible());

    m_shown.clear();
    // The temporary directory exists, so this backup completes: the bar reaches 100 and exactly
    // one file is written there.
    path->setText(target.path());
    backupWindow.btnOKClick();
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_shown.first().startsWith(QStringLiteral("备份完成！")));
    QCOMPARE(bar->value(), 100);
    // files.first() is the backup file that the restore below reads back.
    const QStringList files = QDir(target.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);

    // The restore window brings the backup back over the open books.
    books.db().execSql("insert into zw_pz (k_rq,k_lsh,k_kmdh) values ('2014-03-15',1,'101')");
    // The voucher line was inserted after the backup, so the backup file does not hold it. A count
    // of 0 after the restore shows that the file replaced the open books.
    SetCopyWindow restoreWindow(books.ctx(), SetCopyWindow::Kind::Restore, QString());
    restoreWindow.show();
    m_shown.clear();
    restoreWindow.findChild<QLineEdit *>("tPath")->setText(QDir(target.path()).filePath(files.first()));
    // F5 starts the restore from the keyboard, while the backup was started by calling btnOKClick
    // directly.
    QTest::keyClick(&restoreWindow, Qt::Key_F5);
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_shown.first().startsWith(QStringLiteral("恢复完成！")));
    QVERIFY(restoreWindow.restored());
    QCOMPARE(books.db().lookupValue("select count(*) from zw_pz"), QStringLiteral("0"));
}

void TstMaintenanceWindows::entriesAreRegistered()
{
    // The id is passed as the failure text, so a failure names the function that is not
    // registered.
    for (const char *id : {"TF_Backup", "TF_Restore", "TF_Sjql"})
        QVERIFY2(functions::isRegistered(QString::fromLatin1(id)), id);
    // The backupSet and restoreSet entries are callables; bool() checks that they have been set.
    QVERIFY(bool(linked::entries().backupSet));
    QVERIFY(bool(linked::entries().restoreSet));

    // The list's backup window shows the chosen set's catalog names.
    TestBooks books;
    // SetBackup with a set's file name builds the list's variant, which takes a different object
    // name from the plain backup window.
    SetCopyWindow w(books.ctx(), SetCopyWindow::Kind::SetBackup, "cwgl.mdb");
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("TF_Ztgl_BackUp"));
    QCOMPARE(w.findChild<QLabel *>("ztname")->text(), QStringLiteral("系统默认帐套"));
}

void TstMaintenanceWindows::cleanupEverythingLeadsToChangeOfOperator()
{
    TestBooks books;
    books.makeOperator(QStringLiteral("张会计"), QStringLiteral("1"), QStringLiteral("1111"));
    books.db().execSql(QStringLiteral("update zw_user set u_xtsz='000000001' where u_name='张会计'")); // 数据清理
    // The session runs as the new operator, so a cleanup that leaves only admin removes the
    // logged-in operator.
    books.session().operatorName = QStringLiteral("张会计");
    TF_Sjql window(books.ctx());
    window.show();
    // rSele21 is the default choice; rSele23 selects the option under test.
    QVERIFY(window.findChild<QRadioButton *>("rSele21")->isChecked());
    window.findChild<QRadioButton *>("rSele23")->setChecked(true);

    // btnOK2Click does not return while the login dialog is open. The check therefore runs from a
    // zero-delay timer that fires inside that dialog's event loop, and loginShown is read only
    // after the call returns.
    bool loginShown = false;
    QTimer::singleShot(0, this, [&] {
        // The change of operator opens over the window; leave it without logging in.
        QTRY_VERIFY(qobject_cast<TF_Login *>(QApplication::activeModalWidget()));
        auto *login = qobject_cast<TF_Login *>(QApplication::activeModalWidget());
        loginShown = login->purpose() == TF_Login::Purpose::ChangeOperator;
        // Rejecting leaves the login without a new operator, which lets btnOK2Click return.
        login->reject();
    });
    m_answers = {false, true}; // no backup first; yes, delete
    window.btnOK2Click();

    QVERIFY(loginShown);
    // QStringList::value returns an empty string for an index that is not there, so a message list
    // that is too short fails the comparison instead of crashing. The fourth message names the
    // operator who was removed.
    QCOMPARE(m_shown.value(0), QStringLiteral("系统初始化之前建议先备份数据库，现在是否备份数据库？"));
    QCOMPARE(m_shown.value(1), QStringLiteral("是否要删除所有营业数据？"));
    QCOMPARE(m_shown.value(2), QStringLiteral("删除完成！"));
    QVERIFY(m_shown.value(3).contains(QStringLiteral("张会计")));
    // Only admin is left in zw_user after the deletion.
    QCOMPARE(books.db().lookupValue("select group_concat(u_name) from zw_user"), QStringLiteral("admin"));
}

// Yes to the backup offer puts the backup's success text between the two questions, so the delete
// question moves to index 2. No to it ends the run with exactly three messages and the voucher
// line kept.
void TstMaintenanceWindows::cleanupAnsweredNoDeletesNothing()
{
    TestBooks books;
    books.db().execSql("insert into zw_pz (k_rq,k_lsh,k_kmdh) values ('2014-03-15',1,'101')");
    TF_Sjql window(books.ctx());
    window.show();
    m_answers = {true, false}; // backup first; then no
    window.btnOK2Click();
    QVERIFY(m_shown.value(1).startsWith(QStringLiteral("备份完成！")));
    QCOMPARE(m_shown.value(2), QStringLiteral("是否要删除所有营业数据？"));
    QCOMPARE(m_shown.size(), 3);
    QCOMPARE(books.db().lookupValue("select count(*) from zw_pz"), QStringLiteral("1"));
    // The backup that the cleanup offers is written as one file under the books' backup folder.
    QCOMPARE(QDir(books.home() + "/backup").entryList(QDir::Files).size(), 1);
}

QTEST_MAIN(TstMaintenanceWindows)
#include "tst_maintenance_windows.moc"
