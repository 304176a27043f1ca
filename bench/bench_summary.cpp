// The account summary of a closed month of a large union's books (the demo books' trade-union
// chart, about 200,000 reviewed voucher lines over the year, every month closed), the department ledger of a year of
// 20,000 split rows from the query into the grid, and the cheque list. Optional argument: the
// number of voucher lines.

#include "BenchSupport.h"
#include "books/AccountSummary.h"
#include "books/ChequeRegister.h"
#include "books/Closing.h"
#include "books/DepartmentLedger.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "demo/DemoBooks.h"
#include "session/SessionState.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

using namespace qv;

namespace {

// The large union book from the demo generator, about four lines a voucher, every voucher
// reviewed and nothing closed yet. Its own department splits are taken out, so the department
// measures below run on the split rows addSplits makes.
void addLines(SqlConnection &db, const QString &year, int lines)
{
    demobooks::Options options;
    options.year = year;
    options.vouchers = lines / 4;
    options.closeMonths = false;
    demobooks::fill(db, options);
    Transaction tx(db);
    db.execSql(QStringLiteral("delete from zw_pzdept"));
    db.execSql(QStringLiteral("update zw_pz set k_bm='0'"));
    tx.commit();
}

// Split rows on the first lines of the year, over five departments and their sub-departments.
void addSplits(SqlConnection &db, int splits)
{
    Transaction tx(db);
    for (int d = 1; d <= 5; ++d) {
        const QString code = QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        // The demo books already hold some of these departments.
        const QString insert = QStringLiteral("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) select ?,?,'',? where not "
                                              "exists (select 1 from zw_dept where k_dh=?)");
        db.execSql(insert, {code, QStringLiteral("部门%1").arg(d), QStringLiteral("2"), code});
        db.execSql(QStringLiteral("update zw_dept set k_mjf='2' where k_dh=?"), {code});
        for (int s = 1; s <= 3; ++s) {
            const QString sub = code + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
            db.execSql(insert, {sub, QStringLiteral("科室%1").arg(s), QStringLiteral("1"), sub});
        }
    }
    db.execSql(QStringLiteral("insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) select "
                              "printf('%02d%02d',1+k_id%5,1+k_id%3),k_jf+k_df,k_id,case when k_jf<>0 then 1 else 2 end,"
                              "'admin' from zw_pz order by k_id limit ?"),
               {splits});
    db.execSql(QStringLiteral("update zw_pz set k_bm='1' where k_id in (select k_id from zw_pzdept)"));
    tx.commit();
}

QString ms(double value) { return QString::number(value, 'f', value < 10 ? 1 : 0); }

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1200, QString::fromLocal8Bit(argv[1]).toInt()) : 200000;
    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    SqlConnection &db = dm.account();
    const QString year = session.workYear;
    addLines(db, year, lines);
    for (int m = 1; m <= 12; ++m) {
        const Outcome o = closing::closeMonth(
            db, BooksPeriod{QStringLiteral("%1-%2-15").arg(year).arg(m, 2, 10, QLatin1Char('0')), year,
                            session.codeLevels(), session.operatorName});
        if (!o.ok)
            qFatal("closing refused: %s", qPrintable(o.message));
    }
    addSplits(db, 20000);
    ChequeRegister cheques(db, year, session.codeLevels());
    for (int i = 0; i < 2000; ++i)
        cheques.add(ChequeInput{year + QStringLiteral("-06-01"), year + QStringLiteral("-06-30"),
                                QStringLiteral("领用人%1").arg(i), QString::number(80000 + i), Money::fromYuan(i + 1),
                                QStringLiteral("用途"), QString()});
    std::printf("books: %d lines over %s, every month closed; 20000 split rows; 2000 cheques\n", lines,
                qPrintable(year));

    int rows = 0;
    const double summary = bench::medianMs(9, [&] {
        rows = int(accountsummary::table(accountsummary::query(db, session.codeLevels(), year, "06", true)).rowCount());
    });
    const int summaryRows = rows;
    const double departmentQuery = bench::medianMs(7, [&] {
        rows = int(departmentledger::query(db, year, QString(), QString()).size());
    });
    ui::DataGrid grid;
    const double departments = bench::medianMs(7, [&] {
        grid.setRows(departmentledger::table(departmentledger::query(db, year, QString(), QString())));
        rows = grid.rowCount();
    });
    const int departmentRows = rows;
    const double oneDepartment = bench::medianMs(7, [&] {
        grid.setRows(departmentledger::table(departmentledger::query(db, year, QString(), QStringLiteral("01"))));
        rows = grid.rowCount();
    });
    const int oneDepartmentRows = rows;
    const double chequeList = bench::medianMs(9, [&] {
        rows = int(cheques.list(year + QStringLiteral("-01-01"), year + QStringLiteral("-12-31"), QStringLiteral("领用"))
                       .size());
    });

    bench::Table table({"measure", "median ms", "target ms"});
    table.add({QStringLiteral("account summary of June (%1 accounts)").arg(summaryRows), ms(summary), "50"});
    table.add({QStringLiteral("department ledger of the year into the grid (%1 rows)").arg(departmentRows),
               ms(departments), "100"});
    table.add({QStringLiteral("department ledger of the year, the query alone"), ms(departmentQuery), ""});
    table.add({QStringLiteral("department 01 with its sub-departments into the grid (%1 rows)").arg(oneDepartmentRows),
               ms(oneDepartment), ""});
    table.add({QStringLiteral("cheque list of the year, searched (%1 rows)").arg(rows), ms(chequeList), ""});
    table.print();
    return 0;
}
