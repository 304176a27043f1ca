#pragma once

#include "common/CodeLevels.h"

#include <QString>

namespace qv {

// The process-wide logon record: who works, on which account set, at which working date,
// plus the hand-over texts modal windows use to talk to their openers. An empty text
// always means "nothing".
struct SessionState {
    QString curDbName;    // zt_dbname of the open account set
    QString workDate;     // "yyyy-MM-dd"
    QString workYear;     // first four characters of workDate
    QString operatorName; // u_name of the logged-in operator
    QString curZtName;    // account-set name shown in the login list

    QString setName;       // zt_name
    QString unitName;      // dw_name
    QString unitShortName; // dw_jc
    QString finManager;    // zt_cwfzr
    int codeLen[6] = {3, 2, 2, 2, 2, 2};
    QString helpUrl;

    QString callerTag;
    QString sharedResult;
    QString returnFlag;
    QString selectedCode;

    // The working month "yyyy-MM".
    QString workMonth() const { return workDate.left(7); }
    CodeLevels codeLevels() const;
    // Sets workDate and workYear together.
    void setWorkDate(const QString &date);

    // The one record of the running program.
    static SessionState &current();
};

} // namespace qv
