#pragma once
// A mark on a window that the end of the connection must not take off the
// screen yet: where the connection's end would close it, the window only
// runs its closing steps (what it sends to undo its commands goes out while
// the port takes bytes) and stays on view; whoever set the mark takes it off
// and closes the window. Any other close closes it as ever. The no-data
// watchdog marks the A/C active test, which goes only after the
// "Communication Not Found" box is answered.
#include <QVariant>
#include <QWidget>

namespace tw {

inline constexpr char kStaysOnViewProperty[] = "twStaysOnView";

inline void SetStaysOnView(QWidget* window, bool on) {
    if (window) window->setProperty(kStaysOnViewProperty, on);
}

inline bool StaysOnView(const QWidget* window) {
    return window && window->property(kStaysOnViewProperty).toBool();
}

}  // namespace tw
