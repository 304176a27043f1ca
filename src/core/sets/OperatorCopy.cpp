/*
 * Copies one operator account into several account sets through a single DataModule. Each target's
 * books are opened in turn, and the AccountPut answer of Operators::putAccount becomes one report
 * line per set.
 */
#include "sets/OperatorCopy.h"

#include "db/DataModule.h"
#include "db/DbError.h"

namespace qv::operatorcopy {

namespace {

QString describe(AccountPut put, const QString &name)
{
    // Refused, and any value the cases do not name, falls through to the closing message.
    switch (put) {
    case AccountPut::Added:
        return QStringLiteral("已增加操作员“%1”。").arg(name);
    case AccountPut::Replaced:
        return QStringLiteral("已替换操作员“%1”的密码和权限。").arg(name);
    case AccountPut::Updated:
        return QStringLiteral("操作员“%1”的权限相同，密码已改为复制来的密码。").arg(name);
    case AccountPut::Unchanged:
        return QStringLiteral("操作员“%1”已与复制来的相同，未改动。").arg(name);
    case AccountPut::Refused:
        break;
    }
    return QStringLiteral("已有操作员“%1”，其权限不同，未改动。").arg(name);
}

} // namespace

QList<SetResult> copyInto(const QString &home, const OperatorAccount &account, const QString &from,
                          const QList<Target> &targets, bool replace, const QString &byOperator)
{
    QList<SetResult> out;
    DataModule dm(home);
    for (const Target &t : targets) {
        SetResult r;
        r.target = t;
        try {
            dm.openAccountDb(t.dbName);
            r.put = Operators(dm.account(), byOperator).putAccount(account, from, replace);
            // A refusal still counts as the set being reached: ok is false, but failed stays
            // false.
            r.ok = r.put != AccountPut::Refused;
            r.message = describe(r.put, account.name);
        } catch (const DbError &e) {
            r.failed = true;
            r.message = QStringLiteral("帐套不能写入：%1").arg(e.message());
        }
        // This runs after success and after a DbError alike, so the next target is opened on a
        // closed DataModule.
        dm.closeAccountDb();
        out << r;
    }
    return out;
}

} // namespace qv::operatorcopy
