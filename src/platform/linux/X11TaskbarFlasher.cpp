#include "X11TaskbarFlasher.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace lumetra {

namespace {

// _NET_WM_STATE actions.
constexpr quint32 kRemove = 0;
constexpr quint32 kAdd = 1;

QWindow* firstVisibleTopLevel() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->isVisible() && window->type() == Qt::Window && window->handle() != nullptr) {
            return window;
        }
    }
    return nullptr;
}

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<quint16>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

bool X11TaskbarFlasher::isSupported() {
    return qGuiApp != nullptr &&
           qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
}

void X11TaskbarFlasher::flash(bool on) {
    try {
        auto* x11 = qGuiApp != nullptr
                        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                        : nullptr;
        QWindow* window = firstVisibleTopLevel();
        if (x11 == nullptr || window == nullptr) {
            return;
        }
        xcb_connection_t* connection = x11->connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
        const xcb_atom_t attention = intern(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
        if (screen == nullptr || state == XCB_ATOM_NONE || attention == XCB_ATOM_NONE) {
            return;
        }
        // The window manager owns the state of a mapped window: ask it, as the EWMH says.
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window->winId());
        message.type = state;
        message.data.data32[0] = on ? kAdd : kRemove;
        message.data.data32[1] = attention;
        message.data.data32[2] = 0;
        // 1: a normal application.
        message.data.data32[3] = 1;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    } catch (...) {
        // A reminder is never worth an error.
    }
}

} // namespace lumetra
