// The printed cash and bank journal of closed books: every row's balance and the side it stands
// on, the day totals, and the lines carried over a page end, against figures worked out by hand.

#include "PrintJobsBooks.h"
#include "Report.h"

#include "TestBooks.h"

#include "books/Closing.h"
#include "books/Ledgers.h"
#include "db/SqlConnection.h"

#include <QMap>
#include <QTest>

using namespace qv;
using qv::test::money;

namespace {

// A stored, reviewed voucher line with its counter account and summary.
void addLine(SqlConnection &db, const QString &date, int serial, const QString &kind, const QString &code,
             const char *debit, const char *credit, const QString &counter, const QString &summary)
{
    db.execSql(QStringLiteral("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,"
                              "k_jf,k_df,k_wbjf,k_wbdf,k_hl,k_dfkm,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq) values "
                              "(?,?,?,?,?,?,1,?,?,'0',?,?,0,0,0,?,'admin','1','2','2','2',?)"),
               {date.left(4), date.mid(5, 2), date.mid(8, 2), kind, serial, serial, code, summary,
                money(debit).units(), money(credit).units(), counter, date});
}

void receipt(SqlConnection &db, const QString &date, int serial, const char *amount, const QString &cashOrBank,
             const QString &summary)
{
    addLine(db, date, serial, "1", "401", "0", amount, cashOrBank, summary);
}

void payment(SqlConnection &db, const QString &date, int serial, const char *amount, const QString &cashOrBank,
             const QString &summary)
{
    addLine(db, date, serial, "2", "501", amount, "0", cashOrBank, summary);
}

// Cash 101 opens the year at 1,000.00 and bank 102 at 300.00, both on the debit side; income
// 401 stands on the credit side, expenses 501 on the debit side. January brings 200.00 into
// cash, so February's cash journal starts from 1,200.00. February: receipts and payments in
// cash, two transfers with a line on cash itself (no counter-account row), cash emptied twice
// and once overdrawn; the bank is paid out below nothing and comes back.
void makeBooks(test::TestBooks &books)
{
    books.makeAccount("101", "现金", "1", 1, "1", "2014");
    books.makeAccount("102", "银行存款", "1", 2, "1", "2014");
    books.makeAccount("401", "会费收入", "5", 3, "2", "2014");
    books.makeAccount("501", "业务支出", "5", 3, "1", "2014");
    SqlConnection &db = books.db();
    db.execSql("update zw_kmzh set k_ye=? where k_kmdh='101'", {money("1000").units()});
    db.execSql("update zw_kmzh set k_ye=? where k_kmdh='102'", {money("300").units()});

    receipt(db, "2014-01-10", 1, "200", "101", "一月会费");

    receipt(db, "2014-02-03", 1, "500", "101", "会费甲");
    payment(db, "2014-02-03", 2, "300", "101", "办公费");
    addLine(db, "2014-02-04", 3, "3", "101", "50", "0", "401", "转入现金");
    addLine(db, "2014-02-04", 3, "3", "401", "0", "50", "101", "转入现金");
    addLine(db, "2014-02-04", 4, "3", "501", "20", "0", "101", "转出现金");
    addLine(db, "2014-02-04", 4, "3", "101", "0", "20", "501", "转出现金");
    payment(db, "2014-02-05", 5, "1430", "101", "付清");
    receipt(db, "2014-02-05", 6, "10", "101", "会费乙");
    payment(db, "2014-02-06", 7, "60", "101", "透支");
    receipt(db, "2014-02-06", 8, "80", "101", "补足");
    receipt(db, "2014-02-10", 9, "1000", "101", "会费丙");
    payment(db, "2014-02-10", 10, "235.5", "101", "印刷费");
    receipt(db, "2014-02-11", 11, "2345.67", "101", "会费丁");
    payment(db, "2014-02-11", 12, "40.17", "101", "邮费");
    payment(db, "2014-02-12", 13, "100", "101", "茶水费");
    receipt(db, "2014-02-12", 14, "0.55", "101", "零星收入");
    receipt(db, "2014-02-13", 15, "99.45", "101", "会费戊");
    payment(db, "2014-02-13", 16, "3100", "101", "活动经费");
    receipt(db, "2014-02-14", 17, "12.34", "101", "会费己");

    payment(db, "2014-02-03", 18, "500", "102", "银行付款");
    receipt(db, "2014-02-04", 19, "200", "102", "银行收款");
    receipt(db, "2014-02-05", 20, "50", "102", "银行收款二");

    for (const char *month : {"2014-01-31", "2014-02-28"}) {
        const Outcome o = closing::closeMonth(
            db, BooksPeriod{QString::fromLatin1(month), "2014", books.session().codeLevels(), "admin"});
        QVERIFY2(o.ok, qPrintable(o.message));
    }
}

// The lines of a printed page: the texts that share a line, left to right, joined by '|'.
QStringList printedLines(const report::Page &page)
{
    QMap<qint64, QMap<double, QString>> byTop;
    for (const report::PlacedText &t : page.texts)
        byTop[qRound64(t.rect.top() * 100)].insert(t.rect.left(), t.text);
    QStringList lines;
    for (const auto &cells : std::as_const(byTop))
        lines << QStringList(cells.values()).join(QLatin1Char('|'));
    return lines;
}

} // namespace

class TstLedgerPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void journalRowsAndCarriedLines_data();
    void journalRowsAndCarriedLines();
};

void TstLedgerPrint::journalRowsAndCarriedLines_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("pages");
    // Each row as printed: date|number|summary|debit|credit|side|balance|counter account.
    QTest::addColumn<QStringList>("rows");

    // Cash, worked by hand from 1,200.00 借 (opening 1,000.00 + January's 200.00): each receipt
    // adds, each payment subtracts; below nothing the balance stands on the credit side.
    //   02-03  1,200.00 + 500.00 = 1,700.00;  − 300.00 = 1,400.00
    //   02-04  + 50.00 (transfer, cash line debited) = 1,450.00;  − 20.00 (cash line credited) = 1,430.00
    //   02-05  − 1,430.00 = 0.00 平;  + 10.00 = 10.00
    //   02-06  − 60.00 = −50.00, shown 贷 50.00;  + 80.00 = 30.00
    //   02-10  + 1,000.00 = 1,030.00;  − 235.50 = 794.50
    //   02-11  + 2,345.67 = 3,140.17;  − 40.17 = 3,100.00
    //   02-12  − 100.00 = 3,000.00;  + 0.55 = 3,000.55
    //   02-13  + 99.45 = 3,100.00;  − 3,100.00 = 0.00 平
    //   02-14  + 12.34 = 12.34
    // Month: debits 500 + 50 + 10 + 80 + 1,000 + 2,345.67 + 0.55 + 99.45 + 12.34 = 4,098.01;
    // credits 300 + 20 + 1,430 + 60 + 235.50 + 40.17 + 100 + 3,100 = 5,285.67;
    // 1,200.00 + 4,098.01 − 5,285.67 = 12.34. Year: debits 200.00 + 4,098.01 = 4,298.01.
    // The 28 rows run over two pages; 过次页 and 承前页 carry the postings' sums so far and the
    // balance after the last row before the page end.
    QTest::newRow("cash, a month carried from January") << "101" << "02" << 2 << QStringList{
        "2014-02-03|现收-1|会费甲|500.00||借|1,700.00|401",
        "2014-02-03|现付-2|办公费||300.00|借|1,400.00|501",
        "2014-02-03||本日合计|500.00|300.00|借|1,400.00|",
        "2014-02-04|转-3|转入现金|50.00||借|1,450.00|401",
        "2014-02-04|转-4|转出现金||20.00|借|1,430.00|501",
        "2014-02-04||本日合计|50.00|20.00|借|1,430.00|",
        "2014-02-05|现付-5|付清||1,430.00|平|0.00|501",
        "2014-02-05|现收-6|会费乙|10.00||借|10.00|401",
        "2014-02-05||本日合计|10.00|1,430.00|借|10.00|",
        "2014-02-06|现付-7|透支||60.00|贷|50.00|501",
        "2014-02-06|现收-8|补足|80.00||借|30.00|401",
        "2014-02-06||本日合计|80.00|60.00|借|30.00|",
        "2014-02-10|现收-9|会费丙|1,000.00||借|1,030.00|401",
        "2014-02-10|现付-10|印刷费||235.50|借|794.50|501",
        "2014-02-10||本日合计|1,000.00|235.50|借|794.50|",
        "2014-02-11|现收-11|会费丁|2,345.67||借|3,140.17|401",
        "2014-02-11|现付-12|邮费||40.17|借|3,100.00|501",
        "2014-02-11||本日合计|2,345.67|40.17|借|3,100.00|",
        "2014-02-12|现付-13|茶水费||100.00|借|3,000.00|501",
        "2014-02-12|现收-14|零星收入|0.55||借|3,000.55|401",
        "2014-02-12||本日合计|0.55|100.00|借|3,000.55|",
        "2014-02-13|现收-15|会费戊|99.45||借|3,100.00|401",
        "2014-02-13|现付-16|活动经费||3,100.00|平|0.00|501",
        "2014-02-13||本日合计|99.45|3,100.00|平|0.00|",
        "2014-02-14|现收-17|会费己|12.34||借|12.34|401",
        "2014-02-14||本日合计|12.34||借|12.34|",
        "2014-02-28||本月合计|4,098.01|5,285.67|借|12.34|",
        "2014-02-28||本年累计|4,298.01|5,285.67|借|12.34|",
    };
    // Bank from 300.00 借: − 500.00 = −200.00, shown 贷 200.00; + 200.00 = 0.00 平; + 50.00 = 50.00.
    QTest::newRow("bank below nothing and back") << "102" << "02" << 1 << QStringList{
        "2014-02-03|银付-18|银行付款||500.00|贷|200.00|501",
        "2014-02-03||本日合计||500.00|贷|200.00|",
        "2014-02-04|银收-19|银行收款|200.00||平|0.00|401",
        "2014-02-04||本日合计|200.00||平|0.00|",
        "2014-02-05|银收-20|银行收款二|50.00||借|50.00|401",
        "2014-02-05||本日合计|50.00||借|50.00|",
        "2014-02-28||本月合计|250.00|500.00|借|50.00|",
        "2014-02-28||本年累计|250.00|500.00|借|50.00|",
    };
    QTest::newRow("bank, the year from its opening") << "102" << "" << 1 << QStringList{
        "2014-01-01||上年结转|||借|300.00|",
        "2014-02-03|银付-18|银行付款||500.00|贷|200.00|501",
        "2014-02-03||本日合计||500.00|贷|200.00|",
        "2014-02-04|银收-19|银行收款|200.00||平|0.00|401",
        "2014-02-04||本日合计|200.00||平|0.00|",
        "2014-02-05|银收-20|银行收款二|50.00||借|50.00|401",
        "2014-02-05||本日合计|50.00||借|50.00|",
        "2014-02-28||本月合计|250.00|500.00|借|50.00|",
        "2014-02-28||本年累计|250.00|500.00|借|50.00|",
    };
}

