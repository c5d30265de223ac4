#pragma once
// Coalesced refresh of a display: every change notification of the value
// models it watches asks for one refresh, and all the asks of one event-loop
// turn run it once.
#include <QObject>
#include <QPointer>
#include <functional>

#include "params/ValueSet.h"

namespace tw {

class GaugeRefresh : public QObject {
    Q_OBJECT
public:
    GaugeRefresh(QObject* parent, std::function<void()> refresh)
        : QObject(parent), refresh_(std::move(refresh)) {}

    void watch(ValueSet& values) { connect(&values, &ValueSet::changed, this, &GaugeRefresh::schedule); }

    // Asks for a refresh at the next turn of the event loop.
    void schedule() {
        if (pending_ || stopped_) return;
        pending_ = true;
        QMetaObject::invokeMethod(this, &GaugeRefresh::run, Qt::QueuedConnection);
    }
    // No more refreshes (the window is closing).
    void stop() { stopped_ = true; }
    bool pending() const { return pending_; }

private:
    void run() {
        pending_ = false;
        if (!stopped_) refresh_();
    }
    std::function<void()> refresh_;
    bool pending_ = false;
    bool stopped_ = false;
};

}  // namespace tw
