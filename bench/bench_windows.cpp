// The windows a bookkeeper waits for, opened for real (offscreen) on the large demo books
// (50,000 vouchers, about 200,000 lines): the journal of the bank account for the year, the
// detail ledger of the dues income for the year, the voucher query of the whole year, the
// print preview of the year's bank journal (about 2,000 pages) up to its first page, and the
// login up to the main window. Each is "ready to read": the rows are in the grid and the
// window has been painted once. Beside each, the core's own read of the same rows and the
// ratio of the two. Median of 5.
//
// Optional arguments: the number of vouchers of the large books (default: the demo's large
// size), and a data home that already holds the demo books (then they are not made again).

#include "BenchSupport.h"
#include "common/MemoryUse.h"
#include "books/LedgerWindows.h"
#include "books/Ledgers.h"
#include "db/DataModule.h"
#include "demo/DemoBooks.h"
#include "review/TF_Pzcx.h"
#include "review/VoucherQuery.h"
#include "session/AppContext.h"
#include "session/Logon.h"
#include "session/PasswordHash.h"
#include "session/SessionState.h"
#include "shell/TF_MainForm.h"
#include "widgets/DataGrid.h"
#include "widgets/ReportPreview.h"

#include "Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QPixmap>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace qv;
using namespace qv::ui;

