#include "common/ui/WmHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef TW_HAVE_XCB
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>
#endif

namespace tw {

#ifdef TW_HAVE_XCB
namespace {

// _MOTIF_WM_HINTS (five 32-bit values: flags, functions, decorations,
// input mode, status).
constexpr quint32 kHintsFunctions = 1u << 0;
constexpr quint32 kHintsDecorations = 1u << 1;
constexpr quint32 kFuncClose = 1u << 5;
constexpr quint32 kFuncMinimize = 1u << 3;
constexpr quint32 kFuncMaximize = 1u << 4;
constexpr quint32 kDecorBorder = 1u << 1;
constexpr quint32 kDecorTitle = 1u << 3;
constexpr quint32 kDecorMenu = 1u << 4;
constexpr quint32 kDecorMinimize = 1u << 5;
constexpr quint32 kDecorMaximize = 1u << 6;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The X server's connection; null on any other platform.
xcb_connection_t* XConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root window of the program's screen; none without one.
xcb_window_t RootWindow(xcb_connection_t* c) {
    const xcb_setup_t* setup = c ? xcb_get_setup(c) : nullptr;
    const xcb_screen_t* screen = setup ? xcb_setup_roots_iterator(setup).data : nullptr;
    return screen ? screen->root : xcb_window_t(XCB_NONE);
}

// The X server's connection for a window of the program that has its
// native window; null otherwise.
xcb_connection_t* XConnectionFor(const QWindow* window) {
    return window && window->handle() ? XConnection() : nullptr;
}

// Whether the atom list `property` of `window` (at most `length` atoms)
// names both maximised states.
bool ListsBothMaximised(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, quint32 length) {
    static const xcb_atom_t vertical = Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    static const xcb_atom_t horizontal = Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, length);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return false;
    bool vert = false, horz = false;
    if (reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i) {
            vert = vert || atoms[i] == vertical;
            horz = horz || atoms[i] == horizontal;
        }
    }
    std::free(reply);
    return vert && horz;
}

// Whether the running window manager lists `atom` among what it supports
// (_NET_SUPPORTED on the root window).
bool Supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
    static const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE) return false;
    // the list is a few hundred atoms at most
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply) return false;
    bool found = false;
    if (reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !found; ++i) found = atoms[i] == atom;
    }
    std::free(reply);
    return found;
}

// A connection of its own to the X server that shows the program, with an
// unmapped window whose property changes it hears of: the server stamps
// each change with its time. Events on Qt's connection are Qt's to read, so
// the time is not asked there. Closed as the application ends.
struct TimeProbe {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    bool failed = false;

    bool open() {
        if (c) return true;
        if (failed) return false;
        failed = true;  // one attempt only
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (!c || xcb_connection_has_error(c)) return close();
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem || !it.data) return close();
        window = xcb_generate_id(c);
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c);
        qAddPostRoutine([] { Probe().close(); });
        failed = false;
        return true;
    }
    bool close() {
        if (c) xcb_disconnect(c);
        c = nullptr;
        return false;
    }
    static TimeProbe& Probe() {
        static TimeProbe probe;
        return probe;
    }
};

// The four cardinals of _NET_FRAME_EXTENTS (left, right, top, bottom);
// nullopt when the window manager states none.
std::optional<QMargins> FrameExtents(xcb_connection_t* c, xcb_window_t window) {
    static const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (!reply) return std::nullopt;
    std::optional<QMargins> margins;
    if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(reply));
        margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(reply);
    return margins;
}

// Hears the X server's events that may move a window or change its frame.
class PlacementWatch : public QObject, public QAbstractNativeEventFilter {
public:
    PlacementWatch(QWidget* window, std::function<void(const WmPlacementEvent&)> changed)
        : QObject(window), window_(window), changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PlacementWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !window_ || !window_->internalWinId()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto id = xcb_window_t(window_->internalWinId());
        bool ours = false;
        WmPlacementEvent seen;
        seen.mark = event->full_sequence;
        switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY:
                ours = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == id;
                break;
            case XCB_REPARENT_NOTIFY:
                ours = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == id;
                break;
            case XCB_CONFIGURE_NOTIFY:
                ours = seen.configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == id;
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                static const xcb_atom_t extents =
                    XConnection() ? Atom(XConnection(), "_NET_FRAME_EXTENTS") : xcb_atom_t(XCB_ATOM_NONE);
                ours = p->window == id && p->atom == extents;
                break;
            }
            default:
                break;
        }
        // after Qt has taken the event in
        if (ours) QMetaObject::invokeMethod(this, [this, seen] { changed_(seen); }, Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void(const WmPlacementEvent&)> changed_;
};

}  // namespace
#endif

