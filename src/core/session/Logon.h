#pragma once

#include "common/ComboItems.h"
#include "common/Outcome.h"

#include <QString>

namespace qv {

class DataModule;
class SqlConnection;
struct SessionState;

// Logon services: the account-set information, the operator login and
// the password change. The login window and the CLI both go through these.
namespace logon {

// Copies the catalog row of the open account set (session.curDbName) into the session.
void loadAccountSetInfo(DataModule &dm, SessionState &session);

// The account sets of the catalog in number order: text zt_name, code zt_dbname.
QList<ComboItem> accountSets(DataModule &dm);
// The operator names of the open account set in id order.
QStringList operatorNames(SqlConnection &account);

// True when the typed password (trimmed and sanitised as the login does) belongs to the
// operator of the open account set. A password stored in clear text by an old release is
// replaced by its hash on the first successful check.
bool checkPassword(SqlConnection &account, const QString &operatorName, const QString &typedPassword);

// The whole login: opens the chosen account set, checks the password and fills the
// session (workDate, workYear, operatorName, curDbName, curZtName), then loads the
// account-set information. Refused: "用户密码不正确，请重新输入！"; the session is unchanged.
Outcome login(DataModule &dm, SessionState &session, const QString &dbName, const QString &setName,
              const QString &operatorName, const QString &typedPassword, const QString &workDate);

// The password change of the logged-in operator, with its three refusals.
Outcome changePassword(SqlConnection &account, const QString &operatorName, const QString &currentPassword,
                       const QString &newPassword, const QString &confirmation);

} // namespace logon
} // namespace qv
