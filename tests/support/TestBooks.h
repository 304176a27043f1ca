#pragma once

#include "common/Money.h"
#include "db/DataModule.h"
#include "session/AppContext.h"
#include "session/SessionState.h"

#include <QTemporaryDir>
#include <memory>

namespace qv {
class EntrySession;
}

namespace qv::test {

// A throw-away data home with the catalog and the default account set, a data module on
// it and its own session with admin logged in at the given working date. QUORVANE_HOME points at it while it lives.
// The default set's standard chart is removed unless asked for, so tests build their own.
class TestBooks {
public:
    explicit TestBooks(const QString &workDate = QStringLiteral("2014-03-15"), bool keepStandardChart = false);
    ~TestBooks();

    QString home() const { return m_dir.path(); }
    // The open set's name in the catalog: "cwgl.mdb", or "URL#schema" on the test server.
    QString setName() const { return m_serverSet.isEmpty() ? QStringLiteral("cwgl.mdb") : m_serverSet; }
    DataModule &dm() { return *m_dm; }
    SqlConnection &db() { return m_dm->account(); }
    SessionState &session() { return m_session; }
    // The books and their session, as windows and core calls take them.
    AppContext ctx() { return AppContext(*m_dm, m_session); }
    // A voucher entry session of the logged-in operator, started on first use.
    const EntrySession &entrySession();

    // A row of the chart of accounts of the working year (or `year`), with full name and parent.
    void makeAccount(const QString &code, const QString &name, const QString &accountClass = QStringLiteral("1"),
                     int kind = 3, const QString &side = QStringLiteral("1"), const QString &year = QString());
    // A stored voucher line, written directly (no checks): date, serial, kind number, kind.
    void storeVoucherLine(const QString &date, int serial, int kindNumber, const QString &kind,
                          const QString &code, Money debit, Money credit);
    // A second operator with the given voucher rights string and password.
    void makeOperator(const QString &name, const QString &password, const QString &zwcl);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    std::unique_ptr<DataModule> m_dm;
    SessionState m_session;
    std::unique_ptr<EntrySession> m_entrySession;
    QString m_serverSet;
};

// Makes the engine fail a statement: a trigger `name` that refuses `event` ("before insert on
// zw_pz") with `message`, for the rows meeting `condition` (over new.* or old.*; empty for
// every row). Written for the engine the books are on.
void failWhen(SqlConnection &db, const QString &name, const QString &event, const QString &condition,
              const QString &message);

// Removes a trigger failWhen made.
void stopFailing(SqlConnection &db, const QString &name);

// The core's tests run on the books file, or, when QV_TEST_SERVER names a server's URL
// (the test server CTest starts), on a set of their own on that server.
QString serverTestUrl();
bool onServer();

// An exact amount from its text; fails the test on bad text.
Money money(const char *text);

} // namespace qv::test
