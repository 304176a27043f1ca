#pragma once

#include <QString>

namespace qv {

class SqlConnection;

// All-or-nothing guard for an operation that writes more than one statement. The outermost
// guard on a connection begins a transaction; inner guards nest as savepoints, so helpers
// that guard themselves can be called inside a larger operation. Anything not committed
// when the guard leaves its scope (an exception, an early return) is rolled back.
//
// A plain guard takes the write lock at its first write. An operation that reads before it
// writes, or writes for long, opens its outermost guard with Transaction::Immediate: the
// write lock is taken at the start, so a second program on the same books waits (up to the
// busy timeout) before it begins instead of failing halfway, and what was read cannot change
// before the write. Use it for saving a voucher, closing a month or year, imports,
// renumbering, statement generation and data cleanup. Inside another guard the flag changes
// nothing: the outermost guard decides.
class Transaction {
public:
    enum Mode { Deferred, Immediate };

    explicit Transaction(SqlConnection &connection, Mode mode = Deferred);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    SqlConnection &m_connection;
    QString m_savepoint; // empty for an outermost immediate guard (BEGIN … COMMIT)
    bool m_done = false;
};

} // namespace qv
