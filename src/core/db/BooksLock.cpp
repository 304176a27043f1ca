#include "db/BooksLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {

// Record locks belong to the process, and closing any descriptor of the file drops them all;
// so each lock file is opened once per process and counted here.
struct Entry {
    int fd = -1;
    int shared = 0;
    int exclusive = 0;
};

QMutex g_mutex;
QHash<QString, Entry> g_entries;

bool setLock(int fd, short type)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc;
    do
        rc = ::fcntl(fd, F_SETLK, &fl);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The entry of a lock file, opened when it is not yet; nullptr when the file cannot be made.
Entry *entryFor(const QString &lockPath)
{
    auto it = g_entries.find(lockPath);
    if (it != g_entries.end())
        return &it.value();
    const QByteArray native = QFile::encodeName(lockPath);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    Entry e;
    e.fd = fd;
    return &g_entries.insert(lockPath, e).value();
}

void settle(const QString &lockPath)
{
    auto it = g_entries.find(lockPath);
    if (it == g_entries.end())
        return;
    Entry &e = it.value();
    if (e.exclusive > 0)
        return;
    if (e.shared > 0) {
        setLock(e.fd, F_RDLCK); // from exclusive back to shared: never refused
        return;
    }
    setLock(e.fd, F_UNLCK);
    ::close(e.fd);
    g_entries.erase(it);
}

} // namespace

QString BooksLock::lockFilePath(const QString &booksPath)
{
    return QFileInfo(booksPath).absoluteFilePath() + QStringLiteral(".lock");
}

BooksLock::~BooksLock() { release(); }

bool BooksLock::holdShared(const QString &booksPath, int waitMs)
{
    release();
    const QString lockPath = lockFilePath(booksPath);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        {
            QMutexLocker locker(&g_mutex);
            Entry *e = entryFor(lockPath);
            if (!e)
                return true;
            if (e->shared > 0 || e->exclusive > 0 || setLock(e->fd, F_RDLCK)) {
                ++e->shared;
                m_path = lockPath;
                return true;
            }
            settle(lockPath);
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void BooksLock::release()
{
    if (m_path.isEmpty())
        return;
    QMutexLocker locker(&g_mutex);
    auto it = g_entries.find(m_path);
    if (it != g_entries.end()) {
        --it->shared;
        settle(m_path);
    }
    m_path.clear();
}

BooksLock::Exclusive::Exclusive(const QString &booksPath) : m_path(lockFilePath(booksPath))
{
    QMutexLocker locker(&g_mutex);
    Entry *e = entryFor(m_path);
    if (!e) {
        // No lock file can be made there: nobody else can hold one either.
        m_taken = true;
        m_path.clear();
        return;
    }
    if (e->exclusive > 0 || setLock(e->fd, F_WRLCK)) {
        ++e->exclusive;
        m_taken = true;
        return;
    }
    // Refused: a shared lock this program held stays as it was.
    settle(m_path);
    m_path.clear();
}

BooksLock::Exclusive::~Exclusive()
{
    if (m_path.isEmpty())
        return;
    QMutexLocker locker(&g_mutex);
    auto it = g_entries.find(m_path);
    if (it != g_entries.end()) {
        --it->exclusive;
        settle(m_path);
    }
}

} // namespace qv
