// The statement windows over small books: a month generated through the window after its
// question and shown with blank zeros, the printed form's title, and the template window with
// its import, where a refused workbook keeps the old template.

#include "TestBooks.h"
#include "db/SqlConnection.h"
#include "shell/FunctionRegistry.h"
#include "statements/StatementEngine.h"
#include "statements/StatementTemplateImport.h"
#include "statements/StatementTemplateWindow.h"
#include "statements/Budgets.h"
#include "statements/StatementWindow.h"
#include "statements/TF_Hzbb.h"
#include "statements/TF_Yjsb_Ys.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "Report.h"
#include "SheetWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::ui;
using qv::test::money;

namespace {

// The confirmation shown before a month is generated; the answerer installed in init() records it
// and returns m_answer, so a test can decline generation by setting m_answer to false.
const QString kQuestion = QStringLiteral("重新生成报表将删除当前报表的数据，继续吗？");
// The message shown once generation has finished; a successful generation records kQuestion and
// then this, in that order.
const QString kGenerated = QStringLiteral("报表生成结束！");

// Test books dated 2014-03-15, so the statement windows default to year 2014 and month 03, with
// helpers that seed accounts and March balances straight into the tables.
class Books : public test::TestBooks {
public:
    Books() : TestBooks(QStringLiteral("2014-03-15")) {}

    // Creates the account with the name 科目 plus its code, then stores the opening amount in units
    // as its 2014 k_ye in zw_kmzh.
    void account(const QString &code, const char *opening)
    {
        makeAccount(code, QStringLiteral("科目") + code);
        db().execSql(QStringLiteral("update zw_kmzh set k_ye=? where k_kmdh=? and k_nian='2014'"),
                     {money(opening).units(), code});
    }
    // March closed: the year-to-date balance of a level-1 account, written directly.
    void closedMarch(const QString &code, const char *balance)
    {
        // Writes one zw_zz row dated 2014-03-31 with zero debit and credit, so the given amount
        // reaches the statements only as the row's k_ye balance.
        db().execSql(QStringLiteral("insert into zw_zz (k_nian,k_rq,k_kmdh,k_zy,k_jf,k_df,k_ye,k_jdfx,k_flag) "
                                    "values ('2014','2014-03-31',?,'',0,0,?,'1','4')"),
                     {code, money(balance).units()});
    }
    // A fresh engine over the books' database reads the stored template of a kind; the tests
    // compare grid row counts against its size.
    QList<StatementRow> templateRows(StatementKind kind) { return StatementEngine(db()).templateRows(kind); }
};

// A one-sheet workbook with the given width and rows.
QString workbook(const QString &path, int columns, const QList<QVariantList> &rows)
{
    // The sheet is named 模板 and its header cells run 列1 to 列N. A failed write stops the whole run,
    // so no test goes on with a missing file.
    sheet::WriteTable t;
    t.sheetName = QStringLiteral("模板");
    for (int i = 0; i < columns; ++i)
        t.columns << sheet::WriteColumn{QStringLiteral("列%1").arg(i + 1)};
    t.rows = rows;
    const Outcome written = sheet::writeXlsx(path, t);
    if (!written)
        qFatal("%s", qPrintable(written.message));
    return path;
}

// Finds a push button by object name and clicks it. A missing button records a failure that
// carries the button's name.
void click(QWidget *window, const char *button)
{
    auto *b = window->findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    b->click();
}

} // namespace

// m_shown collects each message text in the order it is shown. m_answer is the reply that every
// question gets.
class TstStatementWindows : public QObject {
    Q_OBJECT

    QStringList m_shown;
    bool m_answer = true;

private Q_SLOTS:
    // Each test starts with an empty message list and with questions answered yes.
    void init()
    {
        m_shown.clear();
        m_answer = true;
        messages::setAnswerer([this](const messages::Shown &s) {
            m_shown << s.text;
            return m_answer;
        });
    }
    // Removes the answerer, the report hook and the template-import file chooser, so stubs from
    // one test do not reach the next.
    void cleanup()
    {
        messages::clearAnswerer();
        clearReportHook();
        StatementTemplateImport::setFileChooser(nullptr);
    }

