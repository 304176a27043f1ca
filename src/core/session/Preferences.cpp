/*
 * Reads and writes two per-set values kept in single-row tables of the account set. Each setter
 * counts the rows inside a transaction, inserts the first row when there is none, and otherwise
 * updates every row.
 */
#include "session/Preferences.h"

#include "db/SqlConnection.h"
#include "db/Transaction.h"

namespace qv::preferences {

QString skinName(SqlConnection &account)
{
    // Takes the lowest-id row's value and trims it before returning.
    return account.lookupValue(QStringLiteral("select skin_name from zw_skin order by id")).trimmed();
}

void setSkinName(SqlConnection &account, const QString &name, const QString &operatorName)
{
    Transaction tx(account);
    if (account.lookupValue(QStringLiteral("select count(*) from zw_skin")).toInt() == 0)
        account.execSql(QStringLiteral("insert into zw_skin (skin_name,a_name) values (?,?)"), {name, operatorName});
    else
        account.execSql(QStringLiteral("update zw_skin set skin_name=?"), {name});
    tx.commit();
}

bool autoPrint(SqlConnection &account)
{
    // Only "1" after trimming means on; any other value, or no row, means off.
    return account.lookupValue(QStringLiteral("select cs_autoprin from zw_xtcs order by id")).trimmed() ==
           QLatin1String("1");
}

void setAutoPrint(SqlConnection &account, bool on)
{
    Transaction tx(account);
    // Off is stored as "2". autoPrint reads that as off, because only "1" counts as on.
    const QString flag = on ? QStringLiteral("1") : QStringLiteral("2");
    // The row count and the write share one transaction, so the insert-or-update choice holds
    // until the commit.
    if (account.lookupValue(QStringLiteral("select count(*) from zw_xtcs")).toInt() == 0)
        account.execSql(QStringLiteral("insert into zw_xtcs (cs_autoprin) values (?)"), {flag});
    else
        account.execSql(QStringLiteral("update zw_xtcs set cs_autoprin=?"), {flag});
    tx.commit();
}

} // namespace qv::preferences
