#include "db/Transaction.h"

#include "db/SqlConnection.h"

#include <QSqlQuery>

namespace qv {

Transaction::Transaction(SqlConnection &connection, Mode mode) : m_connection(connection)
{
    int &depth = m_connection.transactionDepth();
    if (depth == 0 && mode == Immediate) {
        m_connection.execFixed(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (depth == 0 && m_connection.isServer()) {
        // A server starts a transaction only with BEGIN; a savepoint needs one around it.
        m_connection.execFixed(QStringLiteral("BEGIN"));
    } else {
        m_savepoint = QStringLiteral("qv_sp%1").arg(depth);
        m_connection.execFixed(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++depth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_connection.transactionDepth();
    if (!m_connection.isOpen())
        return;
    // Never throw from here: the rollback runs while another error may be unwinding.
    QSqlQuery query(m_connection.database());
    if (m_savepoint.isEmpty()) {
        query.exec(QStringLiteral("ROLLBACK"));
        return;
    }
    query.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
    query.exec(QStringLiteral("RELEASE ") + m_savepoint);
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_connection.execFixed(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    m_done = true;
    --m_connection.transactionDepth();
}

} // namespace qv
