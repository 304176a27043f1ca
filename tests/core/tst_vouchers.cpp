// Voucher entry and saving: numbers, stored columns, counter accounts, the balance test,
// refusals, department amounts, rollback on an engine error, and operators kept apart.

#include "TestBooks.h"

#include "db/ServerLocation.h"
#include "db/SqlConnection.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherStore.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qv;
using qv::test::failWhen;
using qv::test::stopFailing;
using qv::test::money;

namespace {

// A small chart: cash 101, bank 102 with 10201, income 401 and expenses 501 with 50101/50102.
void makeChart(test::TestBooks &books)
{
    // Only 401 is made with "2" in the fifth argument; the other accounts use makeAccount's
    // default.
    books.makeAccount("101", "现金", "1", 1);
    books.makeAccount("102", "银行存款", "1", 2);
    books.makeAccount("10201", "工行", "1", 2);
    books.makeAccount("401", "会费收入", "5", 3, "2");
    books.makeAccount("501", "业务支出", "5", 3);
    books.makeAccount("50101", "办公费", "5", 3);
    books.makeAccount("50102", "差旅费", "5", 3);
}

// A go-between for a desk and the test server, on a socket of its own, that can lose the
// server's answer to a commit: once armed, the first COMMIT a desk sends reaches the server,
// the server commits and answers, and the desk is cut off before the answer reaches it. The
// desk then cannot tell whether its transaction was stored. Reading the desk's messages it
// knows a COMMIT sent as a plain query and one run from a statement prepared with that text.
class CommitCutter {
public:
    // `url` is the test server's (postgresql://…?host=DIR&port=P); desks reach the server
    // through url() instead.
    explicit CommitCutter(const QString &url) : m_server(QUrl(url))
    {
        // The port and the server's socket directory come from the URL query. The server listens
        // on DIR/.s.PGSQL.PORT, the file name that PostgreSQL clients look for in a host
        // directory.
        const QUrlQuery query(m_server);
        m_port = query.queryItemValue(QStringLiteral("port"));
        m_serverSocket = (query.queryItemValue(QStringLiteral("host")) + QStringLiteral("/.s.PGSQL.") + m_port).toStdString();
        // The go-between listens under the same file name in its own temporary directory, so url()
        // only has to swap the host and can keep the port.
        const std::string own = (m_dir.path() + QStringLiteral("/.s.PGSQL.") + m_port).toStdString();
        m_listen = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", own.c_str());
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(m_listen, 8) != 0)
            qFatal("the go-between cannot listen on %s", own.c_str());
        // The accepting thread is started last, after every member it reads has been set.
        m_accepting = std::thread([this] { accept(); });
    }
    ~CommitCutter()
    {
        m_stop = true;
        // The accepting thread is the only writer of m_pumps, so it is joined first; after that
        // the vector cannot change while the loop below joins the pumps. Every thread ends within
        // about 50 ms, because each poll times out and re-reads m_stop.
        m_accepting.join();
        for (std::thread &t : m_pumps)
            t.join();
        ::close(m_listen);
    }
    QString url() const
    {
        QUrl through = m_server;
        QUrlQuery query(through);
        // The host item is removed and then added back with this go-between's directory. The port
        // and any other items stay as they were.
        query.removeAllQueryItems(QStringLiteral("host"));
        query.addQueryItem(QStringLiteral("host"), m_dir.path());
        through.setQuery(query);
        return through.toString();
    }
    // Only the next COMMIT seen on any connection is cut: pump's exchange(false) disarms the
    // cutter at the moment it takes effect.
    void arm() { m_armed = true; }
    bool cut() const { return m_cut; }

private:
    void accept()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The 50 ms timeout keeps the loop re-reading m_stop instead of blocking in accept.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            // Each desk connection gets a connection of its own to the real server socket and a
            // pump thread of its own. Failing to connect ends the test run through qFatal.
            const int desk = ::accept(m_listen, nullptr, nullptr);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un at{};
            at.sun_family = AF_UNIX;
            std::snprintf(at.sun_path, sizeof at.sun_path, "%s", m_serverSocket.c_str());
            if (desk < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0)
                qFatal("the go-between cannot reach the server");
            m_pumps.emplace_back([this, desk, server] { pump(desk, server); });
        }
    }

    // Whether the desk's bytes so far end a COMMIT; reads whole messages off `pending`.
    bool commitSent(std::string &pending, bool &started, std::map<std::string, std::string> &prepared)
    {
        bool commit = false;
        auto isCommit = [](std::string q) {
            // Trailing semicolons and spaces are stripped. After that, only exactly "COMMIT" or
            // exactly "commit" counts as a commit.
            while (!q.empty() && (q.back() == ';' || q.back() == ' '))
                q.pop_back();
            return q == "COMMIT" || q == "commit";
        };
        for (;;) {
            // In the PostgreSQL protocol every message after startup begins with a one-byte type
            // followed by a four-byte big-endian length. The startup message has only the length.
            // The length counts itself but not the type byte, so a simple query "COMMIT" has type
            // 'Q', length 4 + 7 = 11 and whole = 12.
            const size_t head = started ? 5 : 4;
            if (pending.size() < head)
                return commit;
            const unsigned char *b = reinterpret_cast<const unsigned char *>(pending.data()) + (started ? 1 : 0);
            const size_t length = (size_t(b[0]) << 24) | (size_t(b[1]) << 16) | (size_t(b[2]) << 8) | size_t(b[3]);
            const size_t whole = length + (started ? 1 : 0);
            // An incomplete message stays in `pending` until more bytes arrive.
            if (pending.size() < whole)
                return commit;
            if (!started) {
                started = true; // the startup message has no type
            } else {
                const char type = pending[0];
                const std::string body = pending.substr(5, whole - 5);
                // `first` is the body up to its first NUL, and `second` is the NUL-ended string
                // after it, or empty if there is none.
                const std::string first = body.c_str();
                const std::string second = body.size() > first.size() ? body.c_str() + first.size() + 1 : "";
                if (type == 'Q' && isCommit(first))
                    commit = true;
                // A Parse message holds the statement name and then its text, which is remembered
                // under that name. The unnamed statement has an empty name and is overwritten by
                // each Parse.
                if (type == 'P')
                    prepared[first] = second;
                // In a Bind message the first string is the portal and the second is the
                // statement. A COMMIT run through a prepared statement is therefore caught by
                // looking up the statement's remembered text.
                if (type == 'B' && prepared.count(second) && isCommit(prepared[second]))
                    commit = true;
            }
            // Each whole message is removed once it has been read, so the next loop starts at the
            // following message.
            pending.erase(0, whole);
        }
    }

    void pump(int desk, int server)
    {
        std::string pending;
        bool started = false;
        std::map<std::string, std::string> prepared;
        // Set for this connection once its COMMIT has been sent while the cutter was armed.
        bool cutting = false;
        char buffer[65536];
        while (!m_stop) {
            pollfd p[2] = {{desk, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            if (p[0].revents) {
                const ssize_t n = ::read(desk, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                pending.append(buffer, size_t(n));
                // The check runs before the bytes are forwarded, and the bytes are forwarded
                // whatever the check says, so the COMMIT always reaches the server.
                if (commitSent(pending, started, prepared) && m_armed.exchange(false))
                    cutting = true;
                if (::write(server, buffer, size_t(n)) != n)
                    break;
            }
            if (p[1].revents) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                // The first bytes the server sends after the COMMIT are taken as its answer. They
                // are dropped and both sockets are closed, so the desk sees its connection end
                // before any reply.
                if (cutting) {
                    m_cut = true; // the server has answered the commit: the desk never hears it
                    break;
                }
                if (::write(desk, buffer, size_t(n)) != n)
                    break;
            }
        }
        ::close(desk);
        ::close(server);
    }

    QUrl m_server;
    QString m_port;
    std::string m_serverSocket;
    QTemporaryDir m_dir;
    int m_listen = -1;
    // These flags are read and written by the test thread and by the pump threads together, hence
    // atomics.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_cut{false};
    std::thread m_accepting;
    std::vector<std::thread> m_pumps;
};

// debit and credit are texts parsed by money(). They are plain pointers, so their strings must
// outlive the call to keyLines.
struct Line {
    QString code;
    QString summary;
    const char *debit;
    const char *credit;
};

// Keys the lines into the tab as the window would (account typed, amounts in the cells).
void keyLines(VoucherEntry &entry, VoucherKind kind, const QList<Line> &lines)
{
    for (const Line &l : lines) {
        const qint64 id = entry.addRow(kind);
        // An empty code leaves the line with no account, which the save later drops as a blank
        // line.
        if (!l.code.isEmpty())
            QVERIFY(entry.setLineAccount(id, l.code).ok);
        entry.setSummary(id, l.summary);
        // Both sides are set through setTransferAmounts for every kind. receiptRowHasEveryColumn
        // shows a receipt line's typed debit stored as k_df.
        QVERIFY(entry.setTransferAmounts(id, money(l.debit), money(l.credit)).ok);
    }
}

// Defaults to the bank account 102; transfer tests pass an empty header account.
VoucherHeader header(const QString &date, const QString &account = QStringLiteral("102"))
{
    VoucherHeader h;
    h.date = date;
    h.headerAccount = account;
    return h;
}

int count(SqlConnection &db, const QString &sql, const QVariantList &params = {})
{
    // lookupValue's text is read with toInt, so counts and sums compared through this helper must
    // fit an int, such as 370000.
    return db.lookupValue(sql, params).toInt();
}

QStringList column(SqlConnection &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.openSelect(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

VoucherKind kindOfLetter(QChar c)
{
    // Any letter other than R or P gives Transfer.
    return c == 'R' ? VoucherKind::Receipt : c == 'P' ? VoucherKind::Payment : VoucherKind::Transfer;
}

// A one-line receipt/payment or a balanced two-line transfer of 10.
SaveResult saveSimple(VoucherEntry &entry, VoucherKind kind, const QString &date)
{
    // Each transfer line has one empty side, so the two lines balance at 10 against 10.
    if (kind == VoucherKind::Transfer)
        keyLines(entry, kind, {{"50101", "转出", "10", "0"}, {"50102", "转入", "0", "10"}});
    else
        keyLines(entry, kind, {{"50101", "摘要", "10", "0"}});
    return entry.save(kind, header(date));
}

} // namespace

class TstVouchers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingNeedsACashAccount();
    void tabDefaultsShowNextNumbers();
    void numbersPerMonthAndKind_data();
    void numbersPerMonthAndKind();
    void receiptRowHasEveryColumn();
    void paymentAndBlankLines();
    void transferCounterAccounts();
    void balanceTest_data();
    void balanceTest();
    void refusalsLeaveEverything_data();
    void refusalsLeaveEverything();
    void accountGoneSinceEntryIsRefused();
    void closedMonthTakesNoVoucher_data();
    void closedMonthTakesNoVoucher();
    void commonVoucherPulledIn();
    void typedAndPickedAccounts_data();
    void typedAndPickedAccounts();
    void headerAccountCheck_data();
    void headerAccountCheck();
    void lineAmountsAreYuanAndFen_data();
    void lineAmountsAreYuanAndFen();
    void subFenLinesAreNeverStored();
    void amountsBeyondTheLimitAreRefused();
    void departmentRules();
    void departmentRowsOfOthersCannotBeChanged();
    void longSummariesAreRefusedNotCut();
    void splitLineKeepsItsAmount_data();
    void splitLineKeepsItsAmount();
    void departmentsCopiedToNewIdentities();
    void withoutDepartmentsTheWindowIsRefused();
    void engineErrorRollsBackTheWholeSave();
    void lostConnectionKeepsTheKeyedLines();
    void commitWhoseAnswerIsLostCountsAsStored();
    void operatorsKeepTheirOwnLines();
    void sessionsOfOneOperatorKeepTheirOwnLines();
    void linesOfEndedSessionsAreCleared();
    void listingAndPrintReading();
};

void TstVouchers::openingNeedsACashAccount()
{
    test::TestBooks books;
    books.makeAccount("102", "银行存款", "1", 2);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const qint64 id = entry.addRow(VoucherKind::Receipt);
    // Without account 101, initValue refuses and nothing else happens. Once 101 exists it succeeds
    // and discards the line keyed earlier.
    const Outcome o = entry.initValue();
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("科目帐户设置不正确，请检查！"));
    QVERIFY(entry.line(id)); // nothing else happens

    books.makeAccount("101", "现金", "1", 1);
    QVERIFY(entry.initValue().ok);
    QVERIFY(!entry.line(id)); // lines left by an earlier run are discarded
}

