#pragma once

#include "common/ComboItems.h"
#include "common/Outcome.h"
#include "common/RowTable.h"

#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <optional>

namespace qv {

class SqlConnection;

// One group of the rights tree: its caption, the rights column of zw_user it is stored in,
// and its functions in the order of their positions in the rights string.
struct RightsGroup {
    QString caption;
    QString column;
    QStringList functions;
};

// The ticks of the rights tree: one list per group, one flag per function.
using RightTicks = QList<QList<bool>>;

// An operator row as the list and the modify window see it.
struct Operator {
    qint64 id = 0;
    QString name;
    QString department;     // zw_dept code, empty for none
    QString departmentName; // empty when none or unknown
    QStringList rights;     // u_zwcl, u_tjbb, u_rcgl, u_xtsz as stored
    bool builtIn = false;   // u_mr "1": the seeded admin
};

// What the add and modify windows hand over.
struct OperatorInput {
    QString name;
    QString password;
    QString confirmation;
    QString department; // code, empty for none
    RightTicks rights;  // missing groups or positions count as not ticked
};

// An operator's account as the books store it (name, password hash, rights): an accounting
// centre's own operator, put as it is into every committee's books the centre keeps, so that one
// password opens them all (and consolidating them checks the one stored hash once).
struct OperatorAccount {
    QString name;
    QString storedPassword;
    QStringList rights; // u_zwcl, u_cnsw, u_fzgn, u_tjbb, u_rcgl, u_xtsz as stored
};

// What putting an operator's account into a set did.
enum class AccountPut {
    Added,     // the set had no operator of the name
    Replaced,  // it had one with other rights, replaced as asked
    Updated,   // it had one with the same rights: the stored password is the copied one now
    Unchanged, // it had the very same account
    Refused,   // it had one with other rights, and replacing was not asked for
};

// The operators of an account set and their rights. Names are stored in their sanitised
// password form; passwords only as hashes of the sanitised text. Every change records itself
// in the change log under the operator given here (never with a password); with an operator
// given, adding, modifying and deleting are refused first unless the operator holds the right
// 人员管理.
class Operators {
public:
    explicit Operators(SqlConnection &db, const QString &operatorName = QString())
        : m_db(db), m_operator(operatorName) {}

    static constexpr int kMaxNameLength = 16;

    // 帐务处理 (8), 统计报表 (6), 日常管理 (6), 系统设置 (9), in tree order.
    static const QList<RightsGroup> &rightsGroups();
    // One "1"/"0" string per group, of exactly the group's size.
    static QStringList rightsStrings(const RightTicks &ticks);
    // The ticks a stored string gives: position k of a group reads character k; characters
    // beyond the group's size are ignored, missing ones count as "0".
    static RightTicks ticksOf(const QStringList &rightsStrings);
    // Every function ticked, or none.
    static RightTicks allTicks(bool ticked);

    // Every operator by id.
    QList<Operator> list() const;
    // The list as rows: id, u_name 操作员, k_bm, k_mc 部门 (department name), u_mr ("1" the
    // seeded admin, "0" otherwise), and the rights columns u_zwcl, u_tjbb, u_rcgl, u_xtsz.
    RowTable listTable() const;
    std::optional<Operator> findById(qint64 id) const;
    // The departments for the drop-down: an empty first item (code "-1"), then every department.
    QList<ComboItem> departmentItems() const;

    Outcome add(const OperatorInput &input);
    // An empty password keeps the stored hash; u_mr is left as it is.
    Outcome modify(qint64 id, const OperatorInput &input);
    // "该操作员是系统默认操作员，不能删除！" for the built-in admin.
    Outcome canDelete(qint64 id) const;
    Outcome remove(qint64 id);

    // The stored account of the operator of that name, when there is one.
    std::optional<OperatorAccount> account(const QString &name) const;
    // Puts an account read from another set into this one, stored password and rights as they
    // are, in one transaction recorded in the change log with `from` (the set it came from): added
    // when the name is missing; an operator of the name with other rights is replaced only with
    // `replace`. Its department, when it has one, stays.
    AccountPut putAccount(const OperatorAccount &account, const QString &from, bool replace);

private:
    Outcome check(const OperatorInput &input, const QString &name, qint64 ownId) const;
    Outcome mayChange() const;

    SqlConnection &m_db;
    QString m_operator;
};

} // namespace qv
