#include "diag/DatabaseEngineFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

#include "common/UserFiles.h"

namespace tw {

namespace {

// ---- What failed, per database ----------------------------------------------------

struct Failures {
    std::mutex lock;
    std::map<std::string, DatabaseFileFailure> byDatabase;
};

Failures& TheFailures() {
    static Failures f;
    return f;
}

// The system error of the last failure on this thread, for the engine's
// own question (xGetLastError).
thread_local int t_lastErrno = 0;

// ---- The system's first answer to an open -------------------------------------------
// When the system layer cannot open a file for writing it tries again for
// reading only, and asks whether a journal it could not make exists: the
// error left behind is that of its last try ("No such file or directory"),
// not the cause. The layer's own open call is watched on the thread that
// opens, and the error of its first refusal kept.

using SystemOpen = int (*)(const char*, int, int);
SystemOpen g_systemOpen = nullptr;
thread_local bool t_watchingOpens = false;
thread_local int t_firstOpenErrno = 0;

int WatchedOpen(const char* name, int flags, int mode) {
    const int fd = g_systemOpen(name, flags, mode);
    if (fd < 0 && t_watchingOpens && t_firstOpenErrno == 0) t_firstOpenErrno = errno;
    return fd;
}

// Has the system layer call WatchedOpen for its opens; false when it does
// not let its calls be replaced.
bool WatchSystemOpens(sqlite3_vfs* system) {
    if (system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall) return false;
    g_systemOpen = reinterpret_cast<SystemOpen>(system->xGetSystemCall(system, "open"));
    if (!g_systemOpen) return false;
    return system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(WatchedOpen)) == SQLITE_OK;
}

void Remember(const std::string& database, const char* file, const QString& cause, bool named = false) {
    Failures& f = TheFailures();
    const std::lock_guard<std::mutex> hold(f.lock);
    f.byDatabase[database] = {file ? QFile::decodeName(file) : QString(), cause, named};
}

// The cause of a call that returned `rc`, `e` the system's error number it
// left (0: none).
QString CauseOf(int rc, int e) {
    if (e != 0) return qt_error_string(e);
    // the system layer takes a write that takes nothing for a full disk
    if ((rc & 0xFF) == SQLITE_FULL) return qt_error_string(ENOSPC);
    return qt_error_string(EIO);
}

// The database a file belongs to: the name the engine keeps it by (its full
// path, links resolved). A temporary file belongs to none.
std::string DatabaseOf(sqlite3_filename name, int flags) {
    if (!name) return {};
    if (flags & SQLITE_OPEN_MAIN_DB) return name;
    if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) {
        const char* db = sqlite3_filename_database(name);
        return db ? db : "";
    }
    return {};
}

// The database of a file removed by name: the name without its suffix.
std::string DatabaseOfRemoved(const char* name) {
    std::string s(name ? name : "");
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::size_t n = std::strlen(suffix);
        if (s.size() > n && s.compare(s.size() - n, n, suffix) == 0) return s.substr(0, s.size() - n);
    }
    return s;
}

// ---- The file: the system layer's own, after a header of ours ----------------------

struct GuardedFile {
    sqlite3_file base;  // its methods: kMethods
    std::string database;
    std::string name;
};

constexpr int kHeaderSize = int((sizeof(GuardedFile) + 15) & ~std::size_t(15));

sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kHeaderSize); }
GuardedFile* Outer(sqlite3_file* f) { return reinterpret_cast<GuardedFile*>(f); }

// Runs `call` on the system layer's file and remembers a failure with its
// cause. `normal` answers are no failure (a lock held elsewhere, a read
// past the end).
template <typename Call>
int Checked(sqlite3_file* f, Call call, std::initializer_list<int> normal = {}) {
    errno = 0;
    const int rc = call(Inner(f));
    const int e = errno;
    if (rc == SQLITE_OK) return rc;
    for (int n : normal)
        if (rc == n) return rc;
    t_lastErrno = e;
    const GuardedFile* g = Outer(f);
    Remember(g->database, g->name.empty() ? nullptr : g->name.c_str(), CauseOf(rc, e));
    return rc;
}