namespace {

constexpr int kRuns = 5;

QString ms(double v) { return QString::number(v, 'f', v < 10 ? 1 : 0); }

// QV_BENCH_SHOTS=DIR keeps a picture of each window as measured (DIR/NAME.png), to look at.
void keepShot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("QV_BENCH_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// QV_BENCH_ONLY=journal,preview,ledger,query,login measures only the windows named (for a
// profiler run of one of them); unset, every window is measured.
bool wanted(const char *name)
{
    const QString only = qEnvironmentVariable("QV_BENCH_ONLY");
    return only.isEmpty() || only.split(QLatin1Char(',')).contains(QLatin1String(name));
}

// Waits until the window has been painted: events handled and one full render.
void settle(QWidget &w)
{
    QApplication::processEvents();
    w.grab();
}

// Selects the account of the window's list by its code.
void chooseAccount(LedgerWindow &w, const QString &code)
{
    QComboBox *box = w.accountBox();
    const int at = box->findData(code);
    if (at < 0)
        qFatal("account %s is not in the list", qPrintable(code));
    box->setCurrentIndex(at);
}

struct Measure {
    QString name;
    QString rows;
    double core = 0;
    double window = 0;
    double target = 0;
    double windowCpu = -1; // processor time of the window's thread, median
};

} // namespace

int main(int argc, char *argv[])
{
    qv::keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vouchers = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : demobooks::voucherCount(demobooks::Size::Large);
    const QString year = QString::number(QDate::currentDate().year());
    const QString workDate = year + QStringLiteral("-12-20");

    QString home = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QString dbName;
    if (home.isEmpty() || !QDir(home).exists(QStringLiteral("data"))) {
        if (home.isEmpty())
            home = bench::freshHome();
        demobooks::Options options;
        options.year = year;
        options.vouchers = vouchers;
        std::fprintf(stderr, "making the demo books (%d vouchers)...\n", vouchers);
        const demobooks::Created c = demobooks::createDemoSet(home, options);
        if (!c.outcome.ok)
            qFatal("demo refused: %s", qPrintable(c.outcome.message));
        dbName = c.dbName;
    }

    DataModule dm(home);
    SessionState session;
    if (dbName.isEmpty()) {
        const CatalogScope catalog(dm);
        QSqlQuery q = dm.catalog().openSelect(QStringLiteral("select zt_dbname from zw_ztxx where zt_name=?"),
                                              {demobooks::setName()});
        if (!q.next())
            qFatal("no demo books in %s", qPrintable(home));
        dbName = q.value(0).toString();
    }
    const Outcome login = logon::login(dm, session, dbName, demobooks::setName(), QStringLiteral("admin"), QString(), workDate);
    if (!login.ok)
        qFatal("login failed: %s", qPrintable(login.message));
    const AppContext ctx(dm, session);
    QList<Measure> measures;

    // 日记帐 of the bank account for the year.
    if (wanted("journal") || wanted("preview")) {
        TF_Rjzcx w(ctx);
        w.resize(1100, 700);
        w.show();
        settle(w);
        chooseAccount(w, QStringLiteral("102"));
        w.setMonth(0);
        int rows = 0;
        double core = 0;
        if (wanted("journal")) {
            core = bench::medianMs(kRuns, [&] { rows = int(ledgers::journal(dm.account(), {year, QString()}, QStringLiteral("102")).size()); });
            const double window = bench::medianMs(kRuns, [&] {
                w.runQuery();
                settle(w);
            });
            measures << Measure{QStringLiteral("日记帐 102, the year"), QString::number(rows), core, window, 500, bench::lastCpuMs()};
            keepShot(w, "journal");
        } else {
            w.runQuery();
            settle(w);
        }

        // The print preview of that journal, up to its first page.
        int pages = 0;
        setReportHook([&](report::Report &r, bool) {
            ReportPreview preview(r);
            preview.resize(1000, 800);
            preview.show();
            settle(preview);
            pages = preview.pageCount();
            keepShot(preview, "preview");
        });
        const double preview = wanted("preview") ? bench::medianMs(kRuns, [&] { w.printLedger(); }) : 0;
        const double previewCpu = bench::lastCpuMs();
        clearReportHook();
        if (wanted("preview"))
            measures << Measure{QStringLiteral("print preview of it, first page"), QStringLiteral("%1 pages").arg(pages),
                                core, preview, 300, previewCpu};
    }

    // 明细帐 of the dues income for the year.
    if (wanted("ledger")) {
        TF_Mxzcx w(ctx);
        w.resize(1100, 700);
        w.show();
        settle(w);
        w.setMonth(0);
        w.runQuery(); // the year's account list
        chooseAccount(w, QStringLiteral("401"));
        int rows = 0;
        const double core = bench::medianMs(kRuns, [&] { rows = int(ledgers::detailLedger(dm.account(), {year, QString()}, QStringLiteral("401")).size()); });
        const double window = bench::medianMs(kRuns, [&] {
            w.runQuery();
            settle(w);
        });
        measures << Measure{QStringLiteral("明细帐 401, the year"), QString::number(rows), core, window, 300, bench::lastCpuMs()};
        keepShot(w, "ledger");
    }

    // 凭证查询 of the whole year, posted vouchers included.
    if (wanted("query")) {
        TF_Pzcx w(ctx);
        w.resize(1100, 700);
        w.show();
        settle(w);
        w.setDateRange(QDate(year.toInt(), 1, 1), QDate(year.toInt(), 12, 31));
        w.findChild<QCheckBox *>(QStringLiteral("chkYdz"))->setChecked(true);
        VoucherFilter f;
        f.from = year + QStringLiteral("-01-01");
        f.to = year + QStringLiteral("-12-31");
        f.posted = true;
        int rows = 0;
        const double core = bench::medianMs(kRuns, [&] { rows = int(voucherquery::query(dm.account(), f).rows.size()); });
        const double window = bench::medianMs(kRuns, [&] {
            w.runQuery();
            settle(w);
        });
        measures << Measure{QStringLiteral("凭证查询, the whole year"), QString::number(rows), core, window, 500, bench::lastCpuMs()};
        keepShot(w, "query");
    }

    // Login: from the password to the main window painted.
    if (wanted("login")) {
        const double core = bench::medianMs(kRuns, [&] {
            SessionState s;
            if (!logon::login(dm, s, dbName, demobooks::setName(), QStringLiteral("admin"), QString(), workDate).ok)
                qFatal("login failed");
        });
        const double window = bench::medianMs(kRuns, [&] {
            SessionState s;
            if (!logon::login(dm, s, dbName, demobooks::setName(), QStringLiteral("admin"), QString(), workDate).ok)
                qFatal("login failed");
            TF_MainForm main(AppContext(dm, s), false);
            main.activate();
            main.show();
            settle(main);
        });
        measures << Measure{QStringLiteral("login to the main window"), QString(), core, window, 300, bench::lastCpuMs()};
        // Of the login, the password check alone: an argon2id hash, slow on purpose so that a
        // stolen file cannot be guessed quickly. It is kept as it is; the rest is the window's.
        const QString stored = dm.account().lookupValue(QStringLiteral("select u_pwd from zw_user where u_name=?"),
                                                        {QStringLiteral("admin")});
        const double check = bench::medianMs(kRuns, [&] {
            if (!PasswordHash::verify(stored, QString()))
                qFatal("password check failed");
        });
        measures << Measure{QStringLiteral("  of it the password check"), QStringLiteral("argon2id"), check, check, 0};
        measures << Measure{QStringLiteral("  of it all but the password check"), QString(), std::max(0.0, core - check),
                            std::max(0.0, window - check), 300};
    }

    bench::Table table({"window (median of 5)", "rows", "core ms", "window ms", "target ms", "window / core", "window cpu ms"});
    for (const Measure &m : measures)
        table.add({m.name, m.rows, ms(m.core), ms(m.window), m.target > 0 ? ms(m.target) : QString(),
                   m.core >= 1 ? QString::number(m.window / m.core, 'f', 1) : QString(),
                   m.windowCpu >= 0 ? ms(m.windowCpu) : QString()});
    table.print();
    return 0;
}
