// Demo books (the generator and the account set it makes) and the plain-text journal export,
// read back with a small parser of the journal format.

#include "TestBooks.h"
#include "books/Closing.h"
#include "books/JournalExport.h"
#include "books/YearEnd.h"
#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/Schema.h"
#include "demo/DemoBooks.h"
#include "masterdata/UnionChart.h"
#include "session/Logon.h"
#include "session/Rights.h"
#include "statements/StatementEngine.h"
#include "statements/StatementRows.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using qv::test::money;

namespace {

// The demo year. Month strings such as "2025-03" are built from it, and the year-end test derives
// the next year, 2026, from it.
const QString kYear = QStringLiteral("2025");

// One parsed transaction. date is the first ten characters of header, and each posting pairs the
// full account name with its signed amount.
struct Transaction {
    QString date;
    QString header; // the whole first line
    QList<QPair<QString, Money>> postings;
};

// Reads the journal as a plain-text accounting tool does: a transaction starts at a line with a
// date, its postings are the indented lines below; an account ends at two spaces, the amount is
// "<number> CNY", a ';' starts a comment. Anything else fails the test.
QList<Transaction> parseJournal(const QString &text)
{
    QList<Transaction> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Used only in failure messages; the number is 1-based.
        const QString where = QStringLiteral("line %1: %2").arg(i + 1).arg(line);
        // Whitespace-only lines and lines starting with ';' are skipped, so the export's leading
        // comment lines and blank separators never reach the checks below.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A date line must be a valid ISO date in its first ten characters followed by a space at
        // index 10. For example, "2014-03-02 ! 收-1 …" gives the date "2014-03-02".
        if (line.at(0).isDigit()) {
            if (line.size() < 11 || line.at(10) != QLatin1Char(' ') ||
                !QDate::fromString(line.left(10), Qt::ISODate).isValid())
                qFatal("bad transaction line %s", qPrintable(where));
            out.append({line.left(10), line, {}});
            continue;
        }
        // A posting needs four leading spaces and an open transaction, so an indented line before
        // the first date line fails.
        if (!line.startsWith(QStringLiteral("    ")) || out.isEmpty())
            qFatal("unexpected %s", qPrintable(where));
        QString body = line.trimmed();
        // Only "  ;" (two spaces then ';') starts the trailing comment, so a semicolon elsewhere
        // stays in the body. For example, "401 会费收入  -100.00 CNY  ; 收会费" is cut to "401 会费收入
        // -100.00 CNY".
        const int comment = body.indexOf(QStringLiteral("  ;"));
        if (comment >= 0)
            body = body.left(comment);
        // The last double space splits the account from the amount, so account names may contain
        // single spaces and ':' levels.
        const int gap = body.lastIndexOf(QStringLiteral("  "));
        if (gap <= 0 || !body.endsWith(QStringLiteral(" CNY")))
            qFatal("bad posting %s", qPrintable(where));
        // For "… -50.05 CNY", mid drops the gap, chopped(4) drops " CNY", and "-50.05" reaches
        // Money::parse. More than two decimals, such as "10.1234", are accepted.
        const std::optional<Money> amount = Money::parse(body.mid(gap + 2).chopped(4).trimmed());
        if (!amount)
            qFatal("bad amount %s", qPrintable(where));
        out.last().postings.append({body.left(gap), *amount});
    }
    return out;
}

// The code of a nested account name: the last level's "CODE 名称".
QString codeOf(const QString &account)
{
    // For "403 上级补助收入:40301 回拨补助", the last ':' section is "40301 回拨补助", and its first word gives
    // "40301". A name with neither ':' nor ' ', such as "期初余额", comes back whole.
    return account.section(QLatin1Char(':'), -1).section(QLatin1Char(' '), 0, 0);
}