bool WmServerTime(quint32* now) {
#ifdef TW_HAVE_XCB
    TimeProbe& p = TimeProbe::Probe();
    if (!now || !XConnection() || !p.open()) return false;
    // a change that appends nothing is still a change, with its time; the
    // stamp of an earlier change that came too late is not this one's
    while (xcb_generic_event_t* stale = xcb_poll_for_event(p.c)) std::free(stale);
    xcb_change_property(p.c, XCB_PROP_MODE_APPEND, p.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(p.c);
    const QDeadlineTimer deadline(1000);
    while (true) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(p.c)) {
            const bool stamped = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (stamped) *now = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
            std::free(e);
            if (stamped) return true;
        }
        if (xcb_connection_has_error(p.c)) {
            p.failed = true;
            return p.close();
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0) return false;
        pollfd fd{xcb_get_file_descriptor(p.c), POLLIN, 0};
        (void)::poll(&fd, 1, int(left));
    }
#else
    Q_UNUSED(now);
    return false;
#endif
}

std::optional<WmPlacement> WmPlacementOf(const QWindow* window) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!geometry) return std::nullopt;
    const xcb_window_t root = geometry->root;
    WmPlacement placement;
    placement.client.setSize(QSize(geometry->width, geometry->height));
    std::free(geometry);
    if (xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr)) {
        placement.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
    }
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
    if (!at) return std::nullopt;
    placement.client.moveTopLeft(QPoint(at->dst_x, at->dst_y));
    std::free(at);
    if (const auto extents = FrameExtents(c, id)) {
        placement.frame = *extents;
        return placement;
    }
    // the frame window: the ancestor whose parent is the root
    xcb_window_t top = id;
    for (xcb_window_t w = id;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) return std::nullopt;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        top = w = parent;
    }
    if (top == id) return placement;  // not framed
    xcb_get_geometry_reply_t* frame = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
    if (!frame) return std::nullopt;
    const QRect outer(frame->x, frame->y, frame->width + 2 * frame->border_width,
                      frame->height + 2 * frame->border_width);
    std::free(frame);
    const QRect& in = placement.client;
    placement.frame = QMargins(in.left() - outer.left(), in.top() - outer.top(), outer.right() - in.right(),
                               outer.bottom() - in.bottom());
    return placement;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

bool WmTellPlacement(const QWindow* window, const QRect& client) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return false;
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = event.window = xcb_window_t(window->winId());
    event.x = qint16(client.x());
    event.y = qint16(client.y());
    event.width = quint16(client.width());
    event.height = quint16(client.height());
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(client);
    return false;
#endif
}

bool WmAskActive(const QWindow* window) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return false;
    static const xcb_atom_t activeAtom = Atom(c, "_NET_ACTIVE_WINDOW");
    if (activeAtom == XCB_ATOM_NONE) return false;
    const auto id = xcb_window_t(window->winId());
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
    if (!tree) return false;
    const xcb_window_t root = tree->root;
    std::free(tree);
    // a window no manager manages (override-redirect) is given the focus by
    // the program itself: the manager would not take it
    const bool managerActivates =
        !window->flags().testFlag(Qt::BypassWindowManagerHint) && Supports(c, root, activeAtom);
    // a focus set on a window not on view is refused with an error
    if (!managerActivates && !window->isExposed()) return false;
    // asked last: no later than the server's clock as the request arrives
    quint32 now = 0;
    if (!WmServerTime(&now)) return false;
    if (!managerActivates) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, now);
        xcb_flush(c);
        return true;
    }
    const QWindow* focus = QGuiApplication::focusWindow();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = activeAtom;
    event.data.data32[0] = 1;  // from an application
    event.data.data32[1] = now;
    event.data.data32[2] = focus && focus->handle() ? xcb_window_t(focus->winId()) : XCB_NONE;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

