#pragma once

#include "common/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace qv {

// One stored row of a statement template or of a generated month, column by column in the
// order of the statement's description: every text column has its text, every money column
// its exact amount (the other list holds an empty text or 0 at that place).
struct StatementRow {
    qint64 id = 0;
    QStringList text;
    QList<Money> amount;
};

// The same rows typed for each statement.
struct BalanceRow {
    qint64 id = 0;
    QString assetCode, assetItem;     // zc_bh01, zc_zcbl
    Money assetOpening, assetClosing; // zc_ncs01, zc_qms01
    QString claimCode, claimItem;     // zc_bh02, zc_fzyjzc (liabilities and net assets)
    Money claimOpening, claimClosing; // zc_ncs02, zc_qms02
};

struct IncomeRow {
    qint64 id = 0;
    QString code, item;      // zc_bh, zc_xm
    Money month, yearToDate; // zc_bys, zc_bnlj
};

struct BudgetRow {
    qint64 id = 0;
    QString code, item;                        // zc_bh, zc_xm
    Money approved, final, completion, budget; // zc_hdys, zc_jss, zc_wcys (percent), zc_yss
    QString remark;                            // zc_sm
};

struct ReceivablesRow {
    qint64 id = 0;
    QString assetCode, assetItem, assetDetail; // zc_bh01, zc_xm01, zc_zy01
    Money assetAmount;                         // zc_je01
    QString claimCode, claimItem, claimDetail; // zc_bh02, zc_xm02, zc_zy02
    Money claimAmount;                         // zc_je02
};

struct FundsRow {
    qint64 id = 0;
    QString unit;                 // zc_dw
    std::array<QString, 7> codes; // zc_bh01 .. zc_bh07
    std::array<Money, 5> ratios;  // zc_bl01 .. zc_bl05
    std::array<Money, 7> amounts; // zc_je01 .. zc_je07
};

BalanceRow toBalanceRow(const StatementRow &row);
IncomeRow toIncomeRow(const StatementRow &row);
BudgetRow toBudgetRow(const StatementRow &row);
ReceivablesRow toReceivablesRow(const StatementRow &row);
FundsRow toFundsRow(const StatementRow &row);

} // namespace qv
