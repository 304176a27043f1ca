// Books on a PostgreSQL server against the server's own floor and against the books file:
//
//   - a voucher save on the server beside one INSERT committed with synchronous_commit on (the
//     least a durable write costs there), measured in turns in the same run;
//   - eight desks (processes, each with its own connection) saving into one month of one set at
//     once, against one desk alone; and eight desks each saving into a set of its own;
//   - closing a month and the year's detail ledger of the large demo books, on the server and on
//     the books file;
//   - reading 20 sets of one server one after another as consolidation does, through one
//     connection turned from set to set, against a connection of its own for each set.
//
//   bench_server [URL] [VOUCHERS] [--large-only | --reading-only]
//
// Without a URL it starts a throw-away server of its own (scripts/pg-test-server.sh, with its
// commits synced to the disk as a real server's are) and stops it at the end; where none can be
// started it says so and ends without measuring. With a URL it makes its sets there (schemas
// zt_N, dropped at the end). VOUCHERS is the size of the large books (50,000). With --large-only
// it measures the large books alone, with --reading-only the reading of many sets alone.

#include "BenchSupport.h"

#include "books/Closing.h"
#include "books/Ledgers.h"
#include "common/MemoryUse.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/ServerLocation.h"
#include "db/SqlConnection.h"
#include "demo/DemoBooks.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "sets/AccountSets.h"
#include "statements/StatementEngine.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

const QString kYear = QStringLiteral("2015");
const QString kSaveDate = QStringLiteral("2015-06-10");
const QString kWorkDate = QStringLiteral("2015-06-20");

QString ms(double value) { return QString::number(value, 'f', value < 10 ? 2 : 0); }
QString ratio(double value) { return QString::number(value, 'f', 2); }

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The throw-away server: started in a temporary folder, stopped and removed at the end.
class OwnServer {
public:
    bool start(QString *why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        // Under root the server runs as another user, who must reach its folder in here.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                                QFile::ExeOther);
        m_folder = m_dir.filePath(QStringLiteral("pg"));
        QProcess p;
        p.start(QStringLiteral(QV_SCRIPTS_DIR "/pg-test-server.sh"), {QStringLiteral("start"), m_folder,
                                                                       QStringLiteral("durable")});
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            if (why->isEmpty())
                *why = p.errorString();
            return false;
        }
        m_started = true;
        QFile f(m_folder + QStringLiteral("/url"));
        if (!f.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("the server wrote no URL");
            return false;
        }
        m_url = QString::fromUtf8(f.readAll()).trimmed();
        return true;
    }
    ~OwnServer()
    {
        if (m_started)
            QProcess::execute(QStringLiteral(QV_SCRIPTS_DIR "/pg-test-server.sh"), {QStringLiteral("stop"), m_folder});
    }
    QString url() const { return m_url; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_url;
    bool m_started = false;
};

// Logs admin in to a set of the catalog of `home`, working in June.
void login(DataModule &dm, SessionState &session, const QString &dbName, const QString &setName,
           const QString &workDate = kWorkDate)
{
    const Outcome o = logon::login(dm, session, dbName, setName, QStringLiteral("admin"), QString(), workDate);
    if (!o.ok)
        qFatal("login to %s failed: %s", qPrintable(dbName), qPrintable(o.message));
}

QString makeSet(DataModule &dm, const QString &name, const QString &url)
{
    accountsets::NewSet wanted;
    wanted.names = {name, QStringLiteral("第二纺织厂工会"), QStringLiteral("纺织工会"), QStringLiteral("赵会计")};
    wanted.startDate = kYear + QStringLiteral("-01-01");
    wanted.serverUrl = url;
    const accountsets::Created made = accountsets::create(dm, wanted);
    if (!made.outcome.ok)
        qFatal("making a set failed: %s", qPrintable(made.outcome.message));
    return made.dbName;
}

// A desk keying and saving one-line receipts of June.
class Desk {
public:
    Desk(const QString &home, const QString &dbName, const QString &setName) : m_dm(home)
    {
        login(m_dm, m_session, dbName, setName);
        m_entrySession = EntrySession::start(m_dm.account(), m_session.operatorName);
        m_entry = std::make_unique<VoucherEntry>(m_dm.account(), m_session, m_entrySession);
        if (!m_entry->initValue())
            qFatal("voucher entry refused");
        m_header.date = kSaveDate;
        m_header.headerAccount = m_entry->tabDefaults(VoucherKind::Receipt, kSaveDate).headerAccount;
    }
    ~Desk()
    {
        m_entry->clearWork();
        m_entrySession.end();
    }
    SqlConnection &db() { return m_dm.account(); }