// Writes the year's journal into an in-memory buffer and decodes it as UTF-8. The unit name passed
// here is what appears in the export's first comment line, as in "; 测试单位 2014 年凭证".
QString exportYear(SqlConnection &db, const QString &year)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    journalexport::write(db, year, CodeLevels(), QStringLiteral("测试单位"), buffer);
    return QString::fromUtf8(buffer.data());
}

// Every row of the books' voucher, split and register tables, in a fixed order.
QString dump(SqlConnection &db)
{
    // Every column value of every row is followed by '|', with nothing else marking rows or
    // tables. Two books are alike for the tests only if the whole concatenated string is equal, so
    // any differing value, row count or row order shows up.
    QString out;
    for (const char *sql : {"select * from zw_pz order by k_id", "select * from zw_pzdept order by id",
                            "select * from zw_zpdj order by id", "select * from zw_kmzh order by k_kmdh"}) {
        QSqlQuery q = db.openSelect(QString::fromLatin1(sql));
        while (q.next())
            for (int c = 0; c < q.record().count(); ++c)
                out += q.value(c).toString() + QLatin1Char('|');
    }
    return out;
}

// Fresh books of the standard chart, as a new account set starts, in their own file.
class BareBooks {
public:
    // The name is handed to the connection, and sameSeedSameBooks keeps three instances open at
    // once under different names. Construction order matters: the tables are created first, then
    // the standard chart is loaded for kYear, then the statement templates.
    explicit BareBooks(const QString &name) : m_db(name)
    {
        m_db.open(m_dir.filePath(QStringLiteral("books.mdb")), false);
        schema::createAllTables(m_db, QStringLiteral("2025-01-01"));
        unionchart::load(m_db, CodeLevels(), kYear);
        StatementEngine(m_db).loadStandardTemplates();
    }
    SqlConnection &db() { return m_db; }

private:
    // m_dir is declared before m_db, so the directory exists when the constructor opens the file
    // in it. Because members are destroyed in reverse order, the connection goes before the
    // directory is removed.
    QTemporaryDir m_dir;
    SqlConnection m_db;
};

} // namespace

// One demo account set is created in initTestCase under a temporary data home and shared by every
// test slot. Qt Test runs the slots in declaration order, so read-only checks run first and
// yearEndOfTheDemoYear, which changes the books, runs last. m_dm is opened on the set's file, and
// db() returns its account connection.
class TestDemo : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    demobooks::Created m_demo;
    std::unique_ptr<DataModule> m_dm;

    SqlConnection &db() { return m_dm->account(); }