    // Every statement opens from the main window and, on the shipped templates a new account
    // set starts with, generates its month through its window.
    void everyStatementGeneratesThroughItsWindow_data()
    {
        // kind is the StatementKind as an int. id is both the window's expected object name and
        // the name the function registry must know.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        QTest::newRow("balance") << int(StatementKind::Balance) << "TF_Zcfzb";
        QTest::newRow("income") << int(StatementKind::Income) << "TF_Srzcb";
        QTest::newRow("budget") << int(StatementKind::Budget) << "TF_Yjsb";
        QTest::newRow("receivables") << int(StatementKind::Receivables) << "TF_Wlkxmxb";
        QTest::newRow("funds") << int(StatementKind::Funds) << "TF_Jfsjqkb";
    }
    void everyStatementGeneratesThroughItsWindow()
    {
        QFETCH(int, kind);
        QFETCH(QString, id);
        QVERIFY(functions::isRegistered(id));
        Books books;
        // Account 101 with an opening balance of 1 gives the books some content to generate from.
        books.account("101", "1");
        const auto k = StatementKind(kind);
        // Counted on the shipped templates before the window opens; a kind with no template rows
        // would make the row check meaningless.
        const int templateRows = books.templateRows(k).size();
        QVERIFY(templateRows > 0);
        StatementWindow w(books.ctx(), k);
        QCOMPARE(w.objectName(), id);
        QCOMPARE(w.windowTitle(), statementDescription(k).title);
        w.show();
        // No month has been generated yet, so the grid starts empty.
        QCOMPARE(w.grid()->rowCount(), 0);
        click(&w, "btn_Gen");
        QCOMPARE(m_shown, QStringList({kQuestion, kGenerated}));
        // Generation yields one grid row per template row.
        QCOMPARE(w.grid()->rowCount(), templateRows);
        if (k == StatementKind::Funds) // the unit on every row, counted in the footer
            QCOMPARE(w.grid()->footerText("zc_dw"), QStringLiteral("记录数：%1").arg(templateRows));
    }