    void key(qint64 yuan)
    {
        VoucherEntry::KeyingBatch keying(*m_entry);
        const qint64 id = m_entry->addRow(VoucherKind::Receipt);
        m_entry->setSummary(id, QStringLiteral("会费"));
        if (!m_entry->setLineAccount(id, QStringLiteral("401")))
            qFatal("account 401 refused");
        m_entry->setAmount(id, Money::fromYuan(yuan));
        keying.commit();
    }
    void save()
    {
        const SaveResult r = m_entry->save(VoucherKind::Receipt, m_header);
        if (!r)
            qFatal("save refused: %s", qPrintable(r.outcome.message));
    }

private:
    DataModule m_dm;
    SessionState m_session;
    EntrySession m_entrySession;
    std::unique_ptr<VoucherEntry> m_entry;
    VoucherHeader m_header;
};

// One desk of the many: logs in, says "ready", waits for a line on its input, keys and saves
// `count` receipts and prints how long that took.
int runDesk(const QString &home, const QString &dbName, const QString &setName, int count, int base)
{
    Desk desk(home, dbName, setName);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= count; ++i) {
        desk.key(base + i);
        desk.save();
    }
    std::printf("%.3f\n", double(t.nsecsElapsed()) / 1e6);
    return 0;
}

// Starts one desk process per set (dbName and name; a set may be named more than once), lets
// them go together and gives the vouchers saved per second by all of them.
double desksThroughput(const QString &home, const QList<std::pair<QString, QString>> &sets, int each)
{
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int d = 0; d < sets.size(); ++d) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--desk"), home, sets.at(d).first, sets.at(d).second, QString::number(each),
                  QString::number(100000 * (d + 1))});
        desks.push_back(std::move(p));
    }
    for (auto &p : desks) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(120000))
                qFatal("a desk did not start");
        p->readLine();
    }
    QElapsedTimer t;
    t.start();
    for (auto &p : desks)
        p->write("go\n");
    for (auto &p : desks) {
        p->closeWriteChannel();
        if (!p->waitForFinished(600000) || p->exitCode() != 0)
            qFatal("a desk failed");
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    return double(each) * double(sets.size()) / seconds;
}

