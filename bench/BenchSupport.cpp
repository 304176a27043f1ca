/*
 * Shared helpers for the benchmark programs: median timing of a piece of work in wall time and
 * thread processor time, an aligned text table, a throwaway data home, the admin login and a trace
 * of slow SQL statements. medianMs leaves its processor-time median in file-scope state that
 * lastCpuMs returns, so lastCpuMs describes only the most recent medianMs call. Each freshHome
 * directory lives until program exit.
 */
#include "BenchSupport.h"

#include <ctime>

#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/SqlConnection.h"
#include "session/Logon.h"
#include "session/SessionState.h"

#include <QDate>

#include <QTemporaryDir>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace qv::bench {

namespace {
double g_lastCpuMs = 0;

double threadCpuMs()
{
    timespec t{};
    // Counts only the calling thread, so work handed to other threads is not in the processor
    // figure; 2 s plus 500,000,000 ns gives 2500 ms.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
} // namespace

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double cpuStart = threadCpuMs();
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    // Wall and processor times are sorted separately, so the two medians can come from different
    // runs; index size/2 takes the upper middle for an even count (runs 4 gives index 2), and runs
    // must be at least 1.
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    g_lastCpuMs = cpu[cpu.size() / 2];
    return times[times.size() / 2];
}

double lastCpuMs() { return g_lastCpuMs; }

void Table::print() const
{
    // Column widths start from the header; a row cell beyond the header's columns gets width 0
    // from widths.value and is printed unpadded.
    QList<int> widths;
    for (const QString &h : m_header)
        widths << int(h.size());
    for (const QStringList &r : m_rows)
        for (int i = 0; i < r.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], int(r.at(i).size()));
    auto line = [&](const QStringList &cells) {
        QString out;
        for (int i = 0; i < cells.size(); ++i)
            out += cells.at(i).leftJustified(widths.value(i)) + QStringLiteral("  ");
        // Trimming drops the two-space separator after the last cell and that cell's padding.
        std::printf("%s\n", out.trimmed().toUtf8().constData());
    };
    line(m_header);
    QStringList rule;
    for (int w : widths)
        rule << QString(w, QLatin1Char('-'));
    line(rule);
    for (const QStringList &r : m_rows)
        line(r);
}

QString freshHome()
{
    // Static so each temporary directory outlives the call and is removed only at program exit.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    const QString home = dirs.back()->path();
    datahome::ensure(home);
    return home;
}

void loginAdmin(DataModule &dm, SessionState &session)
{
    // The day is a literal in the format, so any day of a month yields the 15th of that month in
    // yyyy-MM-dd form.
    const QString workDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-15"));
    const Outcome login = logon::login(dm, session, QStringLiteral("cwgl.mdb"), QStringLiteral("系统默认帐套"),
                                       QStringLiteral("admin"), QString(), workDate);
    if (!login.ok)
        qFatal("login failed: %s", qPrintable(login.message));
}

void traceSlowStatements(SqlConnection &db)
{
    static double thresholdMs = -1;
    // The profile callback has no captures so it can pass as a C function pointer; it reads the
    // threshold from this static, and each call overwrites it for every connection already traced.
    thresholdMs = qEnvironmentVariable("QV_BENCH_TRACE").toDouble();
    if (!qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
        return;
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_PROFILE,
        [](unsigned, void *, void *statement, void *nanoseconds) -> int {
            // For SQLITE_TRACE_PROFILE the last argument points to the statement's run time in
            // nanoseconds: 2,500,000 ns prints as 2.5 ms.
            const double ms = double(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6;
            if (ms < thresholdMs)
                return 0;
            // The expanded text has the bound values in place; it can be null, is cut to 4000
            // characters when printed, and must be released with sqlite3_free.
            char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
            std::fprintf(stderr, "%8.1f ms  %.4000s\n", ms, sql ? sql : "");
            sqlite3_free(sql);
            return 0;
        },
        nullptr);
}

} // namespace qv::bench
