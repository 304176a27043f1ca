#include "db/Transaction.h"

#include "db/SqlConnection.h"

#include <QSqlQuery>

namespace qv {

Transaction::Transaction(SqlConnection &connection, Lock lock) : m_connection(connection)
{
    int &depth = m_connection.transactionDepth();
    m_savepoint = QStringLiteral("qv_sp%1").arg(depth);
    if (lock == Lock::Immediate && depth == 0) {
        m_connection.execSql(QStringLiteral("BEGIN IMMEDIATE"));
        m_began = true;
    }
    m_connection.execSql(QStringLiteral("SAVEPOINT ") + m_savepoint);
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
    query.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
    query.exec(QStringLiteral("RELEASE ") + m_savepoint);
    if (m_began)
        query.exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_connection.execSql(QStringLiteral("RELEASE ") + m_savepoint);
    if (m_began)
        m_connection.execSql(QStringLiteral("COMMIT"));
    m_done = true;
    --m_connection.transactionDepth();
}

} // namespace qv
