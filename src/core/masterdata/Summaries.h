#pragma once

#include "common/Outcome.h"
#include "common/RowTable.h"

#include <QSqlQuery>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// A common summary: a short code and the stock text voucher lines take as their summary.
struct Summary {
    qint64 id = 0;
    QString code;
    QString text;
};

// The common summaries of an account set, listed in their stored order.
class Summaries {
public:
    explicit Summaries(SqlConnection &db) : m_db(db) {}

    static constexpr int kMaxCodeLength = 5;
    static constexpr int kMaxTextLength = 16;

    // Every summary by id.
    QList<Summary> list() const;
    // The list as rows: id, k_dh 代号, k_mc 名称.
    RowTable listTable() const;
    std::optional<Summary> findById(qint64 id) const;

    // Code and text are trimmed and stored sanitised; codes are unique.
    Outcome add(const Summary &input);
    Outcome modify(qint64 id, const Summary &input);
    // Vouchers keep their own copy of the text, so nothing refuses a deletion.
    Outcome remove(qint64 id);

private:
    Outcome check(const QString &code, const QString &text, qint64 ownId) const;

    SqlConnection &m_db;
};

} // namespace qv
