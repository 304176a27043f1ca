/*
 * Builds a throwaway data home for a test, logs on as admin to the default account set, and offers
 * helpers that write accounts, voucher lines and operators straight into the tables and make
 * chosen statements fail through triggers. When QV_TEST_SERVER is set, the default set is copied
 * into a fresh schema on that server, and the destructor drops it. Otherwise the set's file inside
 * the data home is used. QUORVANE_HOME points at the temporary directory for the object's lifetime
 * and gets its earlier value back afterwards.
 */
#include "TestBooks.h"

#include "common/Dates.h"
#include "db/DataHome.h"
#include "db/DbError.h"
#include "db/ServerLocation.h"
#include "masterdata/AccountTree.h"
#include "session/Logon.h"
#include "session/PasswordHash.h"
#include "vouchers/EntrySession.h"

#include <QCoreApplication>
#include <QTest>

namespace qv::test {

TestBooks::TestBooks(const QString &workDate, bool keepStandardChart)
{
    // Set before any logon or makeOperator hashes a password.
    PasswordHash::setFastForTests(true);
    // qgetenv gives a null array when the variable is unset; the destructor uses isNull to tell
    // unset from empty.
    m_oldHome = qgetenv("QUORVANE_HOME");
    qputenv("QUORVANE_HOME", m_dir.path().toUtf8());
    datahome::ensure(m_dir.path());
    m_dm = std::make_unique<DataModule>(m_dir.path());
    QString dbName = QStringLiteral("cwgl.mdb");
    if (onServer()) {
        // The default set lives in a schema of its own on the test server instead of its file.
        static int made = 0;
        // The static counter keeps names distinct within one process and the pid keeps them
        // distinct between processes; pid 4321 on the third instance gives "#zt_43210003".
        m_serverSet = serverTestUrl() + QStringLiteral("#zt_%1%2").arg(QCoreApplication::applicationPid()).arg(++made, 4, 10, QLatin1Char('0'));
        try {
            SqlConnection conn(QStringLiteral("test-books-server"));
            conn.openServer(serverlocation::parse(m_serverSet), true);
            datahome::fillDefaultSet(conn);
        } catch (const DbError &e) {
            qFatal("test books on the server: %s", qPrintable(e.message()));
        }
        {
            CatalogScope catalog(*m_dm);
            // Points the catalog's default-set row at the server schema instead of the file, so
            // the logon below opens the schema.
            m_dm->catalog().execSql(QStringLiteral("update zw_ztxx set zt_dbname=? where zt_dbname='cwgl.mdb'"), {m_serverSet});
        }
        dbName = m_serverSet;
    }
    const Outcome ok = logon::login(*m_dm, m_session, dbName,
                                    QStringLiteral("系统默认帐套"), QStringLiteral("admin"), QString(), workDate);
    if (!ok.ok)
        qFatal("test books: admin login failed");
    // Removes every row of zw_kmzh, so a test starts with an empty chart unless it asks to keep
    // the standard one.
    if (!keepStandardChart)
        m_dm->execSql(QStringLiteral("delete from zw_kmzh"));
}

TestBooks::~TestBooks()
{
    // The entry session was started on db(), so it is released before the data module that owns
    // that connection.
    m_entrySession.reset();
    m_dm.reset();
    if (!m_serverSet.isEmpty()) {
        try {
            SqlConnection conn(QStringLiteral("test-books-server"));
            const ServerLocation location = serverlocation::parse(m_serverSet);
            // Opened with no schema, since the schema is the thing being dropped; cascade removes
            // everything in it.
            conn.openServer({location.url, QString()});
            conn.execSql(QStringLiteral("drop schema if exists ") + location.schema + QStringLiteral(" cascade"));
        } catch (const DbError &e) {
            // Only warns, so a failed clean-up does not abort the test run.
            qWarning("test books: %s", qPrintable(e.message()));
        }
    }
    if (m_oldHome.isNull())
        qunsetenv("QUORVANE_HOME");
    else
        qputenv("QUORVANE_HOME", m_oldHome);
}

const EntrySession &TestBooks::entrySession()
{
    // Started on first use and reused by later calls.
    if (!m_entrySession)
        m_entrySession = std::make_unique<EntrySession>(EntrySession::start(db(), session().operatorName));
    return *m_entrySession;
}

void TestBooks::makeAccount(const QString &code, const QString &name, const QString &accountClass, int kind,
                            const QString &side, const QString &year)
{
    const QString y = year.isEmpty() ? session().workYear : year;
    const CodeLevels levels = session().codeLevels();
    // The first-level code is the prefix up to boundary(1): if that boundary is 4, code "100201"
    // stores "1002". The new row gets k_mjf '1'; the parent row, if any, is changed to '2' in the
    // same year.
    db().execSql(QStringLiteral("insert into zw_kmzh (k_kmdh,k_km,k_kmlx,k_mjf,k_gbf,k_zzdh,k_mxzdh,k_zhzl,k_jdfx,"
                                "k_ye,k_jf,k_df,k_nian,k_bm,k_rb,k_yb) values (?,?,?,'1','2',?,?,?,?,0,0,0,?,'','2','2')"),
                 {code, name, accountClass, code.left(levels.boundary(1)), code, kind, side, y});
    const QString parent = levels.parentOf(code);
    if (!parent.isEmpty())
        db().execSql(QStringLiteral("update zw_kmzh set k_mjf='2' where k_kmdh=? and k_nian=?"), {parent, y});
    // Runs after the insert, so the tree helpers find the new row.
    accounttree::updateParentCode(db(), levels, code);
    accounttree::buildFullName(db(), levels, y, code, name);
}

void TestBooks::storeVoucherLine(const QString &date, int serial, int kindNumber, const QString &kind,
                                 const QString &code, Money debit, Money credit)
{
    // Each call writes one line, with k_hang 1. The day is the two characters at offset 8, as in a
    // yyyy-MM-dd string, and amounts are stored as Money units.
    db().execSql(QStringLiteral("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,"
                                "k_jf,k_df,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq) values "
                                "(?,?,?,?,?,?,1,?,'test','0',?,?,'admin','2','2','2','2',?)"),
                 {dates::year(date), dates::month(date), date.mid(8, 2), kind, serial, kindNumber, code,
                  debit.units(), credit.units(), date});
}

void TestBooks::makeOperator(const QString &name, const QString &password, const QString &zwcl)
{
    // The password is stored only as its hash, made in the test hash mode.
    db().execSql(QStringLiteral("insert into zw_user (u_name,u_pwd,k_bm,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,"
                                "u_mr) values (?,?,'',?,'','','000000','000000','000000000','0')"),
                 {name, PasswordHash::hash(password), zwcl});
}

// `event` must name the table. For example, ("t1", "before insert on zw_pz", "new.k_lsh=5",
// "boom") makes the SQLite trigger "create trigger t1 before insert on zw_pz when new.k_lsh=5
// begin select raise(abort,'boom'); end". On the server, one shared function raises its first
// trigger argument and is replaced on each call.
void failWhen(SqlConnection &db, const QString &name, const QString &event, const QString &condition,
              const QString &message)
{
    if (!db.isServer()) {
        db.execSql(QStringLiteral("create trigger %1 %2 %3 begin select raise(abort,'%4'); end")
                       .arg(name, event, condition.isEmpty() ? QString() : QStringLiteral("when ") + condition, message));
        return;
    }
    db.execSql(QStringLiteral("create or replace function qv_test_fail() returns trigger language plpgsql as "
                              "$body$ begin raise exception '%', tg_argv[0]; end $body$"));
    db.execSql(QStringLiteral("create trigger %1 %2 for each row %3 execute function qv_test_fail('%4')")
                   .arg(name, event, condition.isEmpty() ? QString() : QStringLiteral("when (") + condition + QLatin1Char(')'),
                        message));
}

void stopFailing(SqlConnection &db, const QString &name)
{
    if (!db.isServer()) {
        db.execSql(QStringLiteral("drop trigger ") + name);
        return;
    }
    // A server trigger is dropped through its table, so the table is looked up from the trigger
    // name in the catalog.
    const QString table = db.lookupValue(QStringLiteral("select c.relname from pg_catalog.pg_trigger t join pg_catalog.pg_class c "
                                                        "on c.oid=t.tgrelid where t.tgname=?"),
                                         {name});
    db.execSql(QStringLiteral("drop trigger %1 on %2").arg(name, table));
}

QString serverTestUrl() { return qEnvironmentVariable("QV_TEST_SERVER"); }

bool onServer() { return !serverTestUrl().isEmpty(); }

Money money(const char *text)
{
    const auto m = Money::parse(QString::fromUtf8(text));
    // An unparsable literal stops the whole test at once instead of yielding an empty amount.
    if (!m)
        qFatal("bad money literal %s", text);
    return *m;
}

} // namespace qv::test