void TstVouchers::tabDefaultsShowNextNumbers()
{
    test::TestBooks books;
    makeChart(books);
    books.session().finManager = QStringLiteral("张会计");
    // A March receipt with serial 4 and kind number 3 is already stored. A receipt tab later in
    // March therefore shows serial 5 and kind number 4, while a transfer tab in April starts both
    // numbers at 1 and has no header account.
    books.storeVoucherLine("2014-03-02", 4, 3, "1", "50101", {}, money("1"));
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const TabDefaults r = entry.tabDefaults(VoucherKind::Receipt, "2014-03-20");
    QCOMPARE(r.serial, QStringLiteral("5"));
    QCOMPARE(r.kindNumber, QStringLiteral("4"));
    QCOMPARE(r.headerAccount, QStringLiteral("102"));
    QCOMPARE(r.headerAccountLabel, QStringLiteral("银行存款..."));
    QCOMPARE(r.finManager, QStringLiteral("张会计"));
    QCOMPARE(r.maker, QStringLiteral("admin"));
    const TabDefaults t = entry.tabDefaults(VoucherKind::Transfer, "2014-04-01");
    QCOMPARE(t.serial, QStringLiteral("1"));
    QCOMPARE(t.kindNumber, QStringLiteral("1"));
    QVERIFY(t.headerAccount.isEmpty());

    const QList<ComboItem> types = entry.settlementTypes();
    // The list of settlement types starts with an empty entry coded "-1", ahead of the coded
    // types.
    QCOMPARE(types.first(), (ComboItem{QString(), QStringLiteral("-1")}));
    QCOMPARE(types.at(4), (ComboItem{QStringLiteral("电汇"), QStringLiteral("4")}));
    entry.setAutoPrint(false);
    QVERIFY(!entry.autoPrint());
    entry.setAutoPrint(true);
    QVERIFY(entry.autoPrint());
}

void TstVouchers::numbersPerMonthAndKind_data()
{
    QTest::addColumn<QString>("stored");   // serial:kindNumber:kind of vouchers already in March
    QTest::addColumn<QString>("sequence"); // kinds saved in turn: R receipt, P payment, T transfer
    QTest::addColumn<QString>("serials");
    QTest::addColumn<QString>("kindNumbers");
    QTest::newRow("fresh month") << "" << "RPT" << "1,2,3" << "1,1,1";
    QTest::newRow("kinds counted apart") << "" << "RRTRP" << "1,2,3,4,5" << "1,2,1,3,1";
    // Worked: March already holds serials 1, 2 and 5. The receipt gets 6 and the transfer 7. The
    // receipt kind numbers run up to 2, so the receipt gets 3; the only transfer held 1, so the
    // transfer gets 2.
    QTest::newRow("after gaps: highest plus one") << "1:1:1,2:2:1,5:1:3" << "RT" << "6,7" << "3,2";
    QTest::newRow("other months do not count") << "feb" << "P" << "1" << "1";
}

void TstVouchers::numbersPerMonthAndKind()
{
    QFETCH(QString, stored);
    QFETCH(QString, sequence);
    QFETCH(QString, serials);
    QFETCH(QString, kindNumbers);
    test::TestBooks books;
    makeChart(books);
    // Vouchers in February and April lie on either side of March, and neither affects March's
    // numbers.
    if (stored == "feb") {
        books.storeVoucherLine("2014-02-28", 9, 9, "2", "50101", money("1"), {});
        books.storeVoucherLine("2014-04-01", 7, 7, "2", "50101", money("1"), {});
    } else {
        for (const QString &v : stored.split(',', Qt::SkipEmptyParts)) {
            const QStringList p = v.split(':');
            books.storeVoucherLine("2014-03-01", p[0].toInt(), p[1].toInt(), p[2], "50101", money("1"), {});
        }
    }
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    QStringList gotSerials, gotKinds;
    for (const QChar c : sequence) {
        const SaveResult r = saveSimple(entry, kindOfLetter(c), "2014-03-15");
        QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
        gotSerials << QString::number(r.serial);
        gotKinds << QString::number(r.kindNumber);
        // Every line of a saved voucher carries its serial, kind number and k_pzzl, so a count by
        // those three equals linesWritten.
        QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_lsh=? and k_kjh=? and k_pzzl=?",
                       {r.serial, r.kindNumber, voucherKindCode(kindOfLetter(c))}),
                 r.linesWritten);
    }
    QCOMPARE(gotSerials.join(','), serials);
    QCOMPARE(gotKinds.join(','), kindNumbers);
}

