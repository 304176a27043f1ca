// The common-voucher list and its add and change window, driven as a bookkeeper does.

#include "TestBooks.h"
#include "vouchers/CommonVoucherForm.h"
#include "vouchers/TF_Cypz.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

namespace {

QString workDate()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 15).toString(QStringLiteral("yyyy-MM-dd"));
}

template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Runs `action` once the modal window named `name` is up; closes it if it stays open.
void whenModal(const QString &name, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, name, action = std::move(action)] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name)
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->item(row, column)->setText(text);
}

} // namespace

class TstCypz : public QObject {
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
    void cleanup() { messages::clearAnswerer(); }

    void addChangeAndDelete()
    {
        TestBooks books(workDate(), true);
        TF_Cypz w(books.ctx());
        w.show();
        QCOMPARE(w.list()->rowCount(), 0);

        // Adding: refused while the name is missing, then saved with the typed lines; the
        // grid always keeps one line without an account at its end.
        whenModal("TF_Cypz_Add", [this](QWidget *form) {
            auto *lines = child<QTableWidget>(form, "cxGrid1View");
            QCOMPARE(child<QLineEdit>(form, "tdh")->text(), QString("1001"));
            QCOMPARE(lines->rowCount(), 1);
            setCell(lines, 0, 0, "501");
            QCOMPARE(lines->item(0, 1)->text(), QString("职工活动支出"));
            QCOMPARE(lines->rowCount(), 2);
            setCell(lines, 0, 2, "慰问品");
            setCell(lines, 1, 0, "504");
            QCOMPARE(lines->rowCount(), 3);
            // The picker refuses an account another line holds; a line may take its own again.
            auto *form_ = static_cast<CommonVoucherForm *>(form);
            form_->setLineAccount(2, "501");
            QCOMPARE(m_shown.takeLast(), QString("该科目已经存在！"));
            QCOMPARE(lines->item(2, 0)->text(), QString());
            form_->setLineAccount(1, "504");
            QVERIFY(m_shown.isEmpty());
            child<QComboBox>(form, "comPzzl")->setCurrentIndex(2);
            child<QLineEdit>(form, "tdfkm")->setText("501");
            QVERIFY(!static_cast<CommonVoucherForm *>(form)->btnOkClick());
            QCOMPARE(m_shown.takeLast(), QString("常用凭证名称必须填写！"));
            child<QLineEdit>(form, "tmc")->setText("月末结转");
            const QString picture = qEnvironmentVariable("QV_SHOT_DIR");
            if (!picture.isEmpty())
                QVERIFY(form->grab().save(picture + "/cypz_add.png"));
            QVERIFY(static_cast<CommonVoucherForm *>(form)->btnOkClick());
        });
        w.btnAddClick();
        QCOMPARE(w.list()->rowCount(), 1);
        QCOMPARE(w.list()->currentValue("pzzl").toString(), QString("转帐凭证"));
        QCOMPARE(w.lines()->rowCount(), 2);
        QCOMPARE(child<QLabel>(&w, "lblMx")->text(), QString("常用凭证明细信息：1001 月末结转"));

        // Changing: the lines come back; leaving with Esc asks to save, and No keeps the old.
        whenModal("TF_Cypz_Modi", [this](QWidget *form) {
            auto *lines = child<QTableWidget>(form, "cxGrid1View");
            QCOMPARE(lines->rowCount(), 3);
            QCOMPARE(lines->item(1, 0)->text(), QString("504"));
            setCell(lines, 1, 0, "");
            m_answer = false;
            static_cast<QDialog *>(form)->reject();
            QCOMPARE(m_shown.takeLast(), QString("当前数据还未保存，是否保存？"));
        });
        w.btnModiClick();
        QCOMPARE(w.lines()->rowCount(), 2);
        whenModal("TF_Cypz_Modi", [](QWidget *form) {
            setCell(child<QTableWidget>(form, "cxGrid1View"), 1, 0, "");
            QVERIFY(static_cast<CommonVoucherForm *>(form)->btnOkClick());
        });
        w.btnModiClick();
        QCOMPARE(w.lines()->rowCount(), 1);

        const QString picture = qEnvironmentVariable("QV_SHOT_DIR");
        if (!picture.isEmpty())
            QVERIFY(w.grab().save(picture + "/cypz.png"));

        // Deleting asks first; No keeps it.
        m_answer = false;
        w.btnDeleClick();
        QCOMPARE(m_shown.takeLast(), QString("您确定要删除该常用凭证吗？"));
        QCOMPARE(w.list()->rowCount(), 1);
        m_answer = true;
        w.btnDeleClick();
        QCOMPARE(w.list()->rowCount(), 0);
        QCOMPARE(w.lines()->rowCount(), 0);
    }

    // Leaving a common voucher with typed lines: 取消 goes back to the lines, 是 whose save is
    // refused stays with them too, 否 leaves without saving.
    void leavingWithTypedLinesAsksWithCancel()
    {
        TestBooks books(workDate(), true);
        CommonVoucherForm form(books.ctx());
        QList<messages::Answer> answers = {messages::Answer::Cancel, messages::Answer::Yes, messages::Answer::No};
        messages::setChoiceAnswerer([&](const messages::Shown &s) {
            m_shown << s.text;
            return answers.takeFirst();
        });
        whenModal("TF_Cypz_Add", [&](QWidget *w) {
            auto *lines = child<QTableWidget>(w, "cxGrid1View");
            setCell(lines, 0, 0, "501");
            setCell(lines, 0, 2, "慰问品");
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());
            QCOMPARE(m_shown, QStringList{"当前数据还未保存，是否保存？"});
            QTest::keyClick(w, Qt::Key_Escape); // 是, but the name is missing
            QVERIFY(w->isVisible());
            QCOMPARE(m_shown.last(), QString("常用凭证名称必须填写！"));
            QCOMPARE(lines->item(0, 0)->text(), QString("501"));
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(form.runAdd(), QString());
        QVERIFY(answers.isEmpty());
        QCOMPARE(books.db().lookupValue("select count(*) from zw_cypz"), QString("0"));
    }
};

QTEST_MAIN(TstCypz)
#include "tst_cypz.moc"
