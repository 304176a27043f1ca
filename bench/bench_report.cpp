// Report rendering: the chart of accounts list (report/kmzh.fr3) laid out and written to PDF;
// the detail ledger (report/mxz.fr3) of one busy account laid out with its carried lines.
#include "BenchSupport.h"

#include "PrintJobsBooks.h"
#include "Report.h"
#include "common/Money.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace qv;

namespace {

// Builds a chart-of-accounts data set of `rows` rows with the five fields the template reads. For
// i=3 the row is code 10100003, class 成本, direction 贷方 and balance 296296296 units.
report::DataSet chart(int rows)
{
    // Account classes are taken in turn by i % 5.
    static const QStringList classes = {QStringLiteral("资产"), QStringLiteral("负债"), QStringLiteral("权益"),
                                        QStringLiteral("成本"), QStringLiteral("损益")};
    report::DataSet ds;
    ds.fields = {QStringLiteral("k_kmdh"), QStringLiteral("k_km"), QStringLiteral("zhlx"), QStringLiteral("jdfx"),
                 QStringLiteral("k_ye")};
    for (int i = 0; i < rows; ++i)
        ds.rows << QVariantList{QString::number(10100000 + i), QStringLiteral("工会经费明细科目%1").arg(i),
                                classes.at(i % 5), i % 2 ? QStringLiteral("贷方") : QStringLiteral("借方"),
                                QVariant::fromValue(Money::fromUnits(qint64(i) * 98765432))};
    return ds;
}

// A year of one income account: opening, postings, month totals and year to date.
QList<LedgerRow> busyAccount(int postings)
{
    QList<LedgerRow> rows;
    // Every row is for income account 401 on the credit side; only the kind, date, summary and the
    // two amounts vary.
    auto row = [&](const char *kind, const QString &date, const QString &summary, Money credit, Money balance) {
        LedgerRow r;
        r.account = QStringLiteral("401");
        r.accountName = QStringLiteral("会费收入");
        r.kind = QString::fromLatin1(kind);
        r.date = date;
        r.summary = summary;
        r.direction = QStringLiteral("贷");
        r.credit = credit;
        r.balance = balance;
        rows << r;
    };
    // The balance opens at 5000 yuan; `year` starts as a default Money and gathers the month
    // totals.
    Money balance = Money::fromYuan(5000), year;
    row("1", QStringLiteral("2025-01-01"), QStringLiteral("上年结转"), Money(), balance);
    for (int month = 1; month <= 12; ++month) {
        Money total;
        const QString date = QStringLiteral("2025-%1-28").arg(month, 2, 10, QLatin1Char('0'));
        // postings / 12 rows a month, with any remainder dropped. 3600 gives 300 a month and 3625
        // rows in all, counting the opening line and two total lines per month.
        for (int i = 0; i < postings / 12; ++i) {
            // For i=0 the amount is 10,000,000 units; i % 997 and i % 100 keep amounts from
            // repeating in step.
            const Money amount = Money::fromUnits(qint64(1000 + i % 997) * 10000 + i % 100);
            total += amount;
            // Postings carry an empty balance; only the opening and total lines carry one.
            row("0", date, QStringLiteral("收第%1笔会费").arg(i), amount, Money());
        }
        balance += total;
        year += total;
        // Kind "3" shows the month total as both credit and balance; kind "4" shows the year to
        // date against the running balance.
        row("3", date, QStringLiteral("本月合计"), total, total);
        row("4", date, QStringLiteral("本年累计"), year, balance);
    }
    return rows;
}

QString templatePath()
{
    // Prefers the template placed beside the program; otherwise it resolves the path relative to
    // this source file's own location.
    const QString beside = report::Report::templatePath(QStringLiteral("kmzh.fr3"));
    if (QFile::exists(beside))
        return beside;
    // Not copied yet: take it from the source tree.
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../resources/report/kmzh.fr3"));
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is set, so layout and PDF writing need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Holds the PDFs written below; the folder goes when `dir` is destroyed.
    QTemporaryDir dir;
    const QString path = templatePath();
    bench::Table table({QStringLiteral("case"), QStringLiteral("rows"), QStringLiteral("pages"),
                        QStringLiteral("median ms"), QStringLiteral("PDF KiB")});

    for (int pages : {1, 10, 50}) {
        // The most rows that still fill exactly the wanted number of pages.
        auto pagesFor = [&](int rows) {
            report::Report r;
            r.loadFile(path);
            r.setDataSet(QStringLiteral("frxDBDataset1"), chart(rows));
            return r.pageCount();
        };
        {
            // Loads the template once per page count so a missing or broken template ends the run
            // with its error.
            report::Report check;
            if (!check.loadFile(path).ok) {
                std::fprintf(stderr, "%s\n", qPrintable(check.errorMessage()));
                return 1;
            }
        }
        // Binary search for the largest row count laid out in no more than `pages` pages. It
        // assumes at most 80 rows a page; the result cannot exceed pages*80.
        int lo = 0, hi = pages * 80;
        while (lo < hi) {
            // Rounding mid up keeps the loop moving when hi = lo + 1; otherwise mid would equal lo
            // forever.
            const int mid = (lo + hi + 1) / 2;
            if (pagesFor(mid) <= pages)
                lo = mid;
            else
                hi = mid - 1;
        }
        const int rows = lo;
        const report::DataSet data = chart(rows);

        int laidOut = 0;
        // Each timed run loads the template and sets the data again, so loading counts in the
        // time; laidOut keeps the last run's page count.
        const double layoutMs = bench::medianMs(7, [&] {
            report::Report r;
            r.loadFile(path);
            r.setDataSet(QStringLiteral("frxDBDataset1"), data);
            laidOut = r.pageCount();
        });
        table.add({QStringLiteral("layout"), QString::number(rows), QString::number(laidOut),
                   QString::number(layoutMs, 'f', 1), QString()});

        const QString pdf = dir.filePath(QStringLiteral("kmzh%1.pdf").arg(pages));
        const double pdfMs = bench::medianMs(5, [&] {
            report::Report r;
            r.loadFile(path);
            r.setDataSet(QStringLiteral("frxDBDataset1"), data);
            r.savePdf(pdf);
        });
        table.add({QStringLiteral("layout + PDF"), QString::number(rows), QString::number(laidOut),
                   QString::number(pdfMs, 'f', 1), QString::number(QFileInfo(pdf).size() / 1024)});
    }

    // The busiest account of the large union's year (about 35,000 postings), 过次页/承前页 on
    // every page.
    for (int postings : {3600, 36000}) {
        const QList<LedgerRow> rows = busyAccount(postings);
        int laidOut = 0;
        bool fallback = false;
        const double ms = bench::medianMs(5, [&] {
            report::Report r;
            report::prepareDetailLedgerPrint(r, rows, LedgerPeriod{QStringLiteral("2025"), QString()},
                                             QStringLiteral("401-会费收入"), QString());
            // The row label depends on whether the ledger print used its fallback layout.
            fallback = r.usedFallback();
            laidOut = r.pageCount();
        });
        table.add({fallback ? QStringLiteral("ledger layout (no mxz.fr3)") : QStringLiteral("ledger layout, carried"),
                   QString::number(rows.size()), QString::number(laidOut), QString::number(ms, 'f', 1), QString()});
    }
    table.print();
    return 0;
}