void TstVouchers::receiptRowHasEveryColumn()
{
    test::TestBooks books;
    makeChart(books);
    books.session().finManager = QStringLiteral("张会计");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    // A summary with quote marks is stored exactly as typed.
    keyLines(entry, VoucherKind::Receipt, {{"401", "收到'三月'会费", "1200.5", "0"}});
    // The header account is typed with surrounding spaces, and it is stored trimmed as k_dfkm.
    VoucherHeader h = header("2014-03-09", " 10201 ");
    h.settlementCode = "4";
    h.chequeNo = " A-1/2 ";
    h.attachments = " 3 ";
    const SaveResult r = entry.saveSkpz(h);
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.linesWritten, 1);

    QSqlQuery q = books.db().openSelect(
        "select k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_tdbz,k_xjllbdh,k_zpl,k_zph,k_bb,k_hl,"
        "k_wbjf,k_jf,k_wbdf,k_df,k_dfkm,k_pzbm,k_fj,k_cwfzr,k_jz,k_cn,k_fh,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq,k_id "
        "from zw_pz");
    QVERIFY(q.next());
    // The typed 1200.5 is stored in k_df as 12005000. The cheque number, attachments and account
    // come trimmed, the finance manager's name is stored, the operator "admin" is the maker, and
    // the four marks default to "2".
    const QStringList expected = {"2014", "03", "09", "1", "1", "1", "1", "401", "收到'三月'会费", "0", "", "",
                                  "4", "A－12", "", "0", "0", "0", "0", "12005000", "10201", "", "3", "张会计",
                                  "", "", "", "admin", "2", "2", "2", "2", "2014-03-09"};
    QStringList got;
    for (int i = 0; i < expected.size(); ++i)
        got << q.value(i).toString();
    // The cheque number is stored sanitised: "-" becomes "－", "/" is dropped.
    QCOMPARE(got, expected);
    // The 34th selected column, k_id, is not among the 33 compared and must match the id the save
    // reports.
    QCOMPARE(r.storedIds, QList<qint64>{q.value(33).toLongLong()});
    QVERIFY(!q.next());
    // A successful save empties the receipt tab so that a new voucher can start.
    QVERIFY(entry.lines(VoucherKind::Receipt).isEmpty()); // a new voucher starts
}

void TstVouchers::paymentAndBlankLines()
{
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    // Only two of the five payment lines are written. A line without an account, a line with a
    // blank summary and a line with a zero amount are each dropped; the negative amount stays.
    keyLines(entry, VoucherKind::Payment,
             {{"50101", "买纸", "30", "0"},
              {"", "没有科目", "5", "0"},
              {"50102", "  ", "5", "0"},
              {"50102", "零金额", "0", "0"},
              {"50102", "冲回", "-12.34", "0"}});
    // Lines of another tab under entry are not this voucher's and are not touched by its blank-line removal.
    keyLines(entry, VoucherKind::Transfer, {{"50101", "贷方行", "0", "8"}});
    const SaveResult r = entry.saveFkpz(header("2014-03-31", "101"));
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.linesWritten, 2);
    QSqlQuery q = books.db().openSelect("select k_hang,k_kmdh,k_jf,k_df,k_dfkm,k_zpl,k_zph from zw_pz order by k_id");
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                            q.value(6).toString()}
                    .join('|');
    // After the drops, k_hang is renumbered 1 and 2. k_dfkm is the header account 101, and -12.34
    // is stored as -123400.
    QCOMPARE(rows, (QStringList{"1|50101|300000|0|101||", "2|50102|-123400|0|101||"}));

    // Every line blank: the numbers are still taken, nothing is written.
    keyLines(entry, VoucherKind::Receipt, {{"401", "", "5", "0"}});
    // The receipt takes serial 2, following the payment's serial 1, even though none of its lines
    // is written.
    const SaveResult blank = entry.saveSkpz(header("2014-03-31"));
    QVERIFY(blank.outcome.ok);
    QCOMPARE(blank.serial, 2);
    QCOMPARE(blank.linesWritten, 0);
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 2);
}

void TstVouchers::transferCounterAccounts()
{
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    keyLines(entry, VoucherKind::Transfer,
             {{"50101", "A", "60", "0"},
              {"10201", "两边都有", "5", "5"},
              {"50102", "B", "40", "0"},
              {"401", "C", "0", "100"}});
    // Transfers have no header account; each line's counter account comes from the lines
    // themselves.
    const SaveResult r = entry.saveZzpz(header("2014-03-15", QString()));
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QSqlQuery q = books.db().openSelect("select k_hang,k_kmdh,k_jf,k_df,k_dfkm,k_zpl,k_zph from zw_pz order by k_id");
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                            q.value(6).toString()}
                    .join('|');
    // The two-sided 10201 line is dropped. The debit lines get 401, the only credit account; the
    // credit line gets 50101, the first debit account.
    QCOMPARE(rows, (QStringList{"1|50101|600000|0|401||", "2|50102|400000|0|401||", "3|401|0|1000000|50101||"}));
}

void TstVouchers::balanceTest_data()
{
    QTest::addColumn<QStringList>("debits");
    QTest::addColumn<QStringList>("credits");
    QTest::addColumn<bool>("balanced");
    QTest::addColumn<QString>("difference"); // debit total minus credit total, when refused
    QTest::newRow("equal") << QStringList{"60", "40"} << QStringList{"100"} << true << QString();
    QTest::newRow("differs by a fen") << QStringList{"100"} << QStringList{"99.99"} << false << QString("0.01");
    QTest::newRow("credit exceeds debit") << QStringList{"60", "40"} << QStringList{"100.01"} << false << QString("-0.01");
    QTest::newRow("fen add up exactly") << QStringList{"0.01", "0.01", "0.01"} << QStringList{"0.03"} << true << QString();
    QTest::newRow("negative lines") << QStringList{"-20", "50"} << QStringList{"30"} << true << QString();
}

void TstVouchers::balanceTest()
{
    QFETCH(QStringList, debits);
    QFETCH(QStringList, credits);
    QFETCH(bool, balanced);
    QFETCH(QString, difference);
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    QList<Line> lines;
    for (const QString &d : debits)
        lines << Line{"50101", "借", qstrdup(qPrintable(d)), "0"};
    for (const QString &c : credits)
        lines << Line{"401", "贷", "0", qstrdup(qPrintable(c))};
    // Equal amounts on both sides make this line two-sided. It is removed before the totals are
    // compared, so it never tips the balance.
    lines << Line{"50102", "两边", "1", "1"}; // dropped before the test
    keyLines(entry, VoucherKind::Transfer, lines);
    const SaveResult r = entry.saveZzpz(header("2014-03-15"));
    QCOMPARE(r.outcome.ok, balanced);
    if (!balanced) {
        // The difference is the debit total minus the credit total, with two decimals: 100 − 99.99
        // gives 0.01, and 60 + 40 − 100.01 gives -0.01.
        QCOMPARE(r.outcome.message, QStringLiteral("借贷不平，请重新输入！（借贷差额：%1）").arg(difference));
        QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 0);
        // The two-sided line stays removed; the others stay for correction.
        QCOMPARE(entry.lines(VoucherKind::Transfer).size(), debits.size() + credits.size());
    } else {
        QCOMPARE(count(books.db(), "select count(*) from zw_pz"), debits.size() + credits.size());
    }
}

void TstVouchers::refusalsLeaveEverything_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("message");
    QTest::newRow("receipt header of an earlier year only")
        << 1 << "2014-03-15" << "109" << "应借科目不正确，请重新输入！";
    // An empty header account is refused with the same message as an account from an earlier year
    // only.
    QTest::newRow("receipt header empty") << 1 << "2014-03-15" << "" << "应借科目不正确，请重新输入！";
    QTest::newRow("payment header unknown") << 2 << "2014-03-15" << "999" << "应贷科目不正确，请重新输入！";
    // Saved without the header ever being checked (typed, then F5 at once).
    QTest::newRow("receipt header an expense account") << 1 << "2014-03-15" << "501" << "应借科目不正确，请重新输入！";
    QTest::newRow("payment header an income account") << 2 << "2014-03-15" << "401" << "应贷科目不正确，请重新输入！";
    // The working month is March 2014. April's first day and March of the year before are refused
    // with the same message.
    QTest::newRow("next month") << 1 << "2014-04-01" << "102"
                                << "只能录入与工作日期同月的凭证，不能录入其他月份的凭证！";
    QTest::newRow("transfer in the previous year") << 3 << "2013-03-15" << ""
                                                   << "只能录入与工作日期同月的凭证，不能录入其他月份的凭证！";
    // The only case whose settlement code is changed, to a code not in the list.
    QTest::newRow("unknown settlement type") << 2 << "2014-03-15" << "102" << "支票类型不正确！";
    QTest::newRow("attachments not a number") << 3 << "2014-03-15" << "" << "附件张数应为不超过3位的整数！";
}

void TstVouchers::refusalsLeaveEverything()
{
    QFETCH(int, kind);
    QFETCH(QString, date);
    QFETCH(QString, account);
    QFETCH(QString, message);
    test::TestBooks books;
    makeChart(books);
    // 109 exists only in the 2013 chart, for the case of a header account from an earlier year.
    books.makeAccount("109", "旧帐户", "1", 2, "1", "2013");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const VoucherKind k = VoucherKind(kind);
    keyLines(entry, k, {{"50101", "有效", "10", "0"}, {"50102", "", "0", "10"}});
    VoucherHeader h = header(date, account);
    // The data tags select the two cases whose header needs one more field set; all other cases
    // use header() as given.
    if (QTest::currentDataTag() == QByteArray("unknown settlement type"))
        h.settlementCode = "Z";
    if (QTest::currentDataTag() == QByteArray("attachments not a number"))
        h.attachments = "1a";
    const SaveResult r = entry.save(k, h);
    QVERIFY(!r.outcome.ok);
    // engineError stays false: these are refusals, not database failures.
    QVERIFY(!r.engineError);
    QCOMPARE(r.outcome.message, message);
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 0);
    QCOMPARE(entry.lines(k).size(), 2); // nothing removed, not even the blank line
}

