#include "shell/QuitSignals.h"

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tw {

#ifdef Q_OS_UNIX

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end for the handler; -1 while no watcher is installed.
volatile sig_atomic_t gWriteFd = -1;

extern "C" void OnQuitSignal(int signal) {
    const int saved = errno;
    const int fd = gWriteFd;
    if (fd >= 0) {
        const unsigned char b = static_cast<unsigned char>(signal);
        // non-blocking: a full socket drops the byte, the earlier ones wait;
        // no SIGPIPE should the other end have closed
        [[maybe_unused]] const ssize_t n = ::send(fd, &b, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    errno = saved;
}

void SetDisposition(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &sa, nullptr);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (gWriteFd >= 0) return;  // another watcher has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    gWriteFd = fds_[0];
    notifier_ = new QSocketNotifier(qintptr(fds_[1]), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::onReadable);
    SetDisposition(OnQuitSignal);
    installed_ = true;
}

QuitSignals::~QuitSignals() {
    if (installed_) {
        // The program is ending: the default dispositions would let a
        // further signal kill it in the middle of its teardown. Ignored from
        // here to the exit, before the write end goes.
        SetDisposition(SIG_IGN);
        gWriteFd = -1;
    }
    delete notifier_;
    for (int& fd : fds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void QuitSignals::onReadable() {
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

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::onReadable() {}

#endif

}  // namespace tw