    // 预算录入 from the budget statement: amounts keyed in the grid, saved, exported and read
    // back; the statement then shows them beside the final amounts with the completion.
    void budgetsKeyedExportedAndShown()
    {
        Books books;
        books.account("401", "0");
        // The March balance of 150 becomes the final amount zc_jss in the generated budget row.
        books.closedMarch("401", "150");
        StatementWindow statement(books.ctx(), StatementKind::Budget);
        statement.show();
        QTemporaryDir dir;
        const QString sheet = dir.filePath("预算.xlsx");
        // The chooser ignores its arguments and hands back the same path, so export writes the
        // sheet that import later reads.
        TF_Yjsb_Ys::setFileChooser([&](QWidget *, bool) { return sheet; });
        bool checked = false;
        // btn_Ys opens a modal window and blocks. A zero-delay timer runs this lambda once that
        // window's event loop is running, and reject() at the end lets the click return.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TF_Yjsb_Ys *>(QApplication::activeModalWidget());
            QVERIFY(w);
            QTableWidget *grid = w->grid();
            int row401 = -1;
            // The row is found by the account code in column 0; when several rows match, the last
            // one wins.
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0)->text() == "401")
                    row401 = r;
            QVERIFY2(row401 >= 0, "401 is an account of the budget template");
            grid->item(row401, 2)->setText("200");
            // A value with a stray letter makes btnSaveClick return false. The message names both
            // the account and the text as it was typed.
            grid->item(row401, 3)->setText("1,80x");
            QVERIFY(!w->btnSaveClick());
            QCOMPARE(m_shown.takeLast(), QStringLiteral("科目401的预算数“1,80x”不正确！"));
            // A thousands separator and a single decimal are accepted.
            grid->item(row401, 3)->setText("1,800.5");
            QVERIFY(w->btnSaveClick());
            QCOMPARE(m_shown.takeLast(), QStringLiteral("预算已保存！"));
            click(w, "btnExport");
            QVERIFY(QFile::exists(sheet));
            // Clearing the stored budget of 401 means the import must bring back 1,800.5 from the
            // exported sheet.
            QVERIFY(budgets::set(books.db(), "admin", "2014", "401", Money(), Money()).ok);
            click(w, "btnImport");
            QCOMPARE(m_shown.takeLast(), QStringLiteral("预算导入成功，共1条！"));
            // The imported value is shown with a thousands separator and two decimals.
            QCOMPARE(grid->item(row401, 3)->text(), QStringLiteral("1,800.50"));
            const QString picture = qEnvironmentVariable("QV_SHOT_DIR");
            if (!picture.isEmpty())
                QVERIFY(w->grab().save(picture + "/yjsb_ys.png"));
            checked = true;
            w->reject();
        });
        click(&statement, "btn_Ys");
        // A failed check inside the lambda returns only from the lambda, so this flag confirms
        // that it ran to the end.
        QVERIFY(checked);
        m_answer = true;
        click(&statement, "btn_Gen");
        const int row = [&] {
            for (int r = 0; r < statement.grid()->rowCount(); ++r)
                if (statement.grid()->value(r, "zc_bh").toString() == "401")
                    return r;
            return -1;
        }();
        QVERIFY(row >= 0);
        QCOMPARE(statement.grid()->displayText(row, "zc_hdys"), QStringLiteral("200.00"));
        QCOMPARE(statement.grid()->displayText(row, "zc_jss"), QStringLiteral("150.00"));
        // The completion is worked from the two columns above: 150 / 200 × 100 = 75.00.
        QCOMPARE(statement.grid()->displayText(row, "zc_wcys"), QStringLiteral("75.00"));
        QCOMPARE(statement.grid()->displayText(row, "zc_yss"), QStringLiteral("1,800.50"));
        // The budget window's chooser is not reset in cleanup(), so it is cleared here.
        TF_Yjsb_Ys::setFileChooser(nullptr);
    }

    void balanceSheetGeneratedShownAndPrinted()
    {
        Books books;
        books.account("101", "100");
        books.account("102", "200");
        books.account("201", "50");
        books.account("331", "250");
        books.closedMarch("101", "150");
        books.closedMarch("102", "250");
        books.closedMarch("201", "80");
        // With the balance template removed, generation has no template to work from.
        books.db().execSql("delete from zw_zcfzbmodel");

        StatementWindow w(books.ctx(), StatementKind::Balance);
        w.show();
        // The year and the month come from the books' date, 2014-03-15.
        QCOMPARE(w.findChild<QSpinBox *>("tNian")->value(), 2014);
        QCOMPARE(w.findChild<QComboBox *>("comYue")->currentText(), QString("03"));

        // Without a template nothing is asked.
        click(&w, "btn_Gen");
        // Generation stops before the question is asked, so only the missing-template message is
        // recorded.
        QCOMPARE(m_shown, QStringList({"报表模板不存在，请先导入模板！"}));

        // A header row and five template rows. Assets are on the left and liabilities with net
        // assets on the right, and rows 3 and 5 have only a right side.
        const Outcome imported = StatementEngine(books.db()).importTemplate(
            StatementKind::Balance,
            {{"编号", "资产", "年初", "期末", "编号", "负债和净资产", "年初", "期末"},
             {{"K101", "现金", QVariant(), QVariant(), "K201", "应付款"},
              {"K102", "银行存款", QVariant(), QVariant(), "HJ02", "负债合计"},
              {QVariant(), QVariant(), QVariant(), QVariant(), "K331", "结余"},
              {"ZJ01", "资产总计", QVariant(), QVariant(), "HJ03", "净资产合计"},
              {QVariant(), QVariant(), QVariant(), QVariant(), "ZJ02", "负债和净资产总计"}}});
        QVERIFY2(imported.ok, qPrintable(imported.message));

        // Declining the question changes nothing.
        m_shown.clear();
        m_answer = false;
        click(&w, "btn_Gen");
        QCOMPARE(m_shown, QStringList({kQuestion}));
        // When the question is declined, no rows are stored for 2014-03.
        QVERIFY(StatementEngine(books.db()).monthRows(StatementKind::Balance, "2014-03").isEmpty());

        m_shown.clear();
        m_answer = true;
        click(&w, "btn_Gen");
        QCOMPARE(m_shown, QStringList({kQuestion, kGenerated}));
        DataGrid *g = w.grid();
        // One row per template row: five.
        QCOMPARE(g->rowCount(), 5);
        QCOMPARE(g->displayText(0, "zc_bh01"), QString("101"));
        QCOMPARE(g->displayText(0, "zc_qms01"), QString("150.00"));
        // Row 2 has no asset line, and its zero value shows as blank text rather than 0.00.
        QCOMPARE(g->displayText(2, "zc_ncs01"), QString()); // zero shows blank
        // The balancing account takes total assets less liabilities; both sides total 400.
        QCOMPARE(g->displayText(2, "zc_qms02"), QString("320.00"));
        QCOMPARE(g->displayText(3, "zc_qms01"), QString("400.00"));
        QCOMPARE(g->displayText(4, "zc_qms02"), QString("400.00"));

        // Another month is shown only once generated.
        w.findChild<QComboBox *>("comYue")->setCurrentIndex(3);
        // No month other than March has been generated, so the query shows an empty grid.
        click(&w, "btnSearch2");
        QCOMPARE(g->rowCount(), 0);
        w.findChild<QComboBox *>("comYue")->setCurrentIndex(2);
        // F2 queries again with March selected and brings back the five generated rows.
        QTest::keyClick(&w, Qt::Key_F2);
        QCOMPARE(g->rowCount(), 5);

        // The printed form names the unit and the month shown.
        QString title;
        int pages = 0;
        // The hook captures the report's title and page count in place of the print path; the bool
        // argument is ignored.
        setReportHook([&](report::Report &r, bool) {
            title = r.title();
            pages = r.pageCount();
        });
        click(&w, "btn_Prin");
        // The title joins the session's unit name, the year and month shown, and the statement
        // name.
        QCOMPARE(title, books.session().unitName + "2014年03月资产负债表");
        QVERIFY(pages > 0);
    }

    // columns is the width of the workbook and workbook tells whether a real workbook is written.
    // message is the expected start of the single refusal.
    void refusedImportKeepsTheTemplate_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<QString>("message");
        // Plain text saved under an .xlsx name is refused as not being a workbook.
        QTest::newRow("not a workbook") << 0 << false << "您没有安装Excel或导入文件不是Excel，不能进行导入操作！";
        // The income template needs four columns, so a three-column sheet with one row is refused.
        QTest::newRow("too few columns") << 3 << true << "导入文件只有3列，收入支出表模板需要4列，原有模板未改动。";
        // Four columns but no rows below the header: nothing to import.
        QTest::newRow("header only") << 4 << true << "导入文件中没有模板数据，原有模板未改动。";
    }
    void refusedImportKeepsTheTemplate()
    {
        QFETCH(int, columns);
        QFETCH(bool, workbook);
        QFETCH(QString, message);
        Books books;
        const int before = books.templateRows(StatementKind::Income).size();
        QTemporaryDir dir;
        const QString path = dir.filePath("模板.xlsx");
        if (workbook) {
            ::workbook(path, columns, columns < 4 ? QList<QVariantList>{{"K401", "会费收入", 1.0}} : QList<QVariantList>{});
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Comma-separated text, so the file can be opened yet is not a workbook.
            f.write("编号,项目\nK401,会费收入\n");
        }
        StatementTemplateImport::setFileChooser([&](QWidget *) { return path; });
        StatementTemplateImport w(books.ctx(), StatementKind::Income);
        QCOMPARE(w.objectName(), QString("TF_Srzcb_Import"));
        w.show();
        // btnStart moves the import window from its first page to page 2.
        click(&w, "btnStart");
        QCOMPARE(w.page(), 2);
        click(&w, "btnImport");
        // Exactly one message: the refusal, with no further question or summary.
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.first().startsWith(message), qPrintable(m_shown.first()));
        // The template row count is the same as before the attempt, so the old template is kept.
        QCOMPARE(books.templateRows(StatementKind::Income).size(), before);
        QVERIFY(w.isVisible());
        // A refused file leaves the log grid empty, the window open and importedAny() false.
        QCOMPARE(w.findChild<QTableView *>("cxGridLog")->model()->rowCount(), 0);
        QVERIFY(!w.importedAny());
    }

    // "模板管理" → "导入模板" → a workbook: the template window shows the new rows.
    // 汇总报表: two sets' balance sheets of March summed in the window, the sets ticked in its list;
    // a wrong password shows the refusal and an empty grid.
    void consolidationWindowSumsTheTickedSets()
    {
        QVERIFY(functions::isRegistered(QStringLiteral("TF_Hzbb")));
        Books books;
        books.account("101", "1");
        // The first set's 101 gets an opening balance of 1 and a March balance of 2.50.
        books.closedMarch("101", "2.50");
        // March is generated before the copy, so the second set holds the same generated
        // statement.
        QVERIFY(StatementEngine(books.db())
                    .generate(StatementKind::Balance, StatementPeriod{"2014", "03", books.session().codeLevels(), {}})
                    .ok);
        const QString copy = books.home() + QStringLiteral("/data/cwgl_100001.mdb");
        // SQLite's VACUUM INTO writes a full copy of the books' database under the second set's
        // file name in the data directory.
        books.db().execSql(QStringLiteral("vacuum into ?"), {copy});
        {
            CatalogScope scope(books.dm());
            // Registers a second account set for the copied file, taking zt_jzbwb from the set
            // whose database is cwgl.mdb.
            books.dm().catalog().execSql(
                QStringLiteral("insert into zw_ztxx (zt_sn,zt_name,zt_dbname,dw_name,dw_jc,zt_jzbwb,zt_kmjc1,zt_kmjc2,"
                               "zt_kmjc3,zt_kmjc4,zt_kmjc5,zt_kmjc6) select '100001','第二工会','cwgl_100001.mdb',"
                               "'第二工会','二',zt_jzbwb,'3','2','2','2','2','2' from zw_ztxx where zt_dbname='cwgl.mdb'"));
        }
        TF_Hzbb w(books.ctx());
        w.show();
        auto *sets = w.findChild<QListWidget *>(QStringLiteral("lstZt"));
        // Both sets are listed: the original and the one just registered.
        QCOMPARE(sets->count(), 2);
        click(&w, "btn_All");
        auto *password = w.findChild<QLineEdit *>(QStringLiteral("tPwd"));
        // A wrong password gets a refusal message and leaves the result grid empty.
        password->setText(QStringLiteral("错的"));
        click(&w, "btn_Hz");
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.first().contains(QStringLiteral("不存在或密码不正确")), qPrintable(m_shown.first()));
        QCOMPARE(w.findChild<DataGrid *>()->rowCount(), 0);

        password->clear();
        // F5 with the password cleared runs the summing. The message count staying at 1 shows that
        // no second message appeared.
        QTest::keyClick(password, Qt::Key_F5);
        QCOMPARE(m_shown.size(), 1);
        DataGrid *grid = w.findChild<DataGrid *>();
        QVERIFY(grid->rowCount() > 0);
        bool found = false;
        // Only the row of account 101 is checked; the loop must find it at least once.
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->value(r, QStringLiteral("zc_bh01")).toString() != QLatin1String("101"))
                continue;
            found = true;
            QCOMPARE(grid->value(r, QStringLiteral("zc_ncs01")).value<Money>(), money("2"));    // 1 + 1
            QCOMPARE(grid->value(r, QStringLiteral("zc_qms01")).value<Money>(), money("5.00")); // 2.50 + 2.50
        }
        QVERIFY(found);
        if (!qEnvironmentVariableIsEmpty("QV_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("QV_SCREENSHOTS") + QStringLiteral("/TF_Hzbb.png"));
    }

    void templateWindowImportsAndShowsTheNewTemplate()
    {
        Books books;
        QTemporaryDir dir;
        // Three data rows under four columns. The 1.5 in the third row's third cell later shows as
        // zc_bys "1.50".
        const QString path = workbook(dir.filePath("收入.xlsx"), 4,
                                      {{"K401", "会费收入"}, {"HJ01", "收入合计"}, {"ZJ01", "结余", 1.5}});
        StatementTemplateImport::setFileChooser([&](QWidget *) { return path; });
        StatementWindow w(books.ctx(), StatementKind::Income);
        w.show();

        // The windows are modal: each step runs once the next one is open, and closes what it
        // opened whatever happened, so a fault fails the checks below instead of hanging.
        int rowsBefore = -1, rowsAfter = -1;
        QString modelName, ended;
        bool importOpened = false;
        int logRows = -1;
        QString summary;
        // btn_Model blocks in a modal template window. This timer fires inside that window's loop
        // and only acts if that modal is the template window owned by w.
        QTimer::singleShot(0, &w, [&] {
            auto *model = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (auto *templates = w.findChild<StatementTemplateWindow *>(); templates && templates == model) {
                modelName = templates->objectName();
                rowsBefore = templates->grid()->rowCount();
                // btn_Import below blocks in turn. This nested timer fires once the import window
                // is up, runs both import steps and records the log and the summary.
                QTimer::singleShot(0, templates, [&, templates] {
                    auto *import = templates->findChild<StatementTemplateImport *>();
                    importOpened = import && import == QApplication::activeModalWidget();
                    if (import) {
                        click(import, "btnStart");
                        click(import, "btnImport");
                        logRows = import->findChild<QTableView *>("cxGridLog")->model()->rowCount();
                        summary = import->findChild<QLabel *>("lNum")->text();
                        if (const QString shots = qEnvironmentVariable("QV_SHOT_DIR"); !shots.isEmpty()) {
                            QApplication::processEvents();
                            import->grab().save(shots + "/srzcb_import.png");
                        }
                    }
                    // Closes whatever modal is still open other than the template window, so the
                    // btn_Import click can return.
                    if (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget()); open && open != templates)
                        open->reject();
                });
                // The template grid is read again after the import window closes, so it shows the
                // new template.
                click(templates, "btn_Import");
                rowsAfter = templates->grid()->rowCount();
                ended = templates->grid()->displayText(2, "zc_bys");
            }
            // Rejecting the template window lets the btn_Model click return to the checks below.
            if (model)
                model->reject();
        });
        click(&w, "btn_Model");
        QCOMPARE(modelName, QString("TF_Srzcb_Model"));
        QVERIFY(importOpened);
        // A successful import shows its outcome in the log and the counts line, not in any
        // message.
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(logRows, 3);
        QCOMPARE(summary, QString("共计：3条信息，成功：3条，失败：0条。"));
        QCOMPARE(rowsAfter, 3);
        QCOMPARE(ended, QString("1.50"));
        // The shipped template had more than three rows, so a count of three shows it was
        // replaced.
        QVERIFY(rowsBefore > 3); // the shipped template was shown before
    }
};

QTEST_MAIN(TstStatementWindows)
#include "tst_statement_windows.moc"