FocusSet WmFocusIfShown(const QWindow* window) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return FocusSet::Unknown;
    quint32 now = 0;
    if (!WmServerTime(&now)) return FocusSet::Unknown;
    const auto id = xcb_window_t(window->winId());
    // checked: the refusal of a window not on view is this request's answer
    xcb_generic_error_t* error = xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, id, now));
    if (!error) return FocusSet::Set;
    const bool notShown = error->error_code == XCB_MATCH;
    std::free(error);
    return notShown ? FocusSet::NotShown : FocusSet::Unknown;
#else
    Q_UNUSED(window);
    return FocusSet::Unknown;
#endif
}

quint32 WmRequestMark() {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnection();
    return c ? xcb_no_operation(c).sequence : 0;
#else
    return 0;
#endif
}

#ifdef TW_HAVE_XCB
namespace {

// The bound on the X server's answers to who has the keyboard, all told.
constexpr int kHolderAskMs = 1000;

// The reply to the request of `sequence` on the program's connection,
// waited for no later than `deadline`: null when the server answered with
// an error, or not at all by then (another client holds the server).
template <typename Reply>
Reply* ReplyBy(xcb_connection_t* c, unsigned int sequence, const QDeadlineTimer& deadline) {
    xcb_flush(c);
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error)) {
            std::free(error);
            return static_cast<Reply*>(reply);
        }
        if (xcb_connection_has_error(c) || deadline.hasExpired()) {
            xcb_discard_reply(c, sequence);
            return nullptr;
        }
        // Qt's reader takes the reply in meanwhile
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Asks of the X server who has the keyboard, every answer within one
// deadline; `late` once one came too late (or not at all).
struct HolderAsk {
    xcb_connection_t* c;
    xcb_window_t root;
    QDeadlineTimer deadline;
    bool late = false;

    template <typename Reply>
    Reply* reply(unsigned int sequence) {
        if (late) {
            xcb_discard_reply(c, sequence);
            return nullptr;
        }
        Reply* r = ReplyBy<Reply>(c, sequence, deadline);
        if (!r && deadline.hasExpired()) late = true;
        return r;
    }

    // every window a client makes bears its client's resource base
    bool sameClient(xcb_window_t a, xcb_window_t b) const {
        const quint32 mask = xcb_get_setup(c)->resource_id_mask;
        return (a & ~mask) == (b & ~mask);
    }
    bool ours(xcb_window_t w) const { return sameClient(w, xcb_get_setup(c)->resource_id_base); }

    // Whether `w` bears WM_STATE, ICCCM's mark of a program's top-level
    // window that a window manager manages.
    bool marked(xcb_window_t w) {
        static const xcb_atom_t wmState = Atom(c, "WM_STATE");
        if (wmState == XCB_ATOM_NONE) return false;
        auto* r = reply<xcb_get_property_reply_t>(
            xcb_get_property(c, 0, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0).sequence);
        const bool has = r && r->type != XCB_ATOM_NONE;
        std::free(r);
        return has;
    }

    std::vector<xcb_window_t> children(xcb_window_t w, xcb_window_t* parent = nullptr) {
        std::vector<xcb_window_t> list;
        auto* tree = reply<xcb_query_tree_reply_t>(xcb_query_tree(c, w).sequence);
        if (!tree) return list;
        if (parent) *parent = tree->parent;
        const xcb_window_t* ids = xcb_query_tree_children(tree);
        list.assign(ids, ids + xcb_query_tree_children_length(tree));
        std::free(tree);
        return list;
    }

    // The window `window` lies in, or holds, that a window manager manages
    // for a program: the window itself or an ancestor (a control's window
    // inside a program's window), else a descendant (the manager's frame
    // round it). None when there is none.
    xcb_window_t programWindowAt(xcb_window_t window) {
        // up to the root (a few levels)
        for (xcb_window_t w = window; w != XCB_NONE && w != root && !late;) {
            if (marked(w)) return w;
            xcb_window_t parent = XCB_NONE;
            children(w, &parent);
            w = parent;
        }
        // down through a frame (a frame holds its program's window a level or two down)
        std::vector<xcb_window_t> level{window};
        for (int depth = 0; depth < 3 && !level.empty() && !late; ++depth) {
            std::vector<xcb_window_t> next;
            for (xcb_window_t w : level) {
                for (xcb_window_t child : children(w)) {
                    if (marked(child)) return child;
                    next.push_back(child);
                }
            }
            level = std::move(next);
        }
        return XCB_NONE;
    }

