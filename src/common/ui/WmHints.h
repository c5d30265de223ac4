#pragma once
// What the program asks of, and learns from, the X server and the window
// manager where Qt's own window API cannot say it or says it late: the
// Motif hints of a window that cannot be moved; whether the manager shows a
// window iconified or maximised, and asks it to maximise one; whether a
// pointer button is held; the server's own time; where a window and its
// frame lie, a watch on each change of them (WatchWmPlacement), the
// program's own view told where a window lies (WmTellPlacement), and a mark
// in the program's stream of requests that tells which events came after a
// request (WmRequestMark); an activation request stamped with the server's
// time now (WmAskActive), and the X input focus set on a window only while
// it is on view (WmFocusIfShown); who has the keyboard (WmKeyboardHolder),
// and a watch on the keyboard going to no window (WatchKeyboardNowhere).
// The program asks for the keyboard through ActivateNow alone
// (common/ui/WindowOwner.h), never through WmAskActive or WmFocusIfShown
// directly. On other platforms (offscreen tests included) nothing is asked
// and nothing is done.
#include <QMargins>
#include <QRect>
#include <Qt>
#include <functional>
#include <optional>

class QObject;
class QWidget;
class QWindow;

namespace tw {

// Tells the window manager that the window cannot be moved or resized; it
// offers closing, minimising and maximising only as `flags` ask. False when
// the platform has no such hint or the window has no native window yet.
bool SetWmFixedInPlace(QWindow* window, Qt::WindowFlags flags);

// Whether the window manager shows the window iconified now (its WM_STATE
// is IconicState), asked of the X server itself: Qt learns it later, and a
// window manager may move the activation on before it does. False without
// X11.
bool WmShowsIconified(const QWindow* window);

// Whether a pointer button is held down, asked of the X server: a window
// manager's drag of a window's frame holds the pointer, and Qt hears
// nothing of it. False without X11.
bool WmPointerButtonHeld();

// Whether the running window manager maximises windows itself (it lists the
// maximised states among what it supports, _NET_SUPPORTED). A window it has
// maximised is its to place: a move or resize from the program would undo
// the maximised state (icewm) or leave the window's content smaller than the
// window. False without X11 or without such a window manager (twm).
bool WmMaximisesWindows();

// Whether the window manager leaves the window un-maximised now, asked of
// the X server: it maximises windows (WmMaximisesWindows) and the window's
// _NET_WM_STATE lacks a maximised state. A window manager that takes no
// maximise request while it moves a window (xfwm4, by the title bar or by
// the keyboard) keeps the window so whatever Qt believes. False without X11,
// without a native window or under a window manager that does not maximise.
bool WmLeavesUnmaximised(const QWindow* window);

// Asks the window manager to maximise the window (_NET_WM_STATE, both
// maximised states added), whatever state Qt holds for it. False without
// X11 or without a native window.
bool WmAskMaximised(const QWindow* window);

// The X server's time now, in ms: the clock the key and click events it
// delivers carry. Asked of the server itself (a property changed on a
// window of a connection of its own, whose change the server stamps), so
// it holds however late the program reads its events. False without X11,
// or when the server gave no answer within a second.
bool WmServerTime(quint32* now);

// Where the window lies on the screen now, asked of the X server: its client
// area and the frame the window manager has put around it (the extents it
// states in _NET_FRAME_EXTENTS, or else the window's ancestor below the root,
// its X border included; none while the window is not framed). Qt learns a
// frame late or not at all under some window managers, and keeps a position
// a window manager changed without telling it. Nullopt without X11 or
// without a native window.
struct WmPlacement {
    QRect client;
    QMargins frame;
    bool viewable = false;  // mapped by the window manager, its placement done
};
std::optional<WmPlacement> WmPlacementOf(const QWindow* window);

// Tells the program's own view where the window lies (a synthetic
// ConfigureNotify with the position on the screen, as a window manager sends
// one when it moves a framed window): what opens at a place in the window
// (a menu under its menu bar) then opens where the window is. False without
// X11 or without a native window.
bool WmTellPlacement(const QWindow* window, const QRect& client);

// A mark in the program's stream of requests to the X server, taken now: an
// event whose mark (WmPlacementEvent::mark) reaches it (WmMarkReached) was
// sent after the server had handled every request the program made before
// the mark. Two marks taken one after the other differ by one when nothing
// was asked between them. Zero without X11.
quint32 WmRequestMark();
// Whether `mark` is as late as `since` or later (marks wrap round).
inline bool WmMarkReached(quint32 mark, quint32 since) { return qint32(mark - since) >= 0; }

// An event of the X server that may move a window or change its frame:
// whether it is a configure notice of the window (what a window manager
// sends in answer to a move asked, also when it leaves the window where it
// was), and its mark.
struct WmPlacementEvent {
    bool configured = false;
    quint32 mark = 0;
};

// Calls `changed` (queued) after each event of the X server that may move
// the window or change its frame: it is mapped, reparented or configured, or
// its _NET_FRAME_EXTENTS change. The watch belongs to `window`. False
// without X11: nothing is watched.
bool WatchWmPlacement(QWidget* window, std::function<void(const WmPlacementEvent&)> changed);

// Asks the window manager to make the window the active one, a request of
// the program stamped with the X server's time now (WmServerTime). Qt
// stamps its own request with the time of the last event it has read: when
// the window manager has just activated another window of the program on
// its own (the owner of a box that closed, a window clicked on), that time
// may be older than the window manager's own focus change, and the request
// is refused (xfwm4's focus change is dropped by the X server, metacity
// marks the window as asking for attention). False without X11, without a
// native window or without the server's time.
// A window manager that keeps no active window of its own (twm: no
// _NET_ACTIVE_WINDOW in what it supports) is not asked, nor any manager for
// a window it does not manage (override-redirect): the X input focus is set
// on the window, stamped so, as the window manager would.
bool WmAskActive(const QWindow* window);

// The X input focus set on the window itself, stamped with the server's
// time, without asking the window manager: a request the window manager
// would take to show an iconified window again (_NET_ACTIVE_WINDOW) is not
// sent. Answered by the server: Set when the window had it, NotShown when
// the window was not on view as the server took the request (iconified, or
// being iconified: the server refuses it), Unknown without X11, a native
// window or the server's time.
enum class FocusSet { Set, NotShown, Unknown };
FocusSet WmFocusIfShown(const QWindow* window);

// Who has the keyboard now, asked of the X server: the window with the X
// input focus (or, with the focus on the root, the window under the
// pointer, which keys then go to) is one of the program's, another
// program's (any window of another client: a program's window, the window
// manager's frame round one, or a window no manager manages, such as a
// launcher's or a menu; with no window manager running, every window of
// another client), or nobody's: no window, the root, or a window of the
// window manager's own client that holds no program's window (twm's frame
// of a window that closed, as twm takes it down; a manager's own focus
// window). The window manager's client is the one that made the window it
// names its own (_NET_SUPPORTING_WM_CHECK), else the frame round a window
// of the program's. Unknown without X11, or when the server gave no answer
// within a second all told (another client holds it).
enum class KeyboardHolder { Program, OtherProgram, Nowhere, Unknown };

// Whether the program runs on X11 (the xcb platform, with its connection).
bool WmIsX11();
KeyboardHolder WmKeyboardHolder();

// Calls `nowhere` (queued) each time the X input focus goes to no window
// (None or PointerRoot: the server tells the root window), as twm does
// once the frame that had it is taken down. The watch belongs to `owner`.
// False without X11: nothing is watched.
bool WatchKeyboardNowhere(QObject* owner, std::function<void()> nowhere);

// Calls `asked` with the X window's id each time the window manager asks a
// window of the program to close (ICCCM's WM_DELETE_WINDOW: the user's
// close box), as the X server's event is read, before Qt hands it on. Qt
// hands on that request and a close the program asks for itself
// (QWidget::close) alike, as a spontaneous Close event: the event alone
// does not tell them apart. The watch belongs to `owner`. False without
// X11: nothing is watched.
bool WatchWmCloseRequests(QObject* owner, std::function<void(quintptr)> asked);

// Whether the window manager brings the window a transient is for up over
// other programs' windows when it maps the transient without the focus
// (xfwm4). False without X11, or when the manager is not known.
bool WmRaisesOwnerWithUnfocusedTransient();

// Sets or clears the urgency hint of the window (ICCCM's WM_HINTS, which
// every window manager reads; QWindow::alert states only EWMH's demand for
// attention). False without X11 or without the native window.
bool WmSetUrgent(const QWindow* window, bool urgent);

}  // namespace tw
