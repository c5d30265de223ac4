#pragma once
// A widget's native window (its QWindow) is made anew each time the widget
// is made native again (hidden and re-created, its flags changed): a filter
// that watches what reaches the native window (clicks on a held window, a
// dialog's hide as the window system sees it) follows it from one to the
// next.
#include <QPointer>
#include <QWindow>

class QObject;

namespace tw {

// Moves `filter` onto `now`, the native window a widget has at present: the
// one `watched` held loses the filter. Nothing changes while `now` is null or
// already watched.
void WatchNativeWindow(QObject* filter, QPointer<QWindow>& watched, QWindow* now);

}  // namespace tw