// The server's floor: one row inserted and committed on a connection of its own, no
// transaction around it, synchronous_commit on. Prepared once, as the program's statements are.
class Floor {
public:
    explicit Floor(const QString &url)
    {
        m_conn = PQconnectdb(url.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("floor connection: %s", PQerrorMessage(m_conn));
        exec("set synchronous_commit to on");
        exec("drop table if exists qv_bench_floor");
        exec("create table qv_bench_floor (id bigint generated by default as identity primary key, k_zy text, "
             "k_je bigint)");
        PQclear(PQprepare(m_conn, "floor", "insert into qv_bench_floor (k_zy,k_je) values ($1,$2)", 2, nullptr));
    }
    ~Floor()
    {
        exec("drop table if exists qv_bench_floor");
        PQfinish(m_conn);
    }
    double once(int i)
    {
        const QByteArray amount = QByteArray::number(i * 10000);
        const char *values[2] = {"会费", amount.constData()};
        QElapsedTimer t;
        t.start();
        PGresult *r = PQexecPrepared(m_conn, "floor", 2, values, nullptr, nullptr, 0);
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("floor insert: %s", PQresultErrorMessage(r));
        PQclear(r);
        return elapsed;
    }

private:
    void exec(const char *sql)
    {
        PGresult *r = PQexec(m_conn, sql);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("%s: %s", sql, PQresultErrorMessage(r));
        PQclear(r);
    }
    PGconn *m_conn = nullptr;
};

struct LargeFigures {
    double monthMedian = 0; // closing one month, the median of the twelve
    double months = 0;      // the twelve together
    double detail = 0;      // the year's detail ledger of the busiest account, median of 5
    double detailAll = 0;   // the year's detail ledger of every account, once
    int detailRows = 0;
};

LargeFigures measureLarge(SqlConnection &db, const SessionState &session)
{
    LargeFigures f;
    std::vector<double> monthly;
    for (int m = 1; m <= 12; ++m) {
        const BooksPeriod period{QStringLiteral("%1-%2-15").arg(kYear).arg(m, 2, 10, QLatin1Char('0')), kYear,
                                 session.codeLevels(), session.operatorName};
        QElapsedTimer t;
        t.start();
        const Outcome o = closing::closeMonth(db, period);
        if (!o.ok)
            qFatal("closing refused: %s", qPrintable(o.message));
        monthly.push_back(double(t.nsecsElapsed()) / 1e6);
        f.months += monthly.back();
    }
    f.monthMedian = median(monthly);
    const QString busiest = db.lookupValue(QStringLiteral(
        "select k_kmdh from zw_mxz where k_flag='0' and k_kmdh not in ('101','102') group by k_kmdh "
        "order by count(*) desc, k_kmdh limit 1"));
    f.detail = bench::medianMs(5, [&] { f.detailRows = int(ledgers::detailLedger(db, {kYear, {}}, busiest).size()); });
    f.detailAll = bench::medianMs(1, [&] { ledgers::detailLedger(db, {kYear, {}}); });
    return f;
}

// Reading the sets of one server one after another, as consolidation does: each opened only to
// read, the operator's stored password and the month's balance sheet read. Through one
// connection turned from set to set, and with a connection of its own for each set (how it was
// read before); medians of 5 rounds, in turns.
struct ReadingFigures {
    int sets = 20;
    double oneConnection = 0;
    double connectionEach = 0;
};

ReadingFigures measureReading(const QString &url, QStringList &made)
{
    ReadingFigures f;
    const QString home = bench::freshHome();
    QStringList names;
    {
        DataModule dm(home);
        for (int i = 1; i <= f.sets; ++i)
            names << makeSet(dm, QStringLiteral("基层工会%1").arg(i), url);
    }
    made << names;
    auto readAll = [&](bool connectionEach) {
        DataModule reader(home);
        for (const QString &name : names) {
            if (connectionEach)
                reader.closeAccountDb();
            reader.openAccountDbForReading(name);
            reader.lookupValue(QStringLiteral("select u_pwd from zw_user where u_name='admin'"));
            StatementEngine(reader.account()).monthRows(StatementKind::Balance, kYear + QStringLiteral("-03"));
        }
    };
    readAll(false); // warm
    std::vector<double> one, each;
    for (int round = 0; round < 5; ++round) {
        one.push_back(bench::medianMs(1, [&] { readAll(false); }));
        each.push_back(bench::medianMs(1, [&] { readAll(true); }));
    }
    f.oneConnection = median(one);
    f.connectionEach = median(each);
    return f;
}

// The large demo books, made in a data home of their own (as a file, or on the server).
struct LargeBooks {
    QString home;
    QString dbName;
    double buildSeconds = 0;
};

LargeBooks makeLarge(const QString &url, int vouchers)
{
    LargeBooks b;
    b.home = bench::freshHome();
    demobooks::Options options;
    options.year = kYear;
    options.vouchers = vouchers;
    options.closeMonths = false;
    options.serverUrl = url;
    QElapsedTimer t;
    t.start();
    const demobooks::Created made = demobooks::createDemoSet(b.home, options);
    if (!made.outcome.ok)
        qFatal("demo books: %s", qPrintable(made.outcome.message));
    b.buildSeconds = double(t.nsecsElapsed()) / 1e9;
    b.dbName = made.dbName;
    return b;
}

// The schemas this run made on a server it was given.
void dropSchemas(const QString &url, const QStringList &dbNames)
{
    try {
        SqlConnection db(QStringLiteral("bench_server_cleanup"));
        db.openServer({url, QString()});
        for (const QString &name : dbNames) {
            const ServerLocation location = serverlocation::parse(name);
            if (serverlocation::isSetSchema(location.schema))
                db.execSql(QStringLiteral("drop schema if exists ") + location.schema + QStringLiteral(" cascade"));
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "cleanup: %s\n", qPrintable(e.message()));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--desk") && args.size() == 6)
        return runDesk(args.at(1), args.at(2), args.at(3), args.at(4).toInt(), args.at(5).toInt());

    QString url;
    int vouchers = demobooks::voucherCount(demobooks::Size::Large);
    bool largeOnly = false, readingOnly = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--large-only"))
            largeOnly = true;
        else if (a == QLatin1String("--reading-only"))
            readingOnly = true;
        else if (serverlocation::isServerUrl(a))
            url = a;
        else if (a.toInt() > 0)
            vouchers = std::max(120, a.toInt());
    }
    OwnServer own;
    const bool given = !url.isEmpty();
    if (!given) {
        QString why;
        if (!own.start(&why)) {
            std::printf("bench_server: skipped, no PostgreSQL server could be started (%s)\n", qPrintable(why));
            return 0;
        }
        // A database of the bench's own, sorted as the server books documentation asks.
        SqlConnection admin(QStringLiteral("bench_server_admin"));
        admin.openServer({own.url(), QString()});
        admin.execSql(QStringLiteral("create database qv_bench template template0 encoding 'UTF8' locale 'C'"));
        url = own.url();
        url.replace(QStringLiteral("/postgres?"), QStringLiteral("/qv_bench?"));
    }
    QStringList made;
    const QString setName = QStringLiteral("保存测试");

    if (!largeOnly) {
        const ReadingFigures reading = measureReading(url, made);
        bench::Table table({"reading the sets of one server", "ms", "ms per set", "× one connection"});
        table.add({QStringLiteral("%1 sets through one connection").arg(reading.sets), ms(reading.oneConnection),
                   ms(reading.oneConnection / reading.sets), "1.00"});
        table.add({QStringLiteral("%1 sets, a connection for each").arg(reading.sets), ms(reading.connectionEach),
                   ms(reading.connectionEach / reading.sets), ratio(reading.connectionEach / reading.oneConnection)});
        table.print();
        std::printf("\n");
        std::fflush(stdout);
    }
    if (readingOnly) {
        if (given)
            dropSchemas(url, made);
        return 0;
    }
    if (!largeOnly) {
        // ---- a voucher save beside the floor -------------------------------------------------
        const QString home = bench::freshHome();
        QString saveSet;
        {
            DataModule dm(home);
            saveSet = makeSet(dm, setName, url);
        }
        made << saveSet;
        std::vector<double> saves, floors, keying;
        {
            Desk desk(home, saveSet, setName);
            Floor floor(url);
            for (int i = 1; i <= 20; ++i) { // warm: statements prepared, caches filled
                desk.key(i);
                desk.save();
                floor.once(i);
            }
            for (int i = 1; i <= 300; ++i) {
                floors.push_back(floor.once(i));
                keying.push_back(bench::medianMs(1, [&] { desk.key(1000 + i); }));
                saves.push_back(bench::medianMs(1, [&] { desk.save(); }));
            }
        }
        const double save = median(saves), floorMs = median(floors);

        // ---- eight desks ----------------------------------------------------------------------
        const int each = 60;
        const std::pair<QString, QString> shared{saveSet, setName};
        const double one = desksThroughput(home, {shared}, each);
        const double eight = desksThroughput(home, QList<std::pair<QString, QString>>(8, shared), each);
        QList<std::pair<QString, QString>> ownSets;
        {
            DataModule dm(home);
            for (int d = 0; d < 8; ++d) {
                const QString name = setName + QString::number(d + 1);
                ownSets.append({makeSet(dm, name, url), name});
                made << ownSets.last().first;
            }
        }
        const double eightOwn = desksThroughput(home, ownSets, each);

        bench::Table saving({"measure", "ms", "target", "ratio"});
        saving.add({"server floor: one INSERT committed (median of 300)", ms(floorMs), "", "1.00"});
        saving.add({"voucher save of one line (median of 300)", ms(save), "≤ 3× floor", ratio(save / floorMs)});
        saving.add({"  keying its line (not part of the save)", ms(median(keying)), "",
                    ratio(median(keying) / floorMs)});
        saving.print();
        std::printf("\n");
        bench::Table desks({"desks", "vouchers/s", "target", "× one desk"});
        desks.add({"one desk, one set", QString::number(one, 'f', 0), "", "1.00"});
        desks.add({"eight desks, one month of one set", QString::number(eight, 'f', 0), "≥ 4×", ratio(eight / one)});
        desks.add({"eight desks, a set each", QString::number(eightOwn, 'f', 0), "", ratio(eightOwn / one)});
        desks.print();
        std::printf("\n");
        std::fflush(stdout);
    }

    // ---- the large books: closing and the detail ledger ----------------------------------
    const LargeBooks onFile = makeLarge(QString(), vouchers);
    const LargeBooks onServer = makeLarge(url, vouchers);
    made << onServer.dbName;
    LargeFigures file, server;
    {
        DataModule dm(onFile.home);
        SessionState session;
        login(dm, session, onFile.dbName, demobooks::setName(), kYear + QStringLiteral("-12-20"));
        file = measureLarge(dm.account(), session);
    }
    {
        DataModule dm(onServer.home);
        SessionState session;
        login(dm, session, onServer.dbName, demobooks::setName(), kYear + QStringLiteral("-12-20"));
        server = measureLarge(dm.account(), session);
    }
    std::printf("large books: %d vouchers; made in %.0f s as a file, %.0f s on the server\n", vouchers,
                onFile.buildSeconds, onServer.buildSeconds);
    bench::Table large({"measure", "file ms", "server ms", "target", "server / file"});
    large.add({"closing a month (median of the twelve)", ms(file.monthMedian), ms(server.monthMedian), "≤ 2×",
               ratio(server.monthMedian / file.monthMedian)});
    large.add({"closing the twelve months", ms(file.months), ms(server.months), "", ratio(server.months / file.months)});
    large.add({QStringLiteral("detail ledger, busiest account, the year (%1 rows)").arg(file.detailRows), ms(file.detail),
               ms(server.detail), "≤ 2×", ratio(server.detail / file.detail)});
    large.add({"detail ledger, every account, the year", ms(file.detailAll), ms(server.detailAll), "",
               ratio(server.detailAll / file.detailAll)});
    large.print();

    if (given)
        dropSchemas(url, made);
    return 0;
}