    // The window `w`'s _NET_SUPPORTING_WM_CHECK names; none when it has
    // none, or when `w` is gone (an error).
    xcb_window_t checkNamedBy(xcb_window_t w, xcb_atom_t check) {
        auto* r = reply<xcb_get_property_reply_t>(
            xcb_get_property(c, 0, w, check, XCB_ATOM_WINDOW, 0, 1).sequence);
        xcb_window_t named = XCB_NONE;
        if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
            named = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        std::free(r);
        return named;
    }

    // A window of the window manager's own client: the window it names
    // as its own (_NET_SUPPORTING_WM_CHECK), else the frame round a window
    // of the program's (a window manager that names none: twm). None when
    // no window manager is found.
    // The root's name is taken only while that window names itself too: a
    // manager that died leaves the root's property behind, and the server
    // hands its ids on to the next client, whose window would otherwise
    // pass for the manager's.
    xcb_window_t managerWindow() {
        static const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
        if (check != XCB_ATOM_NONE) {
            const xcb_window_t named = checkNamedBy(root, check);
            if (named != XCB_NONE && !late && checkNamedBy(named, check) == named) return named;
        }
        for (const QWindow* w : QGuiApplication::topLevelWindows()) {
            if (!w->handle() || !w->isVisible() || late) continue;
            xcb_window_t parent = XCB_NONE;
            children(xcb_window_t(w->winId()), &parent);
            if (parent != XCB_NONE && parent != root && !ours(parent)) return parent;
        }
        return XCB_NONE;
    }

    // Whose `window` is: the program's, another program's (a window of
    // another client: managed, framed, or one no manager manages, such as
    // a launcher's or a menu), or nobody's (the root, or a window of the
    // window manager's own that holds no program's window: twm's frame of
    // a window that closed, a manager's own focus window).
    KeyboardHolder holderOf(xcb_window_t window) {
        if (window == XCB_NONE || window == root) return KeyboardHolder::Nowhere;
        if (ours(window)) return KeyboardHolder::Program;
        const xcb_window_t program = programWindowAt(window);
        if (late) return KeyboardHolder::Unknown;
        if (program != XCB_NONE) return ours(program) ? KeyboardHolder::Program : KeyboardHolder::OtherProgram;
        const xcb_window_t manager = managerWindow();
        if (late) return KeyboardHolder::Unknown;
        return manager != XCB_NONE && sameClient(window, manager) ? KeyboardHolder::Nowhere
                                                                   : KeyboardHolder::OtherProgram;
    }
};

}  // namespace
#endif

KeyboardHolder WmKeyboardHolder() {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnection();
    const xcb_window_t root = RootWindow(c);
    if (root == XCB_NONE) return KeyboardHolder::Unknown;
    HolderAsk ask{c, root, QDeadlineTimer(kHolderAskMs)};
    auto* reply = ask.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c).sequence);
    if (!reply) return KeyboardHolder::Unknown;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    if (focus == XCB_NONE) return KeyboardHolder::Nowhere;
    if (focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != ask.root) return ask.holderOf(focus);
    // the focus on the root: keys go to the window under the pointer
    auto* pointer = ask.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(c, ask.root).sequence);
    if (!pointer) return KeyboardHolder::Unknown;
    const xcb_window_t under = pointer->same_screen ? pointer->child : xcb_window_t(XCB_NONE);
    std::free(pointer);
    return ask.holderOf(under);
#else
    return KeyboardHolder::Unknown;
#endif
}

#ifdef TW_HAVE_XCB
namespace {

// Hears the X input focus go to no window: the server tells the root window
// of every screen (a FocusIn with the detail None or PointerRoot) to each
// client that asked it for focus changes on the root. Asked once, added to
// what the program's connection already hears there.
class KeyboardNowhereWatch : public QObject, public QAbstractNativeEventFilter {
public:
    KeyboardNowhereWatch(QObject* owner, std::function<void()> nowhere)
        : QObject(owner), nowhere_(std::move(nowhere)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeyboardNowhereWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }
    KeyboardNowhereWatch(const KeyboardNowhereWatch&) = delete;
    KeyboardNowhereWatch& operator=(const KeyboardNowhereWatch&) = delete;

