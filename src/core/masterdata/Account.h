#pragma once

#include "common/Money.h"

#include <QString>

namespace qv {

// One account of the chart of accounts of one year, as the add and modify windows edit it.
struct Account {
    qint64 id = 0;
    QString code;                  // k_kmdh
    QString name;                  // k_km
    QString accountClass = "1";    // k_kmlx "1".."5"
    QString detail;                // k_mx
    int bookKind = 1;              // k_zhzl 1..10 (1 cash, 2 bank)
    QString carryKind = "1";       // k_jzlx "1".."3"
    QString side = "1";            // k_jdfx "1" debit, "2" credit
    bool pickDetails = false;      // k_tdxq
    QString currency = "RMB";      // k_bb
    Money rate, plan, foreignPlan, debit, foreignDebit, credit, foreignCredit, balance, foreignBalance;
    // Maintained by the chart itself.
    QString department;            // k_bm
    QString leaf;                  // k_mjf
    QString parentCode;            // k_pkmdh
    QString year;                  // k_nian
    QString mnemonic;              // k_jm
    QString fullName;              // k_kmqc
};

} // namespace qv
