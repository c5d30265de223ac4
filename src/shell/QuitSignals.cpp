#include "shell/QuitSignals.h"

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <atomic>

#include "common/FileLock.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tw {

#ifdef Q_OS_UNIX

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end for the handler; -1 while nothing is installed. Set on the
// window thread, read by the handler on whichever thread a signal is
// delivered to: an atomic that takes no lock.
std::atomic<int> gWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// The read end, kept for the watcher from CatchQuitSignals on.
int gReadFd = -1;
// A watcher has the pair.
bool gWatched = false;
// Which of kSignals the program started with ignored (as nohup leaves a
// hang-up, or a shell an interrupt for a program it runs in the
// background): read once, at the first installation, so a later one after a
// watcher's teardown (which ignores all three) keeps the start's choice.
bool gStartChecked = false;
bool gIgnoredAtStart[std::size(kSignals)] = {};

// A hang-up or an interrupt ignored by whoever started the program stays
// ignored, as command-line programs keep it; a termination is always taken.
bool KeptIgnored(std::size_t i) { return kSignals[i] != SIGTERM && gIgnoredAtStart[i]; }

extern "C" void OnQuitSignal(int signal) {
    const int saved = errno;
    // the program ends: a wait for the settings lock on the window thread
    // (which keeps its event loop from taking the signal) gives up at once,
    // whichever thread this handler runs on
    EndLockWaits();
    const int fd = gWriteFd;
    if (fd >= 0) {
        const unsigned char b = static_cast<unsigned char>(signal);
        // non-blocking: a full socket drops the byte, the earlier ones wait;
        // no SIGPIPE should the other end have closed
        [[maybe_unused]] const ssize_t n = ::send(fd, &b, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    errno = saved;
}

extern "C" void OnLateQuitSignal(int) { EndLockWaits(); }

void SetDisposition(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (KeptIgnored(i)) continue;
        sigaction(kSignals[i], &sa, nullptr);
    }
}

void ReadStartDispositions() {
    if (gStartChecked) return;
    gStartChecked = true;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction old = {};
        gIgnoredAtStart[i] = sigaction(kSignals[i], nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
                             old.sa_handler == SIG_IGN;
    }
}

}  // namespace

bool CatchQuitSignals() {
    if (gWriteFd >= 0) return true;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return false;
    gReadFd = fds[1];
    gWriteFd = fds[0];  // before the handler, which writes there
    ReadStartDispositions();
    SetDisposition(OnQuitSignal);
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return true;
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (gWatched) return;  // another watcher has them
    if (!CatchQuitSignals()) return;
    gWatched = true;
    fds_[0] = gWriteFd;
    fds_[1] = gReadFd;
    // readable at once when signals came before: the first pass of the
    // event loop raises them
    notifier_ = new QSocketNotifier(qintptr(fds_[1]), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::takeWaiting);
    installed_ = true;
}

QuitSignals::~QuitSignals() {
    if (installed_) {
        // The program is ending: the default dispositions would let a
        // further signal kill it in the middle of its teardown. Passed over
        // from here to the exit, before the write end goes, but for ending
        // a wait for a lock (the settings' last save) at once.
        SetDisposition(OnLateQuitSignal);
        gWriteFd = -1;
        gReadFd = -1;
        gWatched = false;
    }
    delete notifier_;
    for (int& fd : fds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void QuitSignals::takeWaiting() {
    if (fds_[1] < 0) return;
    QByteArray got;
    unsigned char buf[16];
    for (;;) {
        const ssize_t n = ::read(fds_[1], buf, sizeof buf);
        if (n <= 0) break;
        got.append(reinterpret_cast<const char*>(buf), n);
    }
    // a listener may end the program (and this watcher) on the first one
    const QPointer<QuitSignals> alive(this);
    for (char c : got) {
        if (!alive) return;
        emit received(int(static_cast<unsigned char>(c)));
    }
}

#else

bool CatchQuitSignals() { return false; }
QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::takeWaiting() {}

#endif

}  // namespace tw
