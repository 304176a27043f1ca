/*
 * Carries out the logon steps on a DataModule and a SessionState. login opens the chosen account
 * set only when needed, checks the password against zw_user, fills the session and then copies the
 * set's catalog row into it. checkPassword is the check login uses, and it replaces a matching
 * clear-text password with its hash. changePassword checks the confirmation and the current
 * password, then writes the new hash and a changelog entry in one transaction on the account set.
 * Catalog reads run inside a CatalogScope.
 */
#include "session/Logon.h"

#include "changelog/ChangeLog.h"
#include "common/TextSanitizer.h"
#include "db/DataModule.h"
#include "db/Transaction.h"
#include "session/PasswordHash.h"
#include "session/SessionState.h"
#include "session/Settings.h"

namespace qv::logon {

// Looks the row up by session.curDbName, so that field must already be set; login sets it just
// before the call.
void loadAccountSetInfo(DataModule &dm, SessionState &session)
{
    // The help address is refreshed even when no catalog row is found below.
    session.helpUrl = settings::helpUrl();
    CatalogScope scope(dm);
    QSqlQuery q = dm.catalog().openSelect(
        QStringLiteral("select zt_name,dw_name,dw_jc,zt_cwfzr,zt_kmjc1,zt_kmjc2,zt_kmjc3,zt_kmjc4,zt_kmjc5,"
                       "zt_kmjc6 from zw_ztxx where zt_dbname=? order by id"),
        {session.curDbName});
    // With no catalog row, the names and code lengths keep their old values, so a fresh session
    // keeps the default lengths 3,2,2,2,2,2.
    if (!q.next())
        return;
    session.setName = q.value(0).toString();
    session.unitName = q.value(1).toString();
    session.unitShortName = q.value(2).toString();
    session.finManager = q.value(3).toString();
    // A blank or non-numeric zt_kmjc column gives 0 for that level.
    for (int i = 0; i < 6; ++i)
        session.codeLen[i] = q.value(4 + i).toString().trimmed().toInt();
}

QList<ComboItem> accountSets(DataModule &dm)
{
    CatalogScope scope(dm);
    return fillCatalogCombo(dm.catalog(), QStringLiteral("zw_ztxx"), QStringLiteral("zt_name"),
                            QStringLiteral("zt_sn"), QStringLiteral("zt_dbname"));
}

QStringList operatorNames(SqlConnection &account)
{
    QStringList out;
    for (const ComboItem &item : fillPlainCombo(account, QStringLiteral("zw_user"), QStringLiteral("u_name"),
                                                QString(), false, QStringLiteral("id")))
        out << item.text;
    return out;
}

bool checkPassword(SqlConnection &account, const QString &operatorName, const QString &typedPassword)
{
    // Uses the same trimming and sanitising as the text that was hashed, so typing "abc " matches
    // a hash made from "abc".
    const QString password = sanitizeText(typedPassword.trimmed());
    QSqlQuery q = account.openSelect(QStringLiteral("select id,u_pwd from zw_user where u_name=? order by id"),
                                     {operatorName});
    // Several rows may share a name. Each is tried in id order, and the first that matches wins;
    // NULL passwords are skipped.
    while (q.next()) {
        const QVariant stored = q.value(1);
        if (stored.isNull())
            continue;
        const QString storedText = stored.toString();
        if (!PasswordHash::verify(storedText, password))
            continue;
        if (!PasswordHash::isHash(storedText)) {
            const qint64 id = q.value(0).toLongLong();
            // The open select is dropped before the update runs on the same connection.
            q = QSqlQuery();
            account.execSql(QStringLiteral("update zw_user set u_pwd=? where id=?"),
                            {PasswordHash::hash(password), id});
        }
        return true;
    }
    return false;
}

Outcome login(DataModule &dm, SessionState &session, const QString &dbName, const QString &setName,
              const QString &operatorName, const QString &typedPassword, const QString &workDate)
{
    // Reopens only when another set is open or the connection is closed, so a second login on the
    // same set keeps its connection.
    if (dm.accountDbName() != dbName || !dm.account().isOpen())
        dm.openAccountDb(dbName);
    // A refusal returns before any session field is written, so the session stays as it was.
    if (!checkPassword(dm.account(), operatorName, typedPassword))
        return Outcome::refuse(QStringLiteral("用户密码不正确，请重新输入！"));
    // setWorkDate also derives workYear, so both stay in step.
    session.setWorkDate(workDate);
    session.operatorName = operatorName;
    session.curDbName = dbName;
    session.curZtName = setName;
    loadAccountSetInfo(dm, session);
    return Outcome::success();
}

Outcome changePassword(SqlConnection &account, const QString &operatorName, const QString &currentPassword,
                       const QString &newPassword, const QString &confirmation)
{
    // Both are trimmed before the compare, so "new " and " new" count as the same.
    if (newPassword.trimmed() != confirmation.trimmed())
        return Outcome::refuse(QStringLiteral("新密码和验证密码不一致，不能修改密码！"));
    // The current password is compared as typed, as the window always did.
    const QString current = currentPassword.trimmed();
    QSqlQuery q = account.openSelect(QStringLiteral("select u_pwd from zw_user where u_name=?"), {operatorName});
    bool matches = false;
    // Each stored value is tried against the current password both as typed and sanitised, so a
    // hash made from the sanitised text still matches. The loop stops at the first matching row.
    while (!matches && q.next())
        matches = !q.value(0).isNull() && (PasswordHash::verify(q.value(0).toString(), current) ||
                                           PasswordHash::verify(q.value(0).toString(), sanitizeText(current)));
    // The select is released before the transaction starts on this connection.
    q = QSqlQuery();
    if (!matches)
        return Outcome::refuse(QStringLiteral("当前密码错误，不能修改密码！"));
    // The hash update and the changelog entry are committed together.
    Transaction tx(account);
    // Every row with that operator name gets the same new hash.
    account.execSql(QStringLiteral("update zw_user set u_pwd=? where u_name=?"),
                    {PasswordHash::hash(sanitizePassword(newPassword.trimmed())), operatorName});
    changelog::record(account, operatorName, changelog::Kind::PasswordChanged, operatorName);
    tx.commit();
    return Outcome::success(QStringLiteral("密码修改成功！"));
}

} // namespace qv::logon