void TstVouchers::accountGoneSinceEntryIsRefused()
{
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    keyLines(entry, VoucherKind::Receipt, {{"401", "会费", "10", "0"}, {"50102", "差旅", "5", "0"}});
    // The account is removed after it was keyed. The save reads the chart again and refuses,
    // naming the line number and the code.
    books.db().execSql("delete from zw_kmzh where k_kmdh='50102'");
    SaveResult r = entry.saveSkpz(header("2014-03-15"));
    QCOMPARE(r.outcome.message, QStringLiteral("第2行的科目“50102”不存在或不是明细科目，请重新选择！"));
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 0);
    QCOMPARE(entry.lines(VoucherKind::Receipt).size(), 2);
    // An account that has been given sub-accounts is no longer a detail account either.
    books.makeAccount("40101", "个人会费", "5", 3, "2");
    // The 50102 line is deleted so that 401, now a parent of 40101, is the only fault left.
    entry.deleteLine(entry.lines(VoucherKind::Receipt).last().id);
    r = entry.saveSkpz(header("2014-03-15"));
    QCOMPARE(r.outcome.message, QStringLiteral("第1行的科目“401”不存在或不是明细科目，请重新选择！"));
}

void TstVouchers::closedMonthTakesNoVoucher_data()
{
    QTest::addColumn<QString>("postedDate"); // a posted voucher line of the books
    QTest::addColumn<bool>("refused");
    QTest::newRow("working month closed") << "2014-03-02" << true;
    // Closing goes month by month: a voucher behind a closed month could never be posted.
    QTest::newRow("a later month closed") << "2014-04-02" << true;
    QTest::newRow("only an earlier month closed") << "2014-02-27" << false;
}

void TstVouchers::closedMonthTakesNoVoucher()
{
    QFETCH(QString, postedDate);
    QFETCH(bool, refused);
    test::TestBooks books;
    makeChart(books);
    // A line in the month under test whose three marks are then set to "1" makes that month count
    // as closed.
    books.storeVoucherLine(postedDate, 1, 1, "1", "401", Money(), money("5"));
    books.db().execSql("update zw_pz set k_fhf='1',k_gzfh='1',k_byjz='1'");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    for (const VoucherKind kind : {VoucherKind::Receipt, VoucherKind::Payment, VoucherKind::Transfer}) {
        const SaveResult r = saveSimple(entry, kind, "2014-03-15");
        if (refused) {
            QCOMPARE(r.outcome.message, QStringLiteral("该月份已经结帐，不能录入凭证！"));
            QCOMPARE(entry.lines(kind).size(), kind == VoucherKind::Transfer ? 2 : 1); // lines kept
            // The refused lines are kept, so they are cleared before the next kind is keyed.
            entry.clearWork();
        } else {
            QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
        }
    }
    // Worked: a receipt's 1 line, a payment's 1 and a transfer's 2 make 4. The day pattern leaves
    // out the February line in the open case.
    QCOMPARE(count(books.db(), "select count(*) from zw_pz where k_rq like '2014-03-1%'"), refused ? 0 : 4);
}

void TstVouchers::commonVoucherPulledIn()
{
    test::TestBooks books;
    makeChart(books);
    // 401 also exists in 2013 under another name; the pulled line must show the working year's
    // name.
    books.makeAccount("401", "旧名", "5", 3, "2", "2013");
    books.db().execSql("insert into zw_cypz (k_dh,k_mc,k_pzzl,k_dfkm) values ('01','交会费','1','10201')");
    books.db().execSql("insert into zw_cypzmx (k_dh,k_kmdh,k_zy) values ('01','401','会费'),('01','50101',''),"
                       "('01','99999','无此科目'),('02','50102','别的')");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    keyLines(entry, VoucherKind::Transfer, {{"50101", "将被清除", "1", "0"}});
    // Pulling replaces the work of every tab: the transfer line keyed before is cleared. Of 01's
    // three lines only 401's comes through, with no amount. The line with an empty summary and the
    // line with an unknown account do not, and 02's line is never read.
    const VoucherEntry::CommonHeader h = entry.pullCommonVoucher("01", VoucherKind::Payment);
    QCOMPARE(h.code, QStringLiteral("10201"));
    QCOMPARE(h.label, QStringLiteral("工行..."));
    QVERIFY(entry.lines(VoucherKind::Transfer).isEmpty());
    const QList<WorkLine> lines = entry.lines(VoucherKind::Payment);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().code, QStringLiteral("401"));
    QCOMPARE(lines.first().name, QStringLiteral("会费收入"));
    QCOMPARE(lines.first().amount, Money());
}

void TstVouchers::typedAndPickedAccounts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("detail");
    QTest::addColumn<QString>("name");
    QTest::newRow("detail account") << "50101" << true << "办公费";
    QTest::newRow("the account the line had") << "50102" << true << "差旅费";
    QTest::newRow("level-1 without children") << "401" << true << "会费收入";
    QTest::newRow("has sub-accounts") << "501" << false << "";
    QTest::newRow("unknown") << "50199" << false << "";
    QTest::newRow("prefix of a code") << "5010" << false << "";
    QTest::newRow("only in another year") << "60101" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TstVouchers::typedAndPickedAccounts()
{
    QFETCH(QString, code);
    QFETCH(bool, detail);
    QFETCH(QString, name);
    test::TestBooks books;
    makeChart(books);
    // 60101 exists only in the 2015 chart, so it must not be accepted in the 2014 books.
    books.makeAccount("60101", "明年科目", "5", 3, "1", "2015");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    // getKmdhStr gives the same yes-or-no answer that setLineAccount and pickLineAccount act on
    // below.
    QCOMPARE(entry.getKmdhStr(code), detail);

    const qint64 typed = entry.addRow(VoucherKind::Transfer);
    // The line first holds 50102, so a refused code shows the line's account is cleared, not kept.
    QVERIFY(entry.pickLineAccount(typed, "50102").ok);
    const Outcome o = entry.setLineAccount(typed, code);
    QCOMPARE(o.ok, detail);
    QCOMPARE(o.message.isEmpty(), detail); // a refusal says why
    QCOMPARE(entry.line(typed)->code, detail ? code : QString());
    // A typed detail account shows its name at once; a refused code leaves no name behind.
    QCOMPARE(entry.line(typed)->name, name);

    const qint64 picked = entry.addRow(VoucherKind::Transfer);
    QCOMPARE(entry.pickLineAccount(picked, code).ok, detail);
    QCOMPARE(entry.line(picked)->code, detail ? code : QString());
    QCOMPARE(entry.line(picked)->name.isEmpty(), !detail);
}

void TstVouchers::headerAccountCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("level-1 bank itself") << "102" << true << "银行存款...";
    // Spaces are trimmed, and a sub-account's label joins its parent's name with its own.
    QTest::newRow("bank sub-account") << " 10201 " << true << "银行存款-工行...";
    QTest::newRow("cash") << "101" << true << "现金...";
    QTest::newRow("not cash or bank") << "50101" << false << "科目不正确！";
    QTest::newRow("empty") << "" << false << "科目不正确！";
    // A code under 102 that is not in the chart gets a different message from a code that is not a
    // cash or bank account at all.
    QTest::newRow("under bank but missing") << "10299" << false << "科目信息不存在！";
}

void TstVouchers::headerAccountCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const Outcome o = entry.setSkDfkm(typed);
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.message, message);
    // The payment header check gives the same messages as the receipt one.
    QCOMPARE(entry.setFkDfkm(typed).message, message);
}

void TstVouchers::lineAmountsAreYuanAndFen_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("two decimals") << "100.01" << true;
    QTest::newRow("negative fen") << "-0.01" << true;
    QTest::newRow("less than a fen") << "100.004" << false;
    QTest::newRow("half a fen") << "0.005" << false;
    QTest::newRow("negative, less than a fen") << "-0.0001" << false;
}

void TstVouchers::lineAmountsAreYuanAndFen()
{
    QFETCH(QString, amount);
    QFETCH(bool, accepted);
    test::TestBooks books;
    makeChart(books);
    // A department must exist so that the department calls below can run at all.
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','','')");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const Money m = money(qPrintable(amount));
    const qint64 id = entry.addRow(VoucherKind::Transfer);
    QVERIFY(entry.setLineAccount(id, "50101").ok);
    QCOMPARE(entry.setAmount(id, m).ok, accepted);
    QCOMPARE(entry.setAmount(id, m, AmountSide::Credit).ok, accepted);
    QCOMPARE(entry.setTransferAmounts(id, m, Money()).ok, accepted);
    QCOMPARE(entry.setTransferAmounts(id, Money(), m).ok, accepted);
    QCOMPARE(entry.addDepartmentAmount(id, "01", m, 1).ok, accepted);
    // A valid row with 1 is added, so that modifyDepartmentAmount has a row to change.
    QVERIFY(entry.addDepartmentAmount(id, "01", money("1"), 1).ok);
    const qint64 row = entry.openDepartments(id)->rows.first().id;
    QCOMPARE(entry.modifyDepartmentAmount(row, "01", m).ok, accepted);
}