int Close(sqlite3_file* f) {
    sqlite3_file* inner = Inner(f);
    const int rc = inner->pMethods ? Checked(f, [](sqlite3_file* i) { return i->pMethods->xClose(i); }) : SQLITE_OK;
    GuardedFile* g = Outer(f);
    g->database.~basic_string();
    g->name.~basic_string();
    f->pMethods = nullptr;
    return rc;
}
int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    return Checked(
        f, [&](sqlite3_file* i) { return i->pMethods->xRead(i, out, amount, offset); }, {SQLITE_IOERR_SHORT_READ});
}
int Write(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xWrite(i, in, amount, offset); });
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xTruncate(i, size); });
}
int Sync(sqlite3_file* f, int flags) {
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xSync(i, flags); });
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xFileSize(i, size); });
}
int Lock(sqlite3_file* f, int level) {
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xLock(i, level); }, {SQLITE_BUSY});
}
int Unlock(sqlite3_file* f, int level) {
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xUnlock(i, level); });
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xCheckReservedLock(i, out); });
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    // the answers of a control are the engine's own business
    sqlite3_file* i = Inner(f);
    return i->pMethods->xFileControl(i, op, arg);
}
int SectorSize(sqlite3_file* f) {
    sqlite3_file* i = Inner(f);
    return i->pMethods->xSectorSize(i);
}
int DeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* i = Inner(f);
    return i->pMethods->xDeviceCharacteristics(i);
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (Inner(f)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMMAP;
    return Checked(
        f, [&](sqlite3_file* i) { return i->pMethods->xShmMap(i, page, size, extend, out); }, {SQLITE_READONLY});
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    if (Inner(f)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMLOCK;
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xShmLock(i, offset, n, flags); }, {SQLITE_BUSY});
}
void ShmBarrier(sqlite3_file* f) {
    sqlite3_file* i = Inner(f);
    if (i->pMethods->iVersion >= 2) i->pMethods->xShmBarrier(i);
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    if (Inner(f)->pMethods->iVersion < 2) return SQLITE_OK;
    return Checked(f, [&](sqlite3_file* i) { return i->pMethods->xShmUnmap(i, deleteFlag); });
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    sqlite3_file* i = Inner(f);
    if (i->pMethods->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return Checked(f, [&](sqlite3_file* in) { return in->pMethods->xFetch(in, offset, amount, out); });
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    sqlite3_file* i = Inner(f);
    if (i->pMethods->iVersion < 3) return SQLITE_OK;
    return i->pMethods->xUnfetch(i, offset, p);
}

const sqlite3_io_methods kMethods = {
    3,           Close,  Read,      Write,        Truncate,   Sync,
    FileSize,    Lock,   Unlock,    CheckReservedLock, FileControl, SectorSize,
    DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch,
    Unfetch,
};

// ---- The layer ---------------------------------------------------------------------

sqlite3_vfs* System(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// Whether the engine may open `name` with `flags`: empty when it may,
// otherwise why not. A database must be a regular file or nothing yet (the
// engine has resolved a link to it before it opens it, and refuses a link
// to nothing before that, in FullPathname); a file beside it must be a
// regular file or nothing, never a link.
QString Refusal(const char* name, int flags) {
    const FileRule rule = (flags & SQLITE_OPEN_MAIN_DB) ? FileRule::FileOrNothing : FileRule::FileOrNothingNoLinks;
    QString why;
    if (!CheckUserFile(QFile::decodeName(name), rule, &why)) return why;
    return {};
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    f->pMethods = nullptr;
    const std::string database = DatabaseOf(name, flags);
    if (name) {
        if (const QString why = Refusal(name, flags); !why.isEmpty()) {
            t_lastErrno = ENXIO;
            Remember(database, name, why, true);
            return SQLITE_CANTOPEN;
        }
    }
    sqlite3_vfs* system = System(vfs);
    sqlite3_file* inner = Inner(f);
    std::memset(inner, 0, std::size_t(system->szOsFile));
    errno = 0;
    t_firstOpenErrno = 0;
    t_watchingOpens = true;
    const int rc = system->xOpen(system, name, inner, flags, outFlags);
    t_watchingOpens = false;
    const int e = t_firstOpenErrno != 0 ? t_firstOpenErrno : errno;
    if (rc != SQLITE_OK) {
        if (inner->pMethods) inner->pMethods->xClose(inner);
        t_lastErrno = e;
        Remember(database, name, CauseOf(rc, e), true);
        return rc;
    }
    GuardedFile* g = Outer(f);
    new (&g->database) std::string(database);
    new (&g->name) std::string(name ? name : "");
    f->pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    struct stat st {};
    // only a regular file goes: a link, a pipe or a device of that name stays
    if (::lstat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        QString why;
        CheckUserFile(QFile::decodeName(name), FileRule::FileOrNothingNoLinks, &why);
        t_lastErrno = EPERM;
        Remember(DatabaseOfRemoved(name), name, why, true);
        return SQLITE_IOERR_DELETE;
    }
    sqlite3_vfs* system = System(vfs);
    errno = 0;
    const int rc = system->xDelete(system, name, syncDir);
    const int e = errno;
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_DELETE_NOENT) {
        t_lastErrno = e;
        Remember(DatabaseOfRemoved(name), name, CauseOf(rc, e));
    }
    return rc;
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return System(vfs)->xAccess(System(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    // The system layer follows a link to the file it names: a link to
    // nothing would have the database made where it points.
    struct stat st {};
    if (::lstat(name, &st) == 0 && S_ISLNK(st.st_mode) && ::stat(name, &st) != 0 && errno == ENOENT) {
        QString why;
        CheckUserFile(QFile::decodeName(name), FileRule::FileOrNothing, &why);
        t_lastErrno = ENOENT;
        Remember(name, name, why, true);
        return SQLITE_CANTOPEN;
    }
    return System(vfs)->xFullPathname(System(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return System(vfs)->xDlOpen(System(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { System(vfs)->xDlError(System(vfs), size, out); }
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return System(vfs)->xDlSym(System(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { System(vfs)->xDlClose(System(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return System(vfs)->xRandomness(System(vfs), size, out); }
int Sleep(sqlite3_vfs* vfs, int micros) { return System(vfs)->xSleep(System(vfs), micros); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return System(vfs)->xCurrentTime(System(vfs), out); }
int GetLastError(sqlite3_vfs*, int, char*) { return t_lastErrno; }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* s = System(vfs);
    if (s->iVersion >= 2 && s->xCurrentTimeInt64) return s->xCurrentTimeInt64(s, out);
    double days = 0;
    const int rc = s->xCurrentTime(s, &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}

// The key of a database path: its full path, links resolved, as the engine
// names it.
std::string KeyOf(const QString& path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return QFile::encodeName(real.isEmpty() ? info.absoluteFilePath() : real).toStdString();
}

}  // namespace

void GuardDatabaseEngineFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
        if (!system) {
            qWarning("The database engine has no file layer to guard.");
            return;
        }
        static sqlite3_vfs guarded{};
        guarded.iVersion = 2;
        guarded.szOsFile = kHeaderSize + system->szOsFile;
        guarded.mxPathname = system->mxPathname;
        guarded.zName = "tw-guarded";
        guarded.pAppData = system;
        guarded.xOpen = Open;
        guarded.xDelete = Delete;
        guarded.xAccess = Access;
        guarded.xFullPathname = FullPathname;
        guarded.xDlOpen = DlOpen;
        guarded.xDlError = DlError;
        guarded.xDlSym = DlSym;
        guarded.xDlClose = DlClose;
        guarded.xRandomness = Randomness;
        guarded.xSleep = Sleep;
        guarded.xCurrentTime = CurrentTime;
        guarded.xGetLastError = GetLastError;
        guarded.xCurrentTimeInt64 = CurrentTimeInt64;
        if (!WatchSystemOpens(system))
            qWarning("The database engine's file layer does not let its opens be watched.");
        if (sqlite3_vfs_register(&guarded, 1) != SQLITE_OK)
            qWarning("The database engine's files cannot be checked before it opens them.");
    });
}

DatabaseFileFailure DatabaseFileFailureOf(const QString& path) {
    Failures& f = TheFailures();
    const std::lock_guard<std::mutex> hold(f.lock);
    const auto it = f.byDatabase.find(KeyOf(path));
    return it == f.byDatabase.end() ? DatabaseFileFailure{} : it->second;
}

void ForgetDatabaseFileFailure(const QString& path) {
    Failures& f = TheFailures();
    const std::lock_guard<std::mutex> hold(f.lock);
    f.byDatabase.erase(KeyOf(path));
}

QString DatabaseCompanionProblem(const QString& path) {
    // The engine names them after the database's path with its links
    // resolved; the names beside the link are checked too.
    const QFileInfo info(path);
    QStringList bases{info.absoluteFilePath()};
    if (const QString real = info.canonicalFilePath(); !real.isEmpty() && real != bases.first()) bases << real;
    for (const QString& base : bases) {
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const QString companion = base + QLatin1String(suffix);
            QString why;
            if (!CheckUserFile(companion, FileRule::FileOrNothingNoLinks, &why))
                return QDir::toNativeSeparators(companion) + QStringLiteral(": ") + why;
        }
    }
    return {};
}

}  // namespace tw
