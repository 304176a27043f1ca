#pragma once

#include <QString>

namespace qv {

class SqlConnection;

// All-or-nothing guard for an operation that writes more than one statement. The outermost
// guard on a connection begins a transaction; inner guards nest as savepoints, so helpers
// that guard themselves can be called inside a larger operation. Anything not committed
// when the guard leaves its scope (an exception, an early return) is rolled back.
// An outermost guard asked for the write lock takes it at once (BEGIN IMMEDIATE), so a long
// operation never finds the books changed under it half-way.
class Transaction {
public:
    // Immediate: the outermost guard takes the write lock at once (BEGIN IMMEDIATE), so a long
    // operation never fails half-way for want of it. Inside a running transaction it is a savepoint.
    enum class Lock { Deferred, Immediate };

    explicit Transaction(SqlConnection &connection, Lock lock = Lock::Deferred);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    SqlConnection &m_connection;
    QString m_savepoint;
    bool m_began = false; // BEGIN IMMEDIATE was run: commit and rollback end it
    bool m_done = false;
};

} // namespace qv