    static bool HearRootFocus(xcb_connection_t* c, xcb_window_t root) {
        static bool asked = false;
        if (asked) return true;
        xcb_get_window_attributes_reply_t* now =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        if (!now) return false;
        const quint32 mask = now->your_event_mask | XCB_EVENT_MASK_FOCUS_CHANGE;
        std::free(now);
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        asked = true;
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN) return false;
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focus->detail != XCB_NOTIFY_DETAIL_NONE && focus->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT) return false;
        const xcb_window_t root = RootWindow(XConnection());
        if (root == XCB_NONE || focus->event != root) return false;
        // after Qt has taken the event in
        QMetaObject::invokeMethod(this, [this] { nowhere_(); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> nowhere_;
};

}  // namespace
#endif

bool WatchKeyboardNowhere(QObject* owner, std::function<void()> nowhere) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnection();
    const xcb_window_t root = RootWindow(c);
    if (!owner || root == XCB_NONE || !KeyboardNowhereWatch::HearRootFocus(c, root)) return false;
    new KeyboardNowhereWatch(owner, std::move(nowhere));
    return true;
#else
    Q_UNUSED(owner);
    Q_UNUSED(nowhere);
    return false;
#endif
}

#ifdef TW_HAVE_XCB
namespace {

// Hears the window manager's WM_DELETE_WINDOW, sent to a window of the
// program (a client message of the type WM_PROTOCOLS).
class CloseRequestWatch : public QObject, public QAbstractNativeEventFilter {
public:
    CloseRequestWatch(QObject* owner, std::function<void(quintptr)> asked) : QObject(owner), asked_(std::move(asked)) {
        xcb_connection_t* c = XConnection();
        protocols_ = Atom(c, "WM_PROTOCOLS");
        deleteWindow_ = Atom(c, "WM_DELETE_WINDOW");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~CloseRequestWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }
    CloseRequestWatch(const CloseRequestWatch&) = delete;
    CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || protocols_ == XCB_ATOM_NONE) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format == 32 && m->type == protocols_ && m->data.data32[0] == deleteWindow_) asked_(quintptr(m->window));
        return false;
    }

private:
    std::function<void(quintptr)> asked_;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
};

}  // namespace
#endif

bool WmIsX11() {
#ifdef TW_HAVE_XCB
    return XConnection() != nullptr;
#else
    return false;
#endif
}

bool WatchWmCloseRequests(QObject* owner, std::function<void(quintptr)> asked) {
#ifdef TW_HAVE_XCB
    if (!owner || !XConnection()) return false;
    new CloseRequestWatch(owner, std::move(asked));
    return true;
#else
    Q_UNUSED(owner);
    Q_UNUSED(asked);
    return false;
#endif
}

bool WatchWmPlacement(QWidget* window, std::function<void(const WmPlacementEvent&)> changed) {
#ifdef TW_HAVE_XCB
    if (!window || !XConnection()) return false;
    new PlacementWatch(window, std::move(changed));
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(changed);
    return false;
#endif
}

bool SetWmFixedInPlace(QWindow* window, Qt::WindowFlags flags) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return false;
    static const xcb_atom_t hintsAtom = Atom(c, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE) return false;
    quint32 functions = 0;
    quint32 decorations = kDecorBorder | kDecorTitle;
    if (flags & Qt::WindowCloseButtonHint) functions |= kFuncClose;
    if (flags & Qt::WindowSystemMenuHint) decorations |= kDecorMenu;
    if (flags & Qt::WindowMinimizeButtonHint) {
        functions |= kFuncMinimize;
        decorations |= kDecorMinimize;
    }
    if (flags & Qt::WindowMaximizeButtonHint) {
        functions |= kFuncMaximize;
        decorations |= kDecorMaximize;
    }
    if (flags & Qt::FramelessWindowHint) decorations = 0;
    const quint32 hints[5] = {kHintsFunctions | kHintsDecorations, functions, decorations, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), hintsAtom, hintsAtom, 32, 5, hints);
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(flags);
    return false;
#endif
}