void TstLedgerPrint::journalRowsAndCarriedLines()
{
    QFETCH(QString, account);
    QFETCH(QString, month);
    QFETCH(int, pages);
    QFETCH(QStringList, rows);
    test::TestBooks books("2014-02-15");
    makeBooks(books);
    const LedgerPeriod period{"2014", month};
    report::Report r;
    const Outcome o = report::prepareJournalPrint(r, ledgers::journal(books.db(), period, account), period,
                                                  account + "-账户", QString());
    QVERIFY2(o.ok, qPrintable(o.message));
    QVERIFY(!r.usedFallback());
    QCOMPARE(r.pageCount(), pages);

    int next = 0;
    QStringList carried;
    for (const report::Page &page : r.pages()) {
        for (const QString &line : printedLines(page)) {
            const bool carry = line.startsWith(QStringLiteral("||过次页|")) || line.startsWith(QStringLiteral("||承前页|"));
            if (!carry && !line.startsWith(QStringLiteral("2014-")))
                continue;
            if (!carry) {
                QVERIFY2(next < rows.size(), qPrintable(line));
                QCOMPARE(line, rows.at(next++));
                continue;
            }
            // The postings' sums so far and the last printed row's side and balance.
            MoneySum debit, credit;
            for (int i = 0; i < next; ++i) {
                const QStringList cells = rows.at(i).split(QLatin1Char('|'));
                if (cells.at(1).isEmpty())
                    continue;
                debit += money(qPrintable(cells.at(3).isEmpty() ? "0" : cells.at(3)));
                credit += money(qPrintable(cells.at(4).isEmpty() ? "0" : cells.at(4)));
            }
            const QStringList last = rows.at(next - 1).split(QLatin1Char('|'));
            QCOMPARE(line, QStringLiteral("||%1|%2|%3|%4|%5|")
                               .arg(line.mid(2, 3), debit.value()->toGrouped2(), credit.value()->toGrouped2(),
                                    last.at(5), last.at(6)));
            carried << line.mid(2, 3);
        }
    }
    QCOMPARE(next, rows.size());
    const QStringList carriedLines = pages == 2 ? QStringList{"过次页", "承前页"} : QStringList();
    QCOMPARE(carried, carriedLines);
}

QTEST_GUILESS_MAIN(TstLedgerPrint)
#include "tst_ledger_print.moc"
