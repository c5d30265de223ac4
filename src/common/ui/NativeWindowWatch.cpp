/*
 * Moves an event filter onto a widget's current native window, taking it off the previously
 * watched one.
 */
#include "common/ui/NativeWindowWatch.h"

#include <QObject>

namespace tw {

void WatchNativeWindow(QObject* filter, QPointer<QWindow>& watched, QWindow* now) {
    if (!now || now == watched) return;
    // A window that still lives keeps no filter, so the filter sees only one window's events.
    if (watched) watched->removeEventFilter(filter);
    watched = now;
    now->installEventFilter(filter);
}

}  // namespace tw
