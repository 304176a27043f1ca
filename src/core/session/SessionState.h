#pragma once

#include "common/CodeLevels.h"

#include <QString>

namespace qv {

// The logon record of one session: who works, on which account set, at which working date.
// An empty text always means "nothing". Windows answer their openers with typed results,
// never through this record.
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

    // The working month "yyyy-MM".
    QString workMonth() const { return workDate.left(7); }
    CodeLevels codeLevels() const;
    // Sets workDate and workYear together.
    void setWorkDate(const QString &date);
};

} // namespace qv
