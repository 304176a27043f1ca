#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv {

// Copies a books file's write-ahead log back into the file on a thread and connection of its
// own, so that a large operation (closing a month) does not wait for it: the commit that made
// the log long wakes it, and the commit returns at once. The copy is the engine's passive one: it never holds up a reader or
// a writer, and what it cannot copy yet is copied at the next wake-up. Committed work is safe
// in the log either way; the copy only keeps the log short.
class WalCheckpointer {
public:
    explicit WalCheckpointer(const QString &filePath);
    // Waits for a copy under way and closes the thread's connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Asks for a copy; the thread starts on the first request.
    void request();

    // Log length (pages) from which a commit asks for a copy.
    static constexpr int kPages = 1000;

private:
    void run();

    QByteArray m_path;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stop = false;
};

} // namespace qv
