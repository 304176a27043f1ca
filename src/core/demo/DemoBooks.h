#pragma once

#include "common/Outcome.h"
#include "masterdata/Operators.h"

#include <QString>
#include <QStringList>

namespace qv {

class SqlConnection;

// Demo books: a believable year of a trade-union committee, the same for the same seed. The
// desktop program's new users look at them, and the benchmarks build their large books from them.
namespace demobooks {

// The account-set name of the demo books in the catalog.
QString setName();

// The two operators the demo books add beside admin (whose password stays empty).
QString makerName();    // enters the vouchers
QString reviewerName(); // reviews them and closes the months
QString demoPassword(); // the password of both

enum class Size { Small, Large };
// Small: about 600 vouchers; large: 50,000 vouchers with about 200,000 lines.
int voucherCount(Size size);

using OperatorAccount = qv::OperatorAccount;
// The operator's account in the books; throws DbError when there is no such operator.
OperatorAccount operatorAccount(SqlConnection &db, const QString &name);

struct Options {
    QString year;       // "yyyy"
    int vouchers = 600; // spread evenly over the twelve months
    quint32 seed = 1;
    // Every month but the last reviewed and closed, the five statements generated for each closed
    // month, and some vouchers of the last month left unreviewed. Without it every voucher is
    // reviewed and nothing is closed (the books a closing benchmark starts from).
    bool closeMonths = true;
    // The set's name and its unit's names; the demo committee's when empty.
    QString setName;
    QString unitName;
    QString unitShortName;
    // Empty: the books are a file in the data folder; else they are made on this server (URL).
    QString serverUrl;
    // When named: this account is put into the books as it is, replacing an operator of the
    // same name (the built-in admin keeps being the built-in one).
    OperatorAccount centreOperator;
};

struct Contents {
    int accounts = 0;
    int vouchers = 0;
    qint64 lines = 0;
    int departments = 0;
    int cheques = 0;
    int closedMonths = 0;
    int statements = 0; // generated statement months (five a closed month)
};

// Fills books that hold only what a new account set starts with (the seed rows, the standard
// chart of the year and the statement templates): sub-accounts with opening balances,
// departments, the two operators, common summaries, the year's vouchers, the cheque register,
// then reviews and closes as the options say. Throws DbError on an engine error.
Contents fill(SqlConnection &db, const Options &options);

struct Created {
    Outcome outcome;
    QString dbName; // cwgl_NNNNNN.mdb in the data folder, or URL#zt_NNNNNN on a server
    Contents contents;
};

// Creates the account set "演示帐套" in the data home as the account-set catalog creates any set
// (the next number, its own cwgl_NNNNNN.mdb) and fills it; a failure while filling removes the
// set again. Refused, with nothing written, when the catalog already lists a set of that name:
// the demo books are made once, and a second run would only add a look-alike to the login list.
Created createDemoSet(const QString &home, const Options &options);

// An accounting centre's demo: `count` small committees' books ("演示基层工会01", …), each of
// `options` with its own seed (options.seed, +1, …), for trying consolidated statements; the
// centre's operator (options.centreOperator) is put into each of them.
// Stops at the first refusal (a name already in the catalog), keeping the sets made before it.
QList<Created> createCentre(const QString &home, const Options &options, int count);

} // namespace demobooks
} // namespace qv
