#include "common/ui/WmHints.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef TW_HAVE_XCB
#include <xcb/xcb.h>

#include <QByteArray>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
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

}  // namespace
#endif

bool SetWmFixedInPlace(QWindow* window, Qt::WindowFlags flags) {
#ifdef TW_HAVE_XCB
    if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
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

}  // namespace tw
