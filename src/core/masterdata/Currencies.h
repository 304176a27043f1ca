#pragma once

#include "common/Money.h"
#include "common/Outcome.h"
#include "common/RowTable.h"

#include <QSqlQuery>
#include <QStringList>
#include <optional>

namespace qv {

class SqlConnection;

struct Currency {
    qint64 id = 0;
    QString symbol;    // k_bf: RMB, USD, GBP or JPY
    QString name;      // k_bb, follows the symbol
    Money bookRate;    // k_jzhl, four decimals
    Money adjustRate;  // k_tzhl, four decimals
};

// The currencies of an account set with their bookkeeping and adjustment rates.
// With an operator given, adding, modifying and deleting are refused first unless the operator
// holds the right 设置外币汇率.
class Currencies {
public:
    explicit Currencies(SqlConnection &db, const QString &operatorName = QString())
        : m_db(db), m_operator(operatorName)
    {
    }

    // RMB USD GBP JPY, and the name of each (人民币 美元 英镑 日元); empty for another symbol.
    static QStringList symbols();
    static QString nameOf(const QString &symbol);

    // Every currency by id.
    QList<Currency> list() const;
    // The list as rows: id, k_bb 币别, k_bf 币符, k_jzhl 记帐汇率, k_tzhl 调整汇率 (rates).
    RowTable listTable() const;
    std::optional<Currency> findById(qint64 id) const;

    // The name is taken from the symbol; both rates must be above 0.
    Outcome add(const Currency &input);
    Outcome modify(qint64 id, const Currency &input);
    // Refused for every currency once any stored voucher line carries a non-zero rate.
    Outcome canDelete() const;
    Outcome remove(qint64 id);

private:
    Outcome mayChange() const;
    Outcome check(const Currency &input, qint64 ownId) const;

    SqlConnection &m_db;
    QString m_operator;
};

} // namespace qv
