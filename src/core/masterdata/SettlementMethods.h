#pragma once

#include "common/Outcome.h"
#include "common/RowTable.h"

#include <QSqlQuery>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// A settlement method: a one-character code (stored in voucher lines as k_zpl) and a name.
struct SettlementMethod {
    qint64 id = 0;
    QString code;
    QString name;
};

// The settlement methods of an account set, listed in their stored order.
// With an operator given, adding, modifying and deleting are refused first unless the operator
// holds the right 设置结算方式.
class SettlementMethods {
public:
    explicit SettlementMethods(SqlConnection &db, const QString &operatorName = QString())
        : m_db(db), m_operator(operatorName)
    {
    }

    static constexpr int kMaxCodeLength = 1;
    static constexpr int kMaxNameLength = 16;

    // Every method by id.
    QList<SettlementMethod> list() const;
    // The list as rows: id, k_dh 代号, k_mc 名称.
    RowTable listTable() const;
    std::optional<SettlementMethod> findById(qint64 id) const;

    // Code and name are trimmed and stored sanitised; codes are unique.
    Outcome add(const SettlementMethod &input);
    Outcome modify(qint64 id, const SettlementMethod &input);
    // Refused while any stored voucher line of any year uses the method's code.
    Outcome canDelete(qint64 id) const;
    Outcome remove(qint64 id);

private:
    Outcome mayChange() const;
    Outcome check(const QString &code, const QString &name, qint64 ownId) const;

    SqlConnection &m_db;
    QString m_operator;
};

} // namespace qv