void TstVouchers::subFenLinesAreNeverStored()
{
    // A transfer of 100.004 against 100 balanced "to the fen" and left every ledger after it
    // 0.004 apart. Lines written before amounts were limited are refused at saving.
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    keyLines(entry, VoucherKind::Transfer, {{"50101", "转出", "100", "0"}, {"50102", "转入", "0", "100"}});
    // The stored amount is set directly in the work table to 1000040 ten-thousandths, i.e.
    // 100.004, which no amount setter would accept.
    books.db().execSql("update work.zw_pztmp set k_je=1000040 where k_je<>0");
    const SaveResult r = entry.saveZzpz(header("2014-03-15"));
    QVERIFY(!r.outcome.ok);
    // The save checks the decimals itself and refuses before writing anything, keeping both lines.
    QVERIFY(r.outcome.message.contains(QStringLiteral("两位小数")));
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 0);
    QCOMPARE(entry.lines(VoucherKind::Transfer).size(), 2);
}

void TstVouchers::amountsBeyondTheLimitAreRefused()
{
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const qint64 id = entry.addRow(VoucherKind::Transfer);
    const Money max = VoucherEntry::maxLineAmount();
    QVERIFY(entry.setAmount(id, max).ok);
    // Setting the credit side clears the debit side, as the next check shows.
    QVERIFY(entry.setAmount(id, -max, AmountSide::Credit).ok);
    QCOMPARE(entry.line(id)->amount, Money());
    QCOMPARE(entry.line(id)->amount2, -max);
    // One fen beyond the limit is refused on either side and through either setter.
    QVERIFY(!entry.setAmount(id, max + money("0.01")).ok);
    QVERIFY(!entry.setTransferAmounts(id, Money(), -max - money("0.01")).ok);
    QCOMPARE(entry.amountOf(id, AmountSide::Credit), -max); // unchanged by the refusals

    // Every line within its limit, but ninety-one of them add up past the largest amount.
    test::TestBooks other;
    makeChart(other);
    VoucherEntry many(other.db(), other.session(), other.entrySession());
    // Each of the 91 lines carries the largest line amount, so every line passes on its own and
    // only their sum is refused.
    QList<Line> lines(91, Line{"50101", "大额", "0", "0"});
    // The largest amount is turned back into text so that keyLines can parse it with money().
    const QByteArray largest = max.toPlainText().toLatin1();
    for (Line &l : lines)
        l.debit = largest.constData();
    keyLines(many, VoucherKind::Payment, lines);
    const SaveResult r = many.save(VoucherKind::Payment, header("2014-03-15"));
    QVERIFY(!r.outcome.ok);
    QCOMPARE(r.outcome.message, QStringLiteral("凭证合计金额超出范围！"));
    QCOMPARE(count(other.db(), "select count(*) from zw_pz"), 0);
}

void TstVouchers::departmentRules()
{
    test::TestBooks books;
    makeChart(books);
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','',''),('02','财务科','','')");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    QVERIFY(entry.departmentsAvailable().ok);
    QCOMPARE(entry.departments().size(), 2);

    const qint64 receipt = entry.addRow(VoucherKind::Receipt);
    entry.setAmount(receipt, money("100"));
    QVERIFY(!entry.openDepartments(receipt)); // not for a line without an account
    entry.setLineAccount(receipt, "401");
    DepartmentSplit s = *entry.openDepartments(receipt);
    QCOMPARE(s.total, Money()); // no split yet: the total starts at 0
    QCOMPARE(s.side, 2);
    QVERIFY(s.sideFixed);
    QCOMPARE(entry.addDepartmentAmount(receipt, "01", Money(), 2).message, QStringLiteral("发生额不能为0！"));
    // The side passed as 1 is ignored: the row is stored on side 2.
    QVERIFY(entry.addDepartmentAmount(receipt, "01", money("60"), 1).ok); // side fixed at 贷
    QVERIFY(entry.addDepartmentAmount(receipt, "01", money("20"), 1).ok); // added up
    QVERIFY(entry.addDepartmentAmount(receipt, "02", money("40"), 1).ok);
    s = *entry.openDepartments(receipt);
    QCOMPARE(s.rows.size(), 2);
    // 01 received 60 and then 20, which become one row of 80. With 02's 40 the split totals 120.
    QCOMPARE(s.rows.at(1).amount, money("80"));
    QCOMPARE(s.rows.at(1).departmentName, QStringLiteral("工会办"));
    QCOMPARE(s.rows.at(1).side, 2);
    QCOMPARE(s.total, money("120"));
    QCOMPARE(entry.modifyDepartmentAmount(s.rows.at(1).id, "01", Money()).message, QStringLiteral("发生额不能为0！"));
    // After confirming, 45 + 40 = 85 becomes the line's amount.
    QVERIFY(entry.modifyDepartmentAmount(s.rows.at(1).id, "01", money("45")).ok);
    QVERIFY(entry.confirmDepartments(receipt, 2).ok);
    WorkLine l = *entry.line(receipt);
    QCOMPARE(l.amount, money("85"));
    QVERIFY(l.departments);
    QCOMPARE(l.departmentCell, QStringLiteral("是"));

    // Deleting every row and confirming sets the amount to 0 and clears the mark.
    const auto split = entry.openDepartments(receipt);
    // The split is opened again before every row of it is deleted.
    QVERIFY(split);
    for (const DepartmentAmount &d : split->rows)
        QVERIFY(entry.deleteDepartmentAmount(d.id));
    QVERIFY(entry.confirmDepartments(receipt, 2).ok);
    l = *entry.line(receipt);
    QCOMPARE(l.amount, Money());
    QVERIFY(!l.departments);
    QVERIFY(l.departmentCell.isEmpty());

    // Payment lines are fixed at 借; a transfer line takes the chosen side.
    const qint64 payment = entry.addRow(VoucherKind::Payment);
    entry.setLineAccount(payment, "50101");
    QCOMPARE(entry.openDepartments(payment)->side, 1);
    const qint64 transfer = entry.addRow(VoucherKind::Transfer);
    entry.setLineAccount(transfer, "50102");
    entry.setTransferAmounts(transfer, Money(), money("7"));
    s = *entry.openDepartments(transfer);
    QCOMPARE(s.side, 2);
    QVERIFY(!s.sideFixed);
    // The side given to confirmDepartments decides where the total goes: 2 puts 30 into amount2,
    // and 1 moves it to amount and clears amount2.
    QVERIFY(entry.addDepartmentAmount(transfer, "02", money("30"), 2).ok);
    QVERIFY(entry.confirmDepartments(transfer, 2).ok);
    QCOMPARE(entry.line(transfer)->amount, Money());
    QCOMPARE(entry.line(transfer)->amount2, money("30"));
    QVERIFY(entry.confirmDepartments(transfer, 1).ok);
    QCOMPARE(entry.line(transfer)->amount, money("30"));
    QCOMPARE(entry.line(transfer)->amount2, Money());
}

void TstVouchers::departmentRowsOfOthersCannotBeChanged()
{
    test::TestBooks books;
    makeChart(books);
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','','')");
    books.makeOperator("bob", "", "1111111111");
    SessionState bobSession = books.session();
    bobSession.operatorName = QStringLiteral("bob");
    VoucherEntry admin(books.db(), books.session(), books.entrySession());
    // bob works in an entry session of his own on the same connection.
    const EntrySession bobEntry = EntrySession::start(books.db(), QStringLiteral("bob"));
    VoucherEntry bob(books.db(), bobSession, bobEntry);
    const qint64 line = admin.addRow(VoucherKind::Receipt);
    admin.setLineAccount(line, "401");
    QVERIFY(admin.addDepartmentAmount(line, "01", money("60"), 2).ok);
    const qint64 row = admin.openDepartments(line)->rows.first().id;

    const QString gone = QStringLiteral("部门发生额不存在！");
    // bob's change gets the message for a missing row, and admin's total is unchanged.
    QCOMPARE(bob.modifyDepartmentAmount(row, "01", money("5")).message, gone);
    QCOMPARE(admin.openDepartments(line)->total, money("60"));
    QVERIFY(admin.deleteDepartmentAmount(row));
    // Once the row is deleted, admin gets the same message for it.
    QCOMPARE(admin.modifyDepartmentAmount(row, "01", money("5")).message, gone);
}

// A summary over the limit used to be cut at 64 UTF-16 units, which split an emoji into U+FFFD.
void TstVouchers::longSummariesAreRefusedNotCut()
{
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const qint64 id = entry.addRow(VoucherKind::Receipt);
    // 64 emoji are 128 UTF-16 units and are still accepted, so the limit counts characters. The
    // spaces around them are trimmed.
    const QString emoji = QString("🎉").repeated(64);
    QVERIFY(entry.setSummary(id, " " + emoji + " ").ok);
    QCOMPARE(entry.line(id)->summary, emoji);
    QCOMPARE(entry.setSummary(id, QString(65, QChar(u'摘'))).message, QStringLiteral("摘要不能超过64个字！"));
    QCOMPARE(entry.setSummary(id, "两行\n摘要").message, QStringLiteral("摘要不能含有换行或控制字符！"));
    QCOMPARE(entry.line(id)->summary, emoji); // the refusals left it as it was
}

