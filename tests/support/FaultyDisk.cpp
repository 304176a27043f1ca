/*
 * Wraps the engine's default SQLite file layer in a pass-through layer registered as the new
 * default, so tests can make reads, writes and syncs of chosen files fail. Each open file is a
 * ShimFile with the real layer's file stored in the bytes right after it, and each io method
 * forwards to that real file; xRead, xWrite and xSync first ask faultFor. The fault kind and path
 * fragment are shared globals: set stores the fragment under the mutex and then the fault
 * atomically, and clear resets only the fault. install runs once, before any database opens.
 */
#include "FaultyDisk.h"

#include <QByteArray>
#include <QMutex>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace qv::test::faultydisk {

namespace {

// Null until install runs, so it also marks whether install already ran.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
// Atomic so faultFor can return early without locking while no fault is set.
std::atomic<int> g_fault{int(Fault::None)};
QMutex g_mutex;
// Guarded by g_mutex; matched as a substring of each file's stored name.
QByteArray g_pathPart;

// `base` must stay first so SQLite's sqlite3_file pointer can be cast to ShimFile; szOsFile
// reserves the real layer's file right behind it.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file *real;
    // Longer paths are cut to 511 bytes, so a fragment that lies past that point never matches.
    char name[512];
};

// Substring match: with set(Fault::Full, "cwgl.mdb"), writes to ".../data/cwgl.mdb" and to its
// "cwgl.mdb-journal" both fail.
Fault faultFor(const ShimFile *f)
{
    const Fault fault = Fault(g_fault.load());
    if (fault == Fault::None)
        return Fault::None;
    QMutexLocker locker(&g_mutex);
    return std::strstr(f->name, g_pathPart.constData()) ? fault : Fault::None;
}

ShimFile *shim(sqlite3_file *f) { return reinterpret_cast<ShimFile *>(f); }
sqlite3_file *real(sqlite3_file *f) { return shim(f)->real; }

int xClose(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset)
{
    // Only ReadError touches reads; Full and WriteError let reads through.
    if (faultFor(shim(f)) == Fault::ReadError)
        return SQLITE_IOERR_READ;
    return real(f)->pMethods->xRead(real(f), buf, amount, offset);
}
int xWrite(sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset)
{
    // Full gives SQLITE_FULL, WriteError gives SQLITE_IOERR_WRITE; ReadError and None write
    // normally.
    switch (faultFor(shim(f))) {
    case Fault::Full:
        return SQLITE_FULL;
    case Fault::WriteError:
        return SQLITE_IOERR_WRITE;
    default:
        return real(f)->pMethods->xWrite(real(f), buf, amount, offset);
    }
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file *f, int flags)
{
    // Only WriteError fails syncs; under Full a sync still reaches the real file.
    if (faultFor(shim(f)) == Fault::WriteError)
        return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
// The shared-memory methods belong to io version 2 and are forwarded unchanged, so WAL locking
// works through the shim.
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file *f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    ShimFile *s = shim(file);
    // `s + 1` is the first byte past the ShimFile, the extra storage szOsFile asked SQLite to
    // allocate for the real file.
    s->real = reinterpret_cast<sqlite3_file *>(s + 1);
    s->name[0] = 0;
    if (name)
        std::strncpy(s->name, name, sizeof s->name - 1);
    s->name[sizeof s->name - 1] = 0;
    const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
    // If the real open left no methods, the shim reports none too, so SQLite will not call xClose
    // on a file that never opened.
    s->base.pMethods = s->real->pMethods ? &g_methods : nullptr;
    return rc;
}
int vfsDelete(sqlite3_vfs *, const char *name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return g_real->xAccess(g_real, name, flags, out); }
int vfsFullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return g_real->xFullPathname(g_real, name, n, out); }
int vfsRandomness(sqlite3_vfs *, int n, char *out) { return g_real->xRandomness(g_real, n, out); }
int vfsSleep(sqlite3_vfs *, int micro) { return g_real->xSleep(g_real, micro); }
int vfsCurrentTime(sqlite3_vfs *, double *out) { return g_real->xCurrentTime(g_real, out); }
int vfsGetLastError(sqlite3_vfs *, int n, char *out) { return g_real->xGetLastError(g_real, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) { return g_real->xCurrentTimeInt64(g_real, out); }

} // namespace

void install()
{
    if (g_real)
        return;
    // Captured before registering, so it is the engine's own default and not this shim.
    g_real = sqlite3_vfs_find(nullptr);
    g_methods = {};
    g_methods.iVersion = 2; // no memory-mapped reads: every read goes through xRead
    g_methods.xClose = xClose;
    g_methods.xRead = xRead;
    g_methods.xWrite = xWrite;
    g_methods.xTruncate = xTruncate;
    g_methods.xSync = xSync;
    g_methods.xFileSize = xFileSize;
    g_methods.xLock = xLock;
    g_methods.xUnlock = xUnlock;
    g_methods.xCheckReservedLock = xCheckReservedLock;
    g_methods.xFileControl = xFileControl;
    g_methods.xSectorSize = xSectorSize;
    g_methods.xDeviceCharacteristics = xDeviceCharacteristics;
    g_methods.xShmMap = xShmMap;
    g_methods.xShmLock = xShmLock;
    g_methods.xShmBarrier = xShmBarrier;
    g_methods.xShmUnmap = xShmUnmap;

    g_vfs = {};
    g_vfs.iVersion = 2;
    // SQLite allocates this many bytes per open file: the ShimFile plus whatever the real layer
    // needs for its own file.
    g_vfs.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "qv-faulty-disk";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = g_real->xDlOpen;
    g_vfs.xDlError = g_real->xDlError;
    g_vfs.xDlSym = g_real->xDlSym;
    g_vfs.xDlClose = g_real->xDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // Registered as the default, so connections that name no file layer, such as Qt's SQLite
    // driver, go through the shim.
    sqlite3_vfs_register(&g_vfs, 1);
}

void set(Fault fault, const QString &pathPart)
{
    {
        QMutexLocker locker(&g_mutex);
        // The fragment is stored before the fault, so a reader that sees the new fault also finds
        // the new fragment.
        g_pathPart = pathPart.toUtf8();
    }
    g_fault.store(int(fault));
}

// The fragment is left in place; faultFor ignores it once the fault is None.
void clear() { g_fault.store(int(Fault::None)); }

} // namespace qv::test::faultydisk