private Q_SLOTS:
    // Small size yields the 600 vouchers that catalogListsTheDemoSet expects. The DataModule is
    // built only after creation succeeds, so it opens a set that exists in the catalog.
    void initTestCase()
    {
        demobooks::Options o;
        o.year = kYear;
        o.vouchers = demobooks::voucherCount(demobooks::Size::Small);
        m_demo = demobooks::createDemoSet(m_home.path(), o);
        QVERIFY2(m_demo.outcome.ok, qPrintable(m_demo.outcome.message));
        m_dm = std::make_unique<DataModule>(m_home.path());
        m_dm->openAccountDb(m_demo.dbName);
    }

    void catalogListsTheDemoSet()
    {
        // The first set made in a fresh data home gets serial 100001 and the file name built from
        // it.
        QCOMPARE(m_demo.dbName, QStringLiteral("cwgl_100001.mdb"));
        SqlConnection &catalog = m_dm->catalog();
        CatalogScope scope(*m_dm);
        QSqlQuery q = catalog.openSelect(
            QStringLiteral("select zt_sn,zt_dbname,zt_nian,zt_kmjc1,zt_jzbwb from zw_ztxx where zt_name=?"),
            {demobooks::setName()});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("100001"));
        QCOMPARE(q.value(1).toString(), m_demo.dbName);
        QCOMPARE(q.value(2).toString(), kYear);
        QCOMPARE(q.value(3).toString(), QStringLiteral("3"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("RMB"));
        // Exactly one catalog row carries the demo set's name.
        QVERIFY(!q.next());
        // Creation leaves no ".new" file beside the set's final path.
        QVERIFY(!QFileInfo::exists(datahome::accountSetPath(m_home.path(), m_demo.dbName) + QStringLiteral(".new")));
        QCOMPARE(m_demo.contents.vouchers, 600);
        // zw_pz holds one row per voucher line, so vouchers are counted as distinct (date, number)
        // pairs. A voucher with three lines counts once.
        QCOMPARE(db().lookupValue(QStringLiteral("select count(*) from (select distinct k_rq,k_lsh from zw_pz)")),
                 QStringLiteral("600"));
        // The generator also fills the cheque register and the split table, which dump and the
        // later checks read.
        QVERIFY(m_demo.contents.cheques > 0);
        QVERIFY(db().lookupValue(QStringLiteral("select count(*) from zw_pzdept")).toInt() > 0);
    }

    void everyMonthButTheLastIsClosed()
    {
        for (int m = 1; m <= 12; ++m) {
            const QString month = kYear + QStringLiteral("-%1").arg(m, 2, 10, QLatin1Char('0'));
            // Every month ends its range at day 31. Dates compare as text, so "2025-02-31" still
            // bounds all of February.
            const QVariantList range{month + QStringLiteral("-01"), month + QStringLiteral("-31")};
            // lines counts the month's voucher lines, posted counts those with both k_gzfh and
            // k_fhf set to '1', and statements counts the month's stored balance-sheet rows.
            const int lines =
                db().lookupValue(QStringLiteral("select count(*) from zw_pz where k_rq>=? and k_rq<=?"), range).toInt();
            const int posted = db().lookupValue(QStringLiteral("select count(*) from zw_pz where k_rq>=? and k_rq<=? "
                                                               "and k_gzfh='1' and k_fhf='1'"),
                                                range)
                                   .toInt();
            const int statements = db().lookupValue(QStringLiteral("select count(*) from zw_zcfzbdata where "
                                                                   "zc_nianyue=?"),
                                                    {month})
                                       .toInt();
            QVERIFY2(lines > 0, qPrintable(month));
            if (m < 12) {
                QVERIFY2(posted == lines, qPrintable(month));
                QVERIFY2(statements > 0, qPrintable(month));
            } else {
                // December is left open: nothing is posted and no statement is stored. Vouchers
                // dated from December 1st still carry k_fhf '2'.
                QCOMPARE(posted, 0);
                QCOMPARE(statements, 0);
                // The open month has work left: vouchers waiting for review.
                QVERIFY(db().lookupValue(QStringLiteral("select count(*) from zw_pz where k_rq>=? and k_fhf='2'"),
                                         {range.first()})
                            .toInt() > 0);
            }
        }
        // Cash and bank never went below zero on any day.
        QCOMPARE(db().lookupValue(QStringLiteral("select count(*) from zw_mxz where k_flag='2' and k_ye<0")),
                 QStringLiteral("0"));
    }

    // Both sides of the balance sheet agree, at the start of the year and at every month's end,
    // and the surplus that balances it is the income statement's accumulated surplus.
    void balanceSheetBalancesEveryClosedMonth()
    {
        StatementEngine engine(db());
        // Only January to November are checked, because December has no closing and no statements
        // yet.
        for (int m = 1; m < 12; ++m) {
            const QString month = kYear + QStringLiteral("-%1").arg(m, 2, 10, QLatin1Char('0'));
            std::optional<BalanceRow> totals, surplus;
            // The total-assets row and the row whose claim code is 331 are picked out. If several
            // rows match, the last one wins.
            for (const StatementRow &r : engine.monthRows(StatementKind::Balance, month)) {
                const BalanceRow b = toBalanceRow(r);
                if (b.assetItem == QStringLiteral("资产总计"))
                    totals = b;
                if (b.claimCode == QStringLiteral("331"))
                    surplus = b;
            }
            QVERIFY(totals && surplus);
            // A non-zero closing total keeps the equalities below from passing as 0 == 0.
            QVERIFY(!totals->assetClosing.isZero());
            QCOMPARE(totals->assetOpening, totals->claimOpening);
            QCOMPARE(totals->assetClosing, totals->claimClosing);
            std::optional<IncomeRow> accumulated;
            for (const StatementRow &r : engine.monthRows(StatementKind::Income, month))
                if (toIncomeRow(r).item.contains(QStringLiteral("累计结余")))
                    accumulated = toIncomeRow(r);
            QVERIFY(accumulated);
            // The closing balance of 331 at month end must equal the year-to-date figure of the
            // income statement's 累计结余 row.
            QCOMPARE(surplus->claimClosing, accumulated->yearToDate);
        }
    }

    void operatorsLogInWithTheDemoPassword()
    {
        // Each operator logs in through a fresh DataModule and session, on a date inside the demo
        // year.
        for (const QString &name : {demobooks::makerName(), demobooks::reviewerName()}) {
            DataModule dm(m_home.path());
            SessionState s;
            const Outcome o = logon::login(dm, s, m_demo.dbName, demobooks::setName(), name, demobooks::demoPassword(),
                                           kYear + QStringLiteral("-12-15"));
            QVERIFY2(o.ok, qPrintable(o.message));
            // Only the reviewer reviews.
            QCOMPARE(rights::has(dm.account(), s.operatorName, Function::VoucherReview), name == demobooks::reviewerName());
        }
    }

    void secondDemoIsRefused()
    {
        demobooks::Options o;
        o.year = kYear;
        o.vouchers = 12;
        // The same data home already holds the demo set, so creation must fail and name the
        // existing file.
        const demobooks::Created again = demobooks::createDemoSet(m_home.path(), o);
        QVERIFY(!again.outcome.ok);
        QVERIFY2(again.outcome.message.contains(m_demo.dbName), qPrintable(again.outcome.message));
        CatalogScope scope(*m_dm);
        // After the refusal the catalog holds two rows, and no file exists for serial 100002, the
        // serial after 100001.
        QCOMPARE(m_dm->catalog().lookupValue(QStringLiteral("select count(*) from zw_ztxx")), QStringLiteral("2"));
        QVERIFY(!QFileInfo::exists(datahome::accountSetPath(m_home.path(), QStringLiteral("cwgl_100002.mdb"))));
    }

    void sameSeedSameBooks()
    {
        // The lambda fills bare books directly with fill, with closing turned off. The unique_ptr
        // keeps each book's temporary directory alive until the comparisons finish.
        auto books = [](const QString &name, quint32 seed) {
            auto b = std::make_unique<BareBooks>(name);
            demobooks::Options o;
            o.year = kYear;
            o.vouchers = 120;
            o.seed = seed;
            o.closeMonths = false;
            demobooks::fill(b->db(), o);
            return b;
        };
        // Seeds 7 and 7 must give identical voucher, split, cheque and account rows, and seed 8
        // must give different ones.
        const auto a = books(QStringLiteral("demo_a"), 7);
        const auto b = books(QStringLiteral("demo_b"), 7);
        const auto c = books(QStringLiteral("demo_c"), 8);
        QCOMPARE(dump(a->db()), dump(b->db()));
        QVERIFY(dump(a->db()) != dump(c->db()));
        // Without closing, every voucher is reviewed and none posted: closing can start at once.
        QCOMPARE(a->db().lookupValue(QStringLiteral("select count(*) from zw_pz where k_fhf<>'1' or k_gzfh<>'2'")),
                 QStringLiteral("0"));
    }

    // The demo year read back: every transaction balances, the opening transaction holds the
    // detail accounts' opening balances, and up to the last closed month each account's postings
    // add up to what closing wrote into the detail ledger.
    void exportBalancesAndMatchesTheLedgers()
    {
        const QList<Transaction> journal = parseJournal(exportYear(db(), kYear));
        // 601 is the 600 demo vouchers plus the opening 上年结转 transaction that the export puts
        // first.
        QCOMPARE(journal.size(), 601);
        // Every transaction must sum to zero with at least two postings. This holds even for
        // vouchers stored out of balance, because the export adds a 待查差额 posting to them.
        for (const Transaction &t : journal) {
            Money sum;
            for (const auto &p : t.postings)
                sum += p.second;
            QVERIFY2(sum.isZero(), qPrintable(t.header));
            QVERIFY2(t.postings.size() >= 2, qPrintable(t.header));
        }

        QMap<QString, Money> opening, expectedOpening;
        // Opening amounts come from the first transaction, keyed by account code, without its 期初余额
        // counter posting.
        for (const auto &p : journal.first().postings)
            if (p.first != QStringLiteral("期初余额"))
                opening[codeOf(p.first)] += p.second;
        // Expected openings are the year's non-zero balances of leaf accounts only. "like a.k_kmdh
        // || '_%'" finds a longer code under this one, so 403 is excluded when 40301 exists.
        // Balances with k_jdfx '2' are negated to match the journal's credit-negative sign.
        QSqlQuery q = db().openSelect(
            QStringLiteral(
                "select k_kmdh,case k_jdfx when '2' then -k_ye else k_ye end from zw_kmzh a where k_nian=? and k_ye<>0 "
                "and "
                "not exists (select 1 from zw_kmzh b where b.k_nian=a.k_nian and b.k_kmdh like a.k_kmdh || '_%')"),
            {kYear});
        while (q.next())
            expectedOpening[q.value(0).toString()] = *Money::fromStored(q.value(1));
        QCOMPARE(opening, expectedOpening);

        QMap<QString, Money> exported, ledger;
        // The opening transaction is skipped, and only dates before December 1st count. December
        // is unclosed, so zw_mxz has nothing for it to match.
        for (const Transaction &t : journal.mid(1))
            if (t.date < kYear + QStringLiteral("-12-01"))
                for (const auto &p : t.postings)
                    exported[codeOf(p.first)] += p.second;
        // The ledger side is debit minus credit per account over the year's zw_mxz rows flagged
        // '0'. Both maps must have the same keys and amounts.
        QSqlQuery l = db().openSelect(QStringLiteral("select k_kmdh,sum(k_jf)-sum(k_df) from zw_mxz where k_flag='0' "
                                                     "and k_nian=? group by k_kmdh"),
                                      {kYear});
        while (l.next())
            ledger[l.value(0).toString()] = *Money::fromStored(l.value(1));
        QCOMPARE(exported, ledger);
    }

    // A small book shows the format: nested names, one counter posting for the receipt's lines,
    // exact fen, a voucher stored out of balance made readable, and an empty year.
    void exportFormat()
    {
        // The books' date is 2014-03-15, so the exports below are for 2014, and 2015 serves as an
        // empty year.
        test::TestBooks books(QStringLiteral("2014-03-15"));
        books.makeAccount(QStringLiteral("101"), QStringLiteral("库存现金"), QStringLiteral("1"), 1);
        books.makeAccount(QStringLiteral("401"), QStringLiteral("会费收入"), QStringLiteral("5"), 3,
                          QStringLiteral("2"));
        books.makeAccount(QStringLiteral("403"), QStringLiteral("上级补助收入"), QStringLiteral("5"), 3,
                          QStringLiteral("2"));
        books.makeAccount(QStringLiteral("40301"), QStringLiteral("回拨补助"), QStringLiteral("5"), 3,
                          QStringLiteral("2"));
        // The stored balance 200000 is exported as 20.00 in the opening transaction.
        books.db().execSql(QStringLiteral("update zw_kmzh set k_ye=200000 where k_kmdh='101'"));
        // Voucher 1 has two credit lines, 100 and 50.05. Setting k_dfkm to 101 on both makes the
        // export write a single 101 posting of 150.05 instead of one per line.
        books.storeVoucherLine(QStringLiteral("2014-03-02"), 1, 1, QStringLiteral("1"), QStringLiteral("401"), Money(),
                               money("100"));
        books.storeVoucherLine(QStringLiteral("2014-03-02"), 1, 1, QStringLiteral("1"), QStringLiteral("40301"),
                               Money(), money("50.05"));
        // The narration holds an ASCII ':'. The expected output shows it turned into '：', because
        // ':' is what separates account levels in posting names.
        books.db().execSql(QStringLiteral("update zw_pz set k_dfkm='101',k_zy='收会费: 一季度' where k_lsh=1"));
        // Voucher 2 has a debit of 10.1234 and no counterpart. The export keeps all four decimals
        // and balances it with a 待查差额 posting that carries the comment 凭证借贷不平.
        books.storeVoucherLine(QStringLiteral("2014-03-05"), 2, 1, QStringLiteral("3"), QStringLiteral("101"),
                               money("10.1234"), Money());
        // Only voucher 2 gets both flags set to '1', and its header line shows '*'. Voucher 1
        // shows '!'.
        books.db().execSql(QStringLiteral("update zw_pz set k_fhf='1',k_gzfh='1' where k_lsh=2"));

        QCOMPARE(exportYear(books.db(), QStringLiteral("2014")),
                 QStringLiteral("; 测试单位 2014 年凭证\n"
                                "; 金额单位：元（CNY），借方为正，贷方为负\n"
                                "\n"
                                "2014-01-01 * 上年结转\n"
                                "    101 库存现金  20.00 CNY\n"
                                "    期初余额  -20.00 CNY\n"
                                "\n"
                                "2014-03-02 ! 收-1 收会费： 一季度\n"
                                "    401 会费收入  -100.00 CNY  ; 收会费： 一季度\n"
                                "    403 上级补助收入:40301 回拨补助  -50.05 CNY  ; 收会费： 一季度\n"
                                "    101 库存现金  150.05 CNY\n"
                                "\n"
                                "2014-03-05 * 转-2 test\n"
                                "    101 库存现金  10.1234 CNY  ; test\n"
                                "    待查差额  -10.1234 CNY  ; 凭证借贷不平\n"));
        // A year with no vouchers exports no transactions at all, not even an opening one.
        QCOMPARE(parseJournal(exportYear(books.db(), QStringLiteral("2015"))).size(), 0);
    }

    // The demo year's end: December reviewed and closed and its statements made; then income
    // and expenditure carried into 结余, reviewed and closed again. The new year opens with
    // income and expenditure at zero, 331 at last year's 331 plus the income statement's surplus
    // of the year, and an opening balance sheet that balances. It changes the demo books, so it
    // comes last.
    void yearEndOfTheDemoYear()
    {
        const CodeLevels levels;
        const BooksPeriod december{kYear + QStringLiteral("-12-15"), kYear, levels, demobooks::reviewerName()};
        // Vouchers waiting with k_fhf '2' are marked reviewed so that December can close.
        db().execSql(QStringLiteral("update zw_pz set k_fhf='1' where k_fhf='2'"));
        QVERIFY(closing::closeMonth(db(), december).ok);
        // A new year is refused while December's income still has to be carried. The message lists
        // account 401 on a line of its own.
        const Outcome refused = closing::generateNewYear(db(), december);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.message.contains(QStringLiteral("\n401 会费收入 ")), qPrintable(refused.message));

        StatementEngine engine(db());
        // The lambda regenerates December's income statement and renders each row as code, item,
        // month and year-to-date with two decimals. A failed generation is only warned about, so
        // it shows up as a mismatch in the comparison.
        auto decemberIncome = [&] {
            QStringList rows;
            const Outcome generated =
                engine.generate(StatementKind::Income, StatementPeriod{kYear, QStringLiteral("12"), levels, {}});
            if (!generated.ok)
                qWarning("%s", qPrintable(generated.message));
            for (const StatementRow &r : engine.monthRows(StatementKind::Income, kYear + QStringLiteral("-12"))) {
                const IncomeRow row = toIncomeRow(r);
                rows << row.code + QLatin1Char(' ') + row.item + QLatin1Char(' ') + row.month.toFixed2() +
                            QLatin1Char(' ') + row.yearToDate.toFixed2();
            }
            return rows;
        };
        const QStringList incomeBeforeTransfer = decemberIncome();
        // The surplus is the year-to-date figure of the 本年收支结余 row. It must be non-zero so that
        // the 331 check below sees a change.
        std::optional<Money> surplus;
        for (const StatementRow &r : engine.monthRows(StatementKind::Income, kYear + QStringLiteral("-12")))
            if (toIncomeRow(r).item.contains(QStringLiteral("本年收支结余")))
                surplus = toIncomeRow(r).yearToDate;
        QVERIFY(surplus && !surplus->isZero());
        // The 331 balance before the transfer is taken from the latest zw_zz row of the year
        // flagged '1' or '4', ordered by date and then id.
        const Money old331 = *Money::fromStored(
            db().lookupVariant(QStringLiteral("select k_ye from zw_zz where k_kmdh='331' and k_nian=? and "
                                              "k_flag in ('1','4') order by k_rq desc,id desc limit 1"),
                               {kYear}));

        yearend::TransferRequest request;
        // December is already closed, so the transfer voucher is made with December reopened. Its
        // surplus must equal the income statement's.
        request.reopenDecember = true;
        const yearend::TransferResult made = yearend::makeTransferVoucher(db(), december, request);
        QVERIFY2(made.outcome.ok, qPrintable(made.outcome.message));
        QCOMPARE(made.surplus, *surplus);
        // The transfer voucher is reviewed and December is closed again before the new year is
        // generated.
        db().execSql(QStringLiteral("update zw_pz set k_fhf='1' where k_fhf='2'"));
        QVERIFY(closing::closeMonth(db(), december).ok);
        // Closed with the transfer, December's income statement reads as it did before it.
        QCOMPARE(decemberIncome(), incomeBeforeTransfer);
        const Outcome newYear = closing::generateNewYear(db(), december);
        QVERIFY2(newYear.ok, qPrintable(newYear.message));

        const QString next = QString::number(kYear.toInt() + 1);
        // In the new year, no account with k_kmlx '5' may open with a balance.
        QCOMPARE(db().lookupValue(QStringLiteral("select count(*) from zw_kmzh where k_nian=? and k_kmlx='5' and "
                                                 "k_ye<>0"),
                                  {next}),
                 QStringLiteral("0"));
        // 331 must open at its old balance plus the year's surplus.
        QCOMPARE(*Money::fromStored(
                     db().lookupVariant(QStringLiteral("select k_ye from zw_kmzh where k_nian=? and k_kmdh='331'"), {next})),
                 old331 + *surplus);
        // The opening balance sheet of January of the new year must have non-zero totals that
        // agree on both sides.
        QVERIFY(engine.generate(StatementKind::Balance, StatementPeriod{next, QStringLiteral("01"), levels, {}}).ok);
        std::optional<BalanceRow> totals;
        for (const StatementRow &r : engine.monthRows(StatementKind::Balance, next + QStringLiteral("-01")))
            if (toBalanceRow(r).assetItem == QStringLiteral("资产总计"))
                totals = toBalanceRow(r);
        QVERIFY(totals && !totals->assetOpening.isZero());
        QCOMPARE(totals->assetOpening, totals->claimOpening);
    }
};

// Supplies main without a GUI application, and Qt Test runs the slots in declaration order. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