void TstVouchers::splitLineKeepsItsAmount_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal");      // of the change itself
    QTest::addColumn<QString>("saveRefusal");  // of the save after it
    const QString amount = VoucherEntry::msgSplitLineAmount();
    const QString outOfStep = VoucherEntry::msgSplitOutOfStep(1);
    QTest::newRow("payment amount changed") << 2 << "amount" << amount << "";
    QTest::newRow("transfer debit changed") << 3 << "amount" << amount << "";
    QTest::newRow("transfer moved to the credit side") << 3 << "credit" << amount << "";
    QTest::newRow("same amount again") << 2 << "same" << "" << "";
    QTest::newRow("department added, window left") << 2 << "add" << "" << outOfStep;
    QTest::newRow("department deleted, window left") << 3 << "delete" << "" << outOfStep;
    QTest::newRow("department changed and confirmed") << 2 << "confirm" << "" << "";
}

void TstVouchers::splitLineKeepsItsAmount()
{
    QFETCH(int, kind);
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    QFETCH(QString, saveRefusal);
    test::TestBooks books;
    makeChart(books);
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','',''),('02','财务科','','')");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const VoucherKind k = VoucherKind(kind);
    keyLines(entry, k, {{"50101", "慰问", "0", "0"}});
    const qint64 id = entry.lines(k).first().id;
    // 50 + 30 = 80 is confirmed, so the line holds 80.
    QVERIFY(entry.addDepartmentAmount(id, "01", money("50"), 1).ok);
    QVERIFY(entry.addDepartmentAmount(id, "02", money("30"), 1).ok);
    QVERIFY(entry.confirmDepartments(id, 1).ok);
    // The transfer needs a credit of 80 to balance the split line.
    if (k == VoucherKind::Transfer) // the other side of the voucher
        keyLines(entry, k, {{"10201", "付出", "0", "80"}});

    Outcome o = Outcome::success();
    // The rows are snapshotted before the change; the delete and confirm cases pick their row from
    // this snapshot.
    const DepartmentSplit split = *entry.openDepartments(id);
    if (change == QLatin1String("amount"))
        o = entry.setAmount(id, money("100"));
    else if (change == QLatin1String("credit"))
        o = entry.setAmount(id, money("80"), AmountSide::Credit);
    else if (change == QLatin1String("same"))
        o = entry.setAmount(id, money("80"));
    else if (change == QLatin1String("add"))
        QVERIFY(entry.addDepartmentAmount(id, "02", money("20"), 1).ok);
    else if (change == QLatin1String("delete"))
        QVERIFY(entry.deleteDepartmentAmount(split.rows.first().id));
    else if (change == QLatin1String("confirm")) {
        QVERIFY(entry.modifyDepartmentAmount(split.rows.first().id, "02", money("70")).ok);
        QVERIFY(entry.confirmDepartments(id, 1).ok);
    }
    // `o` stays a success for add, delete and confirm, which change only the split and not the
    // line's amount.
    QCOMPARE(o.message, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(entry.line(id)->amount, money("80")); // unchanged

    const SaveResult r = entry.save(k, header("2014-03-15"));
    QCOMPARE(r.outcome.message, saveRefusal);
    if (!saveRefusal.isEmpty()) {
        QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 0);
        return;
    }
    // What is stored: the line's amount and a split that adds up to it.
    const qint64 stored = r.storedIds.first();
    // k_jf + k_df of the stored line; one of the two is always 0 here.
    const qint64 line = books.db().lookupValue("select k_jf+k_df from zw_pz where k_id=?", {stored}).toLongLong();
    const qint64 splitSum = books.db().lookupValue("select sum(k_je) from zw_pzdept where k_id=?", {stored}).toLongLong();
    QCOMPARE(splitSum, line);
    // Worked: the confirm case changes one row so that the split totals 120 and the line follows
    // it; every other stored case keeps 80.
    QCOMPARE(line, money(change == QLatin1String("confirm") ? "120" : "80").units());
}

void TstVouchers::departmentsCopiedToNewIdentities()
{
    test::TestBooks books;
    makeChart(books);
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','',''),('02','财务科','','')");
    // Earlier lines push the identities of the stored rows away from the working ids.
    for (int i = 0; i < 7; ++i)
        books.storeVoucherLine("2014-02-01", i + 1, i + 1, "1", "50101", {}, money("1"));
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    const qint64 first = entry.addRow(VoucherKind::Payment);
    entry.setLineAccount(first, "50101");
    entry.setSummary(first, "分部门");
    entry.addDepartmentAmount(first, "01", money("60"), 1);
    entry.addDepartmentAmount(first, "02", money("40"), 1);
    entry.confirmDepartments(first, 1);
    const qint64 deleted = entry.addRow(VoucherKind::Payment);
    // This line's split must not be stored, because the line is deleted.
    entry.addDepartmentAmount(deleted, "01", money("5"), 1);
    entry.deleteLine(deleted);
    const qint64 escaped = entry.addRow(VoucherKind::Payment); // split entered, window left with Esc
    entry.setLineAccount(escaped, "50102");
    entry.setSummary(escaped, "未确认");
    entry.setAmount(escaped, money("9"));
    entry.addDepartmentAmount(escaped, "02", money("9"), 1);

    const SaveResult r = entry.saveFkpz(header("2014-03-15"));
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    // The first line and the escaped line are stored; the deleted line is not.
    QCOMPARE(r.storedIds.size(), 2);
    QVERIFY(r.storedIds.first() != first);
    QSqlQuery q = books.db().openSelect("select k_id,k_bm,k_je,k_jdfx,k_zz from zw_pzdept order by id");
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString()}
                    .join('|');
    const QString id = QString::number(r.storedIds.first());
    // Only the first line's two rows are copied, to its stored id, as 600000 and 400000. The
    // escaped line's unconfirmed split is not stored.
    QCOMPARE(rows, (QStringList{id + "|01|600000|1|admin", id + "|02|400000|1|admin"}));
    QCOMPARE(books.db().lookupValue("select k_bm from zw_pz where k_id=?", {r.storedIds.first()}), QStringLiteral("1"));
    // The work split table is emptied once the save succeeds.
    QCOMPARE(count(books.db(), "select count(*) from work.zw_pzdepttmp"), 0);
}

void TstVouchers::withoutDepartmentsTheWindowIsRefused()
{
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    // No department exists in these books, so the split window is refused.
    QCOMPARE(entry.departmentsAvailable().message, VoucherEntry::msgNoDepartments());
    const qint64 id = entry.addRow(VoucherKind::Receipt);
    QVERIFY(!entry.addDepartmentAmount(id, "01", money("1"), 2).ok);
}

void TstVouchers::engineErrorRollsBackTheWholeSave()
{
    test::TestBooks books;
    makeChart(books);
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','','')");
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    keyLines(entry, VoucherKind::Receipt, {{"401", "第一行", "10", "0"}, {"50101", "第二行", "20", "0"}});
    const qint64 split = entry.lines(VoucherKind::Receipt).last().id;
    entry.addDepartmentAmount(split, "01", money("20"), 2);
    entry.confirmDepartments(split, 2);
    keyLines(entry, VoucherKind::Receipt, {{"401", "", "3", "0"}}); // blank: removal must be undone too
    // The department copy of the second line fails after the first rows are written.
    failWhen(books.db(), "boom", "before insert on zw_pzdept", {}, "磁盘已满");

    const SaveResult r = entry.saveSkpz(header("2014-03-15"));
    QVERIFY(!r.outcome.ok);
    QVERIFY(r.engineError);
    QVERIFY2(r.outcome.message.contains("磁盘已满"), qPrintable(r.outcome.message));
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 0);
    // All three lines are back, including the blank one the save had removed, and the split row is
    // back too.
    QCOMPARE(entry.lines(VoucherKind::Receipt).size(), 3);
    QCOMPARE(count(books.db(), "select count(*) from work.zw_pzdepttmp"), 1);

    stopFailing(books.db(), "boom");
    // Serial 1 again: the failed save used no number. This time the blank line is dropped and two
    // lines are written.
    const SaveResult again = entry.saveSkpz(header("2014-03-15"));
    QVERIFY2(again.outcome.ok, qPrintable(again.outcome.message));
    QCOMPARE(again.serial, 1);
    QCOMPARE(again.linesWritten, 2);
    QCOMPARE(count(books.db(), "select count(*) from zw_pzdept"), 1);
}

