#pragma once

#include "common/CodeLevels.h"
#include "common/Money.h"
#include "common/Outcome.h"
#include "common/RowTable.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// A cheque handed out, as the register keeps it (zw_zpdj).
struct Cheque {
    qint64 id = 0;
    QString account;     // k_kmdh: the bank account it was saved under; empty when the year had none
    QString accountName; // k_km: its name in the working year's chart, empty when absent
    QString takenDate;   // k_lyrq "yyyy-MM-dd"
    QString taker;       // k_lydwhr: unit and person who took it
    QString number;      // k_zph
    Money amount;        // k_yj: expected amount, never 0 (negative amounts are allowed)
    QString purpose;     // k_yt
    QString settledDate; // k_bxrq "yyyy-MM-dd"; empty while the cheque is not yet settled
    QString note;        // k_bz
    bool outstanding() const { return settledDate.isEmpty(); }
};

// What the add and modify windows hand over; texts as typed.
struct ChequeInput {
    QString takenDate;
    QString settledDate;
    QString taker;
    QString number;
    Money amount;
    QString purpose;
    QString note;
};

// The cheque register of an account set: listing, adding, modifying and deleting cheques. Every
// save puts the cheque under the working year's first level-1 bank account (empty when there is
// none) and stores its texts trimmed and sanitised. With an operator given, adding, modifying
// and deleting are refused first unless the operator holds the right 支票登记.
class ChequeRegister {
public:
    ChequeRegister(SqlConnection &db, const QString &workYear, const CodeLevels &levels,
                   const QString &operatorName = QString())
        : m_db(db), m_year(workYear), m_levels(levels), m_operator(operatorName)
    {
    }

    // The longest text of a column.
    static constexpr int kMaxText = 32;

    // Every cheque taken in the range (dates "yyyy-MM-dd", both included), newest first, whose
    // number, taker, purpose or note contains the search text; cheques without a bank account
    // in the working year's chart are listed with an empty account name. outstandingOnly keeps
    // the cheques not yet settled (no 报销日期).
    QList<Cheque> list(const QString &from, const QString &to, const QString &search = QString(),
                       bool outstandingOnly = false) const;
    // The sum of the expected amounts; nothing when it leaves the range of amounts.
    static std::optional<Money> total(const QList<Cheque> &cheques);
    std::optional<Cheque> find(qint64 id) const;

    // The checks of saving, in the windows' order; a success may carry a gentle warning.
    static Outcome check(const ChequeInput &input);
    // Adds a cheque; the answer's message is the warning of check(), if any.
    Outcome add(const ChequeInput &input, qint64 *newId = nullptr);
    Outcome modify(qint64 id, const ChequeInput &input);
    Outcome remove(qint64 id);

    // The rows for every view: k_kmdh, k_km, k_lyrq, k_lydwhr, k_zph, k_yj, k_yt, k_bxrq, k_bz;
    // id without a caption.
    static RowTable table(const QList<Cheque> &cheques);

private:
    Outcome mayChange() const;

    SqlConnection &m_db;
    QString m_year;
    CodeLevels m_levels;
    QString m_operator;
};

} // namespace qv
