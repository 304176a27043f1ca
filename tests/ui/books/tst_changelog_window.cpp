// The 操作日志 window: what it adds to the query frame (the operator list, the calendar month
// it opens on) and its opener.

#include "TestBooks.h"
#include "books/TF_Czrz.h"
#include "changelog/ChangeLog.h"
#include "db/SqlConnection.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"

#include <QComboBox>
#include <QDate>
#include <QTest>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

class TstChangeLogWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsThisMonthByOperator()
    {
        QVERIFY(functions::isRegistered("TF_Czrz"));
        TestBooks books("2014-03-15");
        SqlConnection &db = books.db();
        changelog::record(db, "admin", changelog::Kind::VoucherSaved, "2014-03-05 第1号", "收-1，1行，金额 10.00");
        changelog::record(db, "gone", changelog::Kind::VoucherDeleted, "2014-03-05 第1号"); // no longer an operator
        const QString lastMonth = QDate::currentDate().addMonths(-1).toString("yyyy-MM-dd 08:00:00");
        db.execSql("insert into zw_czrz (rz_sj,rz_czy,rz_lx,rz_dx,rz_nr) values (?,'admin','month.close','x','')",
                   {lastMonth});

        TF_Czrz w(books.ctx());
        w.show();
        // The log's stamps are real time: the window opens on this calendar month, not the
        // books' working month of 2014.
        QCOMPARE(w.grid()->rowCount(), 2);
        auto *who = w.findChild<QComboBox *>("comCzy");
        QStringList names;
        for (int i = 0; i < who->count(); ++i)
            names << who->itemText(i);
        QCOMPARE(names, (QStringList{"全部", "admin", "gone"}));
        who->setCurrentIndex(2);
        w.runQuery();
        QCOMPARE(w.grid()->rowCount(), 1);
        QCOMPARE(w.rows().value(0, "rz_lx").toString(), QStringLiteral("删除凭证"));
    }
};

QTEST_MAIN(TstChangeLogWindow)
#include "tst_changelog_window.moc"