// The server ends the desk's connection (its working lines go with it), once while the desk
// is keying and once while its voucher is being written: each time the save, connected again,
// says the voucher was not stored, and every working line of every tab, with its department
// split, is there to be saved again.
void TstVouchers::lostConnectionKeepsTheKeyedLines()
{
    if (!test::onServer())
        QSKIP("only a server connection can go away");
    test::TestBooks books;
    makeChart(books);
    SqlConnection &db = books.db();
    db.execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','','')");
    VoucherEntry entry(db, books.session(), books.entrySession());
    keyLines(entry, VoucherKind::Receipt, {{"401", "会费", "10", "0"}, {"50101", "退回", "20", "0"}});
    const qint64 split = entry.lines(VoucherKind::Receipt).last().id;
    QVERIFY(entry.addDepartmentAmount(split, "01", money("20"), 2).ok);
    QVERIFY(entry.confirmDepartments(split, 2).ok);
    keyLines(entry, VoucherKind::Transfer, {{"50102", "另一张", "5", "0"}});
    // What the window shows after its last keystroke.
    QCOMPARE(entry.lines(VoucherKind::Transfer).size(), 1);
    const QList<WorkLine> receipt = entry.lines(VoucherKind::Receipt);
    // A second connection, used to end the desk's server process from outside.
    SqlConnection admin(QStringLiteral("tst_vouchers_admin"));
    admin.openServer({test::serverTestUrl(), QString()});
    auto linesAreBack = [&] {
        const QList<WorkLine> back = entry.lines(VoucherKind::Receipt);
        QCOMPARE(back.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back[i].id, receipt[i].id);
            QCOMPARE(back[i].code, receipt[i].code);
            QCOMPARE(back[i].summary, receipt[i].summary);
            QCOMPARE(back[i].amount, receipt[i].amount);
            QCOMPARE(back[i].departments, receipt[i].departments);
        }
        QCOMPARE(entry.openDepartments(split)->total, money("20"));
        QCOMPARE(entry.lines(VoucherKind::Transfer).size(), 1);
        QCOMPARE(count(db, "select count(*) from zw_pz"), 0);
    };

    for (const char *when : {"while keying", "while writing"}) {
        // The desk's server process before the break; after the save a new one must be in its
        // place.
        const QString before = db.lookupValue("select pg_backend_pid()");
        if (QByteArray(when) == "while keying") {
            // The desk's backend is ended from the other connection. QTRY_COMPARE waits until it
            // is gone, so the save meets a dead connection.
            admin.lookupValue("select pg_terminate_backend(cast(? as integer))", {before});
            QTRY_COMPARE(admin.lookupValue("select count(*) from pg_catalog.pg_stat_activity where pid=cast(? as integer)",
                                           {before}),
                         QStringLiteral("0"));
        } else {
            // The session ends as the second line is written, after the first one was.
            db.execSql("create function qv_test_kill() returns trigger language plpgsql as "
                       "$body$ begin perform pg_terminate_backend(pg_backend_pid()); return new; end $body$");
            // The trigger fires on the second line (k_hang 2) and ends its own backend in the
            // middle of the save's transaction.
            db.execSql("create trigger qv_kill before insert on zw_pz for each row when (new.k_hang=2) "
                       "execute function qv_test_kill()");
        }
        const SaveResult r = entry.saveSkpz(header("2014-03-15"));
        QVERIFY2(!r.outcome.ok, when);
        // In both cases the save reports the voucher as not stored and reconnects.
        QCOMPARE(r.interrupted, InterruptedSave::NotStored);
        QVERIFY2(r.outcome.message.contains(QStringLiteral("连接已断开")) &&
                     r.outcome.message.contains(QStringLiteral("这张凭证没有保存")),
                 qPrintable(r.outcome.message));
        QVERIFY(db.lookupValue("select pg_backend_pid()") != before);
        linesAreBack();
    }

    // A line keyed now takes a new identity; saved again, the voucher is stored whole.
    db.execSql("drop trigger qv_kill on zw_pz");
    keyLines(entry, VoucherKind::Receipt, {{"401", "补录", "3", "0"}});
    // The new line's id is past the restored ids, so it cannot collide with them.
    QVERIFY(entry.lines(VoucherKind::Receipt).last().id > split);
    const SaveResult again = entry.saveSkpz(header("2014-03-15"));
    QVERIFY2(again.outcome.ok, qPrintable(again.outcome.message));
    QCOMPARE(again.interrupted, InterruptedSave::None);
    QCOMPARE(again.serial, 1);
    QCOMPARE(again.linesWritten, 3);
    // Worked: 10 + 20 + 3 = 33, stored as 330000.
    QCOMPARE(count(db, "select sum(k_df) from zw_pz"), 330000);
    QCOMPARE(count(db, "select count(*) from zw_pzdept"), 1);
}

void TstVouchers::commitWhoseAnswerIsLostCountsAsStored()
{
    if (!test::onServer())
        QSKIP("only a server connection can go away");
    test::TestBooks books;
    makeChart(books);
    CommitCutter between(test::serverTestUrl());
    // The schema name follows '#' in the set name. The desk joins that same schema through the
    // go-between.
    const QString schema = books.setName().section(QLatin1Char('#'), 1);
    SqlConnection desk(QStringLiteral("tst_vouchers_desk"));
    desk.openServer(serverlocation::parse(between.url() + QLatin1Char('#') + schema));
    // A session of the desk's own, on the desk connection, since work lines belong to a session.
    const EntrySession session = EntrySession::start(desk, "admin");
    VoucherEntry entry(desk, books.session(), session);
    keyLines(entry, VoucherKind::Receipt, {{"401", "会费", "10", "0"}, {"50101", "退回", "20", "0"}});

    // The voucher is committed, but the desk loses its connection before it hears so.
    between.arm();
    const SaveResult r = entry.saveSkpz(header("2014-03-15"));
    // The go-between has dropped the server's answer to the commit.
    QVERIFY(between.cut());
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    // The save reconnects, finds the voucher stored whole, reports success, and names the date and
    // serial in its message.
    QCOMPARE(r.interrupted, InterruptedSave::StoredWhole);
    QVERIFY2(r.outcome.message.contains(QStringLiteral("已经完整保存（2014-03-15，流水号 1）")), qPrintable(r.outcome.message));
    QCOMPARE(r.serial, 1);
    QCOMPARE(r.linesWritten, 2);
    // Read through books.db(), a connection that does not pass through the go-between.
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 2);
    QCOMPARE(count(books.db(), "select sum(k_df) from zw_pz"), 300000); // 10 + 20
    QVERIFY(entry.lines(VoucherKind::Receipt).isEmpty()); // the desk starts the next voucher

    // The next voucher is a voucher of its own: nothing is stored twice.
    keyLines(entry, VoucherKind::Receipt, {{"401", "会费", "7", "0"}});
    const SaveResult next = entry.saveSkpz(header("2014-03-15"));
    QVERIFY2(next.outcome.ok, qPrintable(next.outcome.message));
    QCOMPARE(next.interrupted, InterruptedSave::None);
    // Serial 2: serial 1 was stored by the commit whose answer was lost.
    QCOMPARE(next.serial, 2);
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 3);
    QCOMPARE(count(books.db(), "select sum(k_df) from zw_pz"), 370000); // 10 + 20 + 7
}

void TstVouchers::operatorsKeepTheirOwnLines()
{
    test::TestBooks books;
    makeChart(books);
    books.makeOperator("bob", "", "1111111111");
    SessionState bobSession = books.session();
    bobSession.operatorName = QStringLiteral("bob");
    VoucherEntry admin(books.db(), books.session(), books.entrySession());
    const EntrySession bobEntry = EntrySession::start(books.db(), "bob");
    VoucherEntry bob(books.db(), bobSession, bobEntry);
    keyLines(admin, VoucherKind::Receipt, {{"401", "管理员的", "1", "0"}});
    keyLines(bob, VoucherKind::Receipt, {{"401", "bob的", "2", "0"}, {"50101", "", "0", "0"}});
    const qint64 adminLine = admin.lines(VoucherKind::Receipt).first().id;

    QCOMPARE(bob.lines(VoucherKind::Receipt).size(), 2);
    QVERIFY(!bob.deleteLine(adminLine));
    QVERIFY(!bob.line(adminLine));
    // The result is not checked here; the check on admin's summary below shows nothing changed.
    bob.setSummary(adminLine, "改");
    QVERIFY(!bob.setAmount(adminLine, money("9")).ok);
    // initValue clears only the lines of bob's own session.
    QVERIFY(bob.initValue().ok); // bob starts afresh ...
    QCOMPARE(admin.lines(VoucherKind::Receipt).size(), 1); // ... admin's line stays
    QCOMPARE(admin.line(adminLine)->summary, QStringLiteral("管理员的"));

    keyLines(bob, VoucherKind::Receipt, {{"50102", "bob的", "2", "0"}});
    const SaveResult r = bob.saveSkpz(header("2014-03-15"));
    QVERIFY(r.outcome.ok);
    // The stored line's k_zz is the saving operator.
    QCOMPARE(books.db().lookupValue("select k_zz from zw_pz"), QStringLiteral("bob"));
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 1);
    QCOMPARE(admin.lines(VoucherKind::Receipt).size(), 1);
}

