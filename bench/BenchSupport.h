#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {
class DataModule;
class SqlConnection;
struct SessionState;
} // namespace qv

namespace qv::bench {

// Times `work` `runs` times and returns the median in milliseconds.
double medianMs(int runs, const std::function<void()> &work);
// The median processor time of the calling thread in the last medianMs, user and system (page
// faults included): what the work cost, apart from waiting for a core other programs held.
double lastCpuMs();

// Collects result rows and prints them as an aligned table.
class Table {
public:
    explicit Table(QStringList header) : m_header(std::move(header)) {}
    void add(const QStringList &row) { m_rows << row; }
    void print() const;

private:
    QStringList m_header;
    QList<QStringList> m_rows;
};

// A fresh temporary data home (removed at exit) with the catalog and the default account set.
QString freshHome();

// Logs admin in to the default account set of the data module's home, working on the
// 15th of the current month; a failed login ends the benchmark.
void loginAdmin(DataModule &dm, SessionState &session);

// With QV_BENCH_TRACE=MS in the environment, prints every statement on the connection that runs
// for MS milliseconds or longer, with its values, to find where a measure spends its time.
void traceSlowStatements(SqlConnection &db);

} // namespace qv::bench
