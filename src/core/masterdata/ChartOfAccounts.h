#pragma once

#include "common/CodeLevels.h"
#include "common/Outcome.h"
#include "common/RowTable.h"
#include "masterdata/Account.h"

#include <QList>
#include <QSqlQuery>
#include <optional>

namespace qv {

class SqlConnection;

// One account as the printed chart and the account picker list it.
struct ChartListRow {
    QString code;         // k_kmdh
    QString name;         // k_km
    QString shortCode;    // k_jm
    QString accountClass; // k_kmlx "1".."5"
    QString side;         // k_jdfx "1" debit, "2" credit
    Money opening;        // k_ye
};

// The chart of accounts of one year: listing by class, adding and modifying under the
// code-level rules with opening balances rolled up to every ancestor, deleting what has no
// sub-accounts and no voucher lines. Every change runs in one transaction and records itself
// in the change log under the operator given here; with an operator given, adding, modifying
// and deleting are refused first unless the operator holds the right 设置科目帐户.
class ChartOfAccounts {
public:
    ChartOfAccounts(SqlConnection &db, const CodeLevels &levels, const QString &year,
                    const QString &operatorName = QString())
        : m_db(db), m_levels(levels), m_year(year), m_operator(operatorName) {}

    // The texts of the lists of the add and modify windows, in code order.
    static QStringList classNames();     // 资产 负债 权益 成本 损益
    static QStringList bookKindNames();  // the ten book kinds, 1-based in k_zhzl
    static QStringList carryKindNames(); // 全转 全清 合并
    static QStringList sideNames();      // 借 贷
    static QStringList currencies();     // RMB USD GBP JPY

    // The add window's starting values when an account is selected: its code, name, lists,
    // rate and the other fields, but the eight amounts at 0, since saving the copy as a
    // sub-account would roll the selected account's balance up onto it once more.
    static Account newAccountFrom(const Account &selected);

    // "科目代码格式错误，正确的格式为：" with the level lengths.
    QString formatMessage() const;

    QList<Account> listByClass(const QString &accountClass) const;
    std::optional<Account> find(const QString &code) const;
    std::optional<Account> findById(qint64 id) const;
    // True when a voucher line of the year uses the code, as its account or its counter account.
    bool isUsed(const QString &code) const;
    bool hasChildren(const QString &code) const;

    // Checks and stores a new account; its name is stored sanitised.
    Outcome add(const Account &account);
    // Checks and stores the changes to the account with that id; the name is stored as typed.
    // A new code moves the account's whole opening balance from its old ancestors to its new ones;
    // an account with sub-accounts keeps its code.
    Outcome modify(qint64 id, const Account &account);
    // The refusal that prevents deleting the code, or ok.
    Outcome canDelete(const QString &code) const;
    // Deletes the account (after canDelete and the operator's Yes).
    Outcome remove(const QString &code);
    // Rebuilds the full names of the year: "名称同步完成！".
    Outcome syncNames();

    // The printed chart: k_kmdh, k_km, k_ye (opening balance), zhlx (class name), jdfx
    // (借方/贷方), by class and code.
    RowTable printTable() const;
    // The account picker's rows: k_kmdh, k_km, k_jm, k_kmlx of every account of the year, by code.
    RowTable pickerTable() const;

private:
    Outcome checkCode(const QString &code, const QString &name, qint64 ownId) const;
    Outcome mayChange() const;
    // Adds a change of opening balance to every ancestor of code; refuses (writing nothing
    // more) when an ancestor's balance would leave the range of an amount.
    Outcome rollUp(const QString &code, Money balance, Money foreignBalance);
    void markParent(const QString &code);
    QList<ChartListRow> listRows(const QString &orderBy) const;

    SqlConnection &m_db;
    CodeLevels m_levels;
    QString m_year;
    QString m_operator;
};

} // namespace qv
