#pragma once
// Log-out, shutdown and Ctrl+C in a terminal (SIGTERM, SIGHUP, SIGINT) end
// the program through its own closing steps instead of killing it where it
// stands. The handler does nothing but write the signal's number into one
// end of a socket pair (async-signal-safe, never blocking); a socket
// notifier on the other end raises received() from the event loop, where
// the program can end in order.
//
// One watcher at a time: a second one installs nothing. The handling lasts
// until the process exits: once the watcher has gone (the program's
// teardown after its end) a further signal is ignored, so it cannot cut the
// teardown short or turn the exit status into the signal's.
#include <QObject>

class QSocketNotifier;

namespace tw {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // The handlers are in place.
    bool installed() const { return installed_; }

signals:
    // A signal asked the program to end (raised once per signal received).
    void received(int signal);

private:
    void onReadable();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace tw
