#pragma once

#include "masterdata/Operators.h"

#include <QList>
#include <QString>

namespace qv {

// An accounting centre keeps its committees' books under its own operator: the operator's
// account (stored password hash and rights) is copied from one set into sets the centre already
// keeps, so that one password opens them all.
namespace operatorcopy {

// A set to copy into: its file in data/ or its place on a server, and its name for the report.
struct Target {
    QString dbName;
    QString title;
};

// What became of one target.
struct SetResult {
    Target target;
    bool ok = false;     // the set holds the copied account now
    bool failed = false; // the set could not be opened or written (put says nothing then)
    AccountPut put = AccountPut::Refused;
    QString message; // what happened, in words
};

// Copies the account into each target in turn: each set opened as a desk opens its books, the
// account put in one transaction of its own (Operators::putAccount, recorded in the set's change
// log under `byOperator`, naming `from`). A set that cannot be opened, or that has an operator of
// the name with other rights while `replace` is not given, is reported and left as it was; the
// others go on.
QList<SetResult> copyInto(const QString &home, const OperatorAccount &account, const QString &from,
                          const QList<Target> &targets, bool replace, const QString &byOperator);

} // namespace operatorcopy
} // namespace qv
