#pragma once
// Log-out, shutdown and Ctrl+C in a terminal (SIGTERM, SIGHUP, SIGINT) end
// the program through its own closing steps instead of killing it where it
// stands. The handler does nothing but write the signal's number into one
// end of a socket pair (async-signal-safe, never blocking); a socket
// notifier on the other end raises received() from the event loop, where
// the program can end in order.
//
// The handlers go in first of all (CatchQuitSignals, the first step of
// main(), before the application object and the main window exist): a
// signal from then on waits in the socket until the watcher is there to
// take it, so there is no moment at which one kills the program.
//
// A hang-up or an interrupt that the program was started with ignored (run
// under nohup, or in the background by a shell) stays ignored, as
// command-line programs keep it; a termination is always taken.
//
// Each of them also ends every wait for a lock at once (EndLockWaits): the
// settings store's save, which waits on the window thread for a lock
// another program holds, gives up and lets the signal be taken.
//
// One watcher at a time: a second one installs nothing. The handling lasts
// until the process exits: once the watcher has gone (the program's
// teardown after its end) a further signal is passed over but for ending
// lock waits, so it cannot cut the teardown short or turn the exit status
// into the signal's.
#include <QObject>

class QSocketNotifier;

namespace tw {

// Installs the handlers and the socket pair, without a watcher yet (none
// for a hang-up or an interrupt ignored at start), and lets the three
// signals through should whoever started the program have
// blocked them (one held back until now arrives at once and waits). Needs
// no application object. Does nothing when they are installed already.
// Whether they are.
bool CatchQuitSignals();

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Takes over what CatchQuitSignals installed (installing it now when it
    // was not), the signals waiting in it included: they are raised by the
    // event loop, or at once by takeWaiting().
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // The handlers are in place.
    bool installed() const { return installed_; }

    // Raises received() now for every signal that has come and not been
    // raised yet (those from before the watcher existed included).
    void takeWaiting();

signals:
    // A signal asked the program to end (raised once per signal received).
    void received(int signal);

private:
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace tw
