// The grids of the query windows on the large demo books (50,000 vouchers, about 200,000
// lines, amounts into the tens of millions, counts of five digits): at the windows' default
// size no footer and no amount cell is shortened or cut, and the columns fill the width
// without a horizontal scroll where they can.

#include "TestBooks.h"
#include "books/LedgerWindows.h"
#include "books/TF_Kmhzb.h"
#include "db/DataModule.h"
#include "demo/DemoBooks.h"
#include "review/TF_Pzcx.h"
#include "session/AppContext.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "statements/StatementKind.h"
#include "statements/StatementWindow.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qv;
using namespace qv::ui;

class TstLargeBooksLayout : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<DataModule> m_dm;
    SessionState m_session;
    QString m_year;

    AppContext ctx() { return AppContext(*m_dm, m_session); }

    // Every shown amount cell and every footer of the grid is whole: the text fits its
    // column with the cell's margins. Returns what does not fit, for the failure message.
    static QStringList cutTexts(DataGrid *grid)
    {
        QTableView *view = grid->view();
        QHeaderView *h = view->horizontalHeader();
        const QFontMetrics fm = view->fontMetrics();
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        QStringList cut;
        const QList<GridColumn> columns = grid->columns();
        for (int c = 0; c < columns.size(); ++c) {
            const GridColumn &col = columns.at(c);
            if (col.hidden)
                continue;
            if (grid->footerElided(col.field))
                cut << QStringLiteral("footer %1: %2").arg(col.field, grid->footerText(col.field));
            if (!col.isMoney())
                continue;
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QString text = grid->displayText(r, col.field);
                if (fm.horizontalAdvance(text) + margin > h->sectionSize(c)) {
                    cut << QStringLiteral("%1 row %2: %3").arg(col.field).arg(r).arg(text);
                    break;
                }
            }
        }
        return cut;
    }

    static void check(QDialog &w, DataGrid *grid, int leastRows)
    {
        QApplication::processEvents();
        QVERIFY2(grid->rowCount() >= leastRows,
                 qPrintable(QString::number(grid->rowCount()) + QLatin1Char(' ') + (grid->rowCount() ? grid->displayText(0, QStringLiteral("k_zy")) + grid->displayText(0, QStringLiteral("k_kmdh")) : QString())));
        const QStringList cut = cutTexts(grid);
        QVERIFY2(cut.isEmpty(), qPrintable(w.objectName() + ": " + cut.join("; ")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_year = QString::number(QDate::currentDate().year());
        demobooks::Options options;
        options.year = m_year;
        options.vouchers = demobooks::voucherCount(demobooks::Size::Large);
        const demobooks::Created c = demobooks::createDemoSet(m_home.path(), options);
        QVERIFY2(c.outcome.ok, qPrintable(c.outcome.message));
        m_dm = std::make_unique<DataModule>(m_home.path());
        const Outcome login = logon::login(*m_dm, m_session, c.dbName, demobooks::setName(), QStringLiteral("admin"),
                                           QString(), m_year + QStringLiteral("-12-20"));
        QVERIFY2(login.ok, qPrintable(login.message));
    }

    void voucherQueryOfTheYear()
    {
        TF_Pzcx w(ctx());
        w.show();
        w.setDateRange(QDate(m_year.toInt(), 1, 1), QDate(m_year.toInt(), 12, 31));
        w.findChild<QCheckBox *>(QStringLiteral("chkYdz"))->setChecked(true);
        w.runQuery();
        check(w, w.grid(), 100000);
    }

    void journalAndLedgersOfTheYear()
    {
        TF_Rjzcx journal(ctx());
        journal.show();
        QApplication::processEvents(); // the first showing runs its own query of the year
        journal.accountBox()->setCurrentIndex(journal.accountBox()->findText(QStringLiteral("102-"), Qt::MatchStartsWith));
        journal.setMonth(0);
        journal.runQuery();
        check(journal, journal.grid(), 10000);

        TF_Mxzcx detail(ctx());
        detail.show();
        QApplication::processEvents();
        detail.setMonth(0);
        detail.runQuery(); // fills the account list of the year
        detail.accountBox()->setCurrentIndex(detail.accountBox()->findText(QStringLiteral("401-"), Qt::MatchStartsWith));
        detail.runQuery();
        check(detail, detail.grid(), 1000);

        TF_Zzcx general(ctx());
        general.show();
        general.allAccountsBox()->setChecked(true);
        general.runQuery();
        check(general, general.grid(), 10);
    }

    void summaryAndStatements()
    {
        TF_Kmhzb summary(ctx());
        summary.show();
        summary.runQuery();
        check(summary, summary.grid(), 10);

        // A closed month of each statement that lists amounts in a grid.
        for (StatementKind kind : {StatementKind::Balance, StatementKind::Income, StatementKind::Receivables,
                                   StatementKind::Budget}) {
            StatementWindow w(ctx(), kind);
            w.show();
            w.runQuery(); // the working month's year; November is closed
            auto *month = w.findChild<QComboBox *>(QStringLiteral("comYue"));
            month->setCurrentIndex(10);
            w.runQuery();
            check(w, w.grid(), 1);
        }
    }
};

QTEST_MAIN(TstLargeBooksLayout)
#include "tst_large_books_layout.moc"