bool WmShowsIconified(const QWindow* window) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return false;
    static const xcb_atom_t stateAtom = Atom(c, "WM_STATE");
    if (stateAtom == XCB_ATOM_NONE) return false;
    constexpr quint32 kIconicState = 3;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, xcb_window_t(window->winId()), stateAtom, stateAtom, 0, 2);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return false;
    const bool iconic = reply->format == 32 && xcb_get_property_value_length(reply) >= 4 &&
                        *static_cast<const quint32*>(xcb_get_property_value(reply)) == kIconicState;
    std::free(reply);
    return iconic;
#else
    Q_UNUSED(window);
    return false;
#endif
}

bool WmPointerButtonHeld() {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnection();
    const xcb_window_t root = RootWindow(c);
    if (root == XCB_NONE) return false;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!reply) return false;
    constexpr quint16 kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                                 XCB_BUTTON_MASK_5;
    const bool held = reply->mask & kButtons;
    std::free(reply);
    return held;
#else
    return false;
#endif
}

bool WmMaximisesWindows() {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnection();
    if (!c) return false;
    static const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    const xcb_window_t root = RootWindow(c);
    if (root == XCB_NONE || supported == XCB_ATOM_NONE) return false;
    // the list is a few hundred atoms at most
    return ListsBothMaximised(c, root, supported, 4096);
#else
    return false;
#endif
}

bool WmLeavesUnmaximised(const QWindow* window) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c || !WmMaximisesWindows()) return false;
    static const xcb_atom_t stateAtom = Atom(c, "_NET_WM_STATE");
    if (stateAtom == XCB_ATOM_NONE) return false;
    return !ListsBothMaximised(c, xcb_window_t(window->winId()), stateAtom, 64);
#else
    Q_UNUSED(window);
    return false;
#endif
}

bool WmAskMaximised(const QWindow* window) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return false;
    static const xcb_atom_t stateAtom = Atom(c, "_NET_WM_STATE");
    static const xcb_atom_t vertical = Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    static const xcb_atom_t horizontal = Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const xcb_window_t root = RootWindow(c);
    if (root == XCB_NONE || stateAtom == XCB_ATOM_NONE) return false;
    constexpr quint32 kAdd = 1;
    constexpr quint32 kFromApplication = 1;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = stateAtom;
    event.data.data32[0] = kAdd;
    event.data.data32[1] = vertical;
    event.data.data32[2] = horizontal;
    event.data.data32[3] = kFromApplication;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

bool WmRaisesOwnerWithUnfocusedTransient() {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnection();
    const xcb_window_t root = RootWindow(c);
    if (root == XCB_NONE) return false;
    static const xcb_atom_t name = Atom(c, "_NET_WM_NAME");
    if (name == XCB_ATOM_NONE) return false;
    HolderAsk ask{c, root, QDeadlineTimer(kHolderAskMs)};
    const xcb_window_t manager = ask.managerWindow();
    if (manager == XCB_NONE) return false;
    auto* r = ask.reply<xcb_get_property_reply_t>(
        xcb_get_property(c, 0, manager, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 16).sequence);
    QByteArray named;
    if (r && r->format == 8)
        named = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    // xfwm4 (its own settings) raises the window a transient is for along
    // with a transient it maps without the focus
    return named == "Xfwm4";
#else
    return false;
#endif
}

bool WmSetUrgent(const QWindow* window, bool urgent) {
#ifdef TW_HAVE_XCB
    xcb_connection_t* c = XConnectionFor(window);
    if (!c) return false;
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon
    // x, icon y, icon mask, window group; the urgency is a flag alone
    constexpr quint32 kUrgency = 1u << 8;
    constexpr int kFields = 9;
    const auto id = xcb_window_t(window->winId());
    quint32 hints[kFields] = {};
    auto* now = ReplyBy<xcb_get_property_reply_t>(
        c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kFields).sequence,
        QDeadlineTimer(kHolderAskMs));
    if (!now) return false;
    if (now->format == 32) {
        const int n = std::min(kFields, xcb_get_property_value_length(now) / 4);
        std::memcpy(hints, xcb_get_property_value(now), size_t(n) * 4);
    }
    std::free(now);
    hints[0] = urgent ? (hints[0] | kUrgency) : (hints[0] & ~kUrgency);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, kFields, hints);
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(urgent);
    return false;
#endif
}

}  // namespace tw