void TstVouchers::sessionsOfOneOperatorKeepTheirOwnLines()
{
    test::TestBooks books;
    makeChart(books);
    // A script and an entry window of the same operator at the same time.
    const EntrySession window = EntrySession::start(books.db(), "admin");
    const EntrySession script = EntrySession::start(books.db(), "admin");
    QVERIFY(window.id() != script.id());
    VoucherEntry w(books.db(), books.session(), window);
    VoucherEntry c(books.db(), books.session(), script);
    QVERIFY(w.initValue().ok);
    keyLines(w, VoucherKind::Receipt, {{"401", "窗口的", "1", "0"}, {"50101", "窗口的", "2", "0"}});
    const qint64 windowLine = w.lines(VoucherKind::Receipt).first().id;
    // Starting the script's session clears nothing of the window's live lines.
    QVERIFY(c.initValue().ok); // starting the script clears nothing of the live window
    QCOMPARE(w.lines(VoucherKind::Receipt).size(), 2);
    keyLines(c, VoucherKind::Receipt, {{"401", "脚本的", "5", "0"}});
    QCOMPARE(c.lines(VoucherKind::Receipt).size(), 1);
    QVERIFY(!c.line(windowLine));
    QVERIFY(!c.deleteLine(windowLine));
    QVERIFY(!c.setAmount(windowLine, money("9")).ok);
    QVERIFY(!c.setLineAccount(windowLine, "50102").ok);

    const SaveResult saved = c.saveSkpz(header("2014-03-15"));
    QVERIFY2(saved.outcome.ok, qPrintable(saved.outcome.message));
    QCOMPARE(saved.linesWritten, 1);
    QCOMPARE(w.lines(VoucherKind::Receipt).size(), 2); // the save started afresh only its own session
    // Worked: the script's 1 line and the window's 2 make 3.
    QCOMPARE(w.saveSkpz(header("2014-03-15")).linesWritten, 2);
    QCOMPARE(count(books.db(), "select count(*) from zw_pz"), 3);
}

void TstVouchers::linesOfEndedSessionsAreCleared()
{
    test::TestBooks books;
    makeChart(books);
    books.makeOperator("bob", "", "1111111111");
    SessionState bobState = books.session();
    bobState.operatorName = QStringLiteral("bob");
    books.db().execSql("insert into zw_dept (k_dh,k_mc,k_jc,k_mjf) values ('01','工会办','','')");
    EntrySession crashed = EntrySession::start(books.db(), "admin");
    const EntrySession alive = EntrySession::start(books.db(), "admin");
    const EntrySession bob = EntrySession::start(books.db(), "bob");
    EntrySession bobCrashed = EntrySession::start(books.db(), "bob");
    {
        VoucherEntry a(books.db(), books.session(), crashed);
        VoucherEntry b(books.db(), books.session(), alive);
        VoucherEntry c(books.db(), bobState, bob);
        VoucherEntry d(books.db(), bobState, bobCrashed);
        // Each session keys one transfer line with a department split, so every session owns lines
        // in both work tables.
        for (VoucherEntry *e : {&a, &b, &c, &d}) {
            keyLines(*e, VoucherKind::Transfer, {{"50101", "行", "3", "0"}});
            const qint64 line = e->lines(VoucherKind::Transfer).first().id;
            QVERIFY(e->addDepartmentAmount(line, "01", money("3"), 1).ok);
        }
    }
    // Lines an earlier release left in the books file: from before sessions existed (no
    // session), and of a killed run (below).
    books.db().execSql("insert into main.zw_pztmp (k_kmdh,k_zy,k_je,k_je2,k_pzzl,k_zz) values ('401','旧',1,0,'1','admin')");
    crashed.end();    // the process is gone: its lock can be taken
    bobCrashed.end(); // another operator's: left for that operator
    // A killed process leaves its lock file behind, naming a process that no longer runs.
    const QString killedId = QStringLiteral("killed-session");
    {
        // The lock file of a session named killedId, in the folder EntrySession uses for its
        // locks.
        const QString lockPath = EntrySession::lockFolder(books.db()) + '/' + killedId + ".lock";
        QByteArray content;
        {
            // QLockFile writes its process id on the first line. The content is read while the
            // lock is held, and the file is removed again when `mine` is destroyed.
            QLockFile mine(lockPath);
            QVERIFY(mine.tryLock(0));
            QFile f(lockPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll();
        }
        QProcess gone;
        gone.start("true");
        QVERIFY(gone.waitForStarted(10000));
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        // The first line now names a finished process, so the lock looks left behind by a dead
        // run.
        content.replace(0, content.indexOf('\n'), QByteArray::number(pid));
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        books.db().execSql("insert into main.zw_pztmp (k_kmdh,k_zy,k_je,k_je2,k_pzzl,k_zz,k_session) "
                           "values ('401','被终止的',1,0,'1','admin',?)",
                           {killedId});
    }
    // Starting admin's next session clears admin's lines whose lock can be taken, plus every row
    // of main.zw_pztmp. alive's lines stay, and both of bob's stay.
    const EntrySession next = EntrySession::start(books.db(), "admin");
    QVERIFY(VoucherEntry(books.db(), books.session(), next).initValue().ok);
    QCOMPARE(column(books.db(), "select k_session from work.zw_pztmp where k_zz='admin'"), QStringList{alive.id()});
    QCOMPARE(column(books.db(), "select k_session from work.zw_pzdepttmp where k_zz='admin'"),
             QStringList{alive.id()});
    QCOMPARE(count(books.db(), "select count(*) from main.zw_pztmp"), 0);
    QCOMPARE(count(books.db(), "select count(*) from work.zw_pztmp where k_zz='bob'"), 2);
    QCOMPARE(count(books.db(), "select count(*) from work.zw_pzdepttmp where k_zz='bob'"), 2);
}

void TstVouchers::listingAndPrintReading()
{
    test::TestBooks books;
    makeChart(books);
    VoucherEntry entry(books.db(), books.session(), books.entrySession());
    // Worked: 1200.5 + -0.5 makes a credit total of 1200.
    keyLines(entry, VoucherKind::Receipt, {{"401", "会费", "1200.5", "0"}, {"50101", "退回", "-0.5", "0"}});
    QVERIFY(entry.saveSkpz(header("2014-03-05", "10201")).outcome.ok);
    keyLines(entry, VoucherKind::Transfer, {{"50101", "转", "3", "0"}, {"50102", "转", "0", "3"}});
    QVERIFY(entry.saveZzpz(header("2014-03-02")).outcome.ok);
    // The account of a stored line is removed from the chart.
    books.db().execSql("delete from zw_kmzh where k_kmdh='50101'"); // a stored line's account gone from the chart

    const QList<voucherstore::VoucherListRow> list = voucherstore::listMonth(books.db(), "2014-03");
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).date, QStringLiteral("2014-03-02"));
    // Listed in date order, so the transfer dated 03-02 comes first even though it was saved
    // second.
    QCOMPARE(list.at(0).serial, 2);
    QCOMPARE(list.at(0).kind, VoucherKind::Transfer);
    QCOMPARE(list.at(1).creditTotal, money("1200"));
    QCOMPARE(list.at(1).counterAccount, QStringLiteral("10201"));
    QCOMPARE(list.at(1).lines, 2);
    QVERIFY(voucherstore::listMonth(books.db(), "2014-04").isEmpty());

    QCOMPARE(voucherstore::kindOf(books.db(), "2014-03-05", 1), VoucherKind::Receipt);
    // Nothing is found for serial 2 on 03-05, although March holds a serial 2 on 03-02.
    QVERIFY(!voucherstore::kindOf(books.db(), "2014-03-05", 2));
    QCOMPARE(voucherstore::printTotal(books.db(), "2014-03-05", 1, VoucherKind::Receipt), money("1200"));
    // Serial 1 of February is another voucher: it adds nothing to March's serial 1.
    books.storeVoucherLine("2014-02-05", 1, 1, voucherKindCode(VoucherKind::Receipt), "401", Money(), money("77"));
    QCOMPARE(voucherstore::printTotal(books.db(), "2014-03-05", 1, VoucherKind::Receipt), money("1200"));
    QCOMPARE(voucherstore::printTotal(books.db(), "2014-02-05", 1, VoucherKind::Receipt), money("77"));
    QCOMPARE(voucherstore::counterAccountName(books.db(), "2014-03-05", 1), QStringLiteral("10201--工行"));
    const RowTable lines = voucherstore::printLines(books.db(), "2014-03-05", 1);
    QStringList names;
    for (int r = 0; r < lines.rowCount(); ++r)
        names << lines.value(r, "k_kmqc").toString();
    // The line whose account is gone is still listed and is named by its code.
    QCOMPARE(names, (QStringList{"会费收入", "50101"})); // the line stays, named by its code
    // Amounts are Money because zw_pz declares them so; other columns keep their stored values.
    QCOMPARE(lines.value(0, "k_df").value<Money>(), money("1200.5"));
    QCOMPARE(lines.value(1, "k_df").value<Money>(), money("-0.5"));
    QCOMPARE(lines.value(0, "k_lsh").toInt(), 1);
    QCOMPARE(lines.value(0, "k_rq").toString(), QStringLiteral("2014-03-05"));
}

QTEST_GUILESS_MAIN(TstVouchers)
#include "tst_vouchers.moc"
