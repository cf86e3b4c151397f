#pragma once

#include <QString>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace lumetra {

// One open connection to the X server with the atoms the foreground-window reader asks for.
// Opened once and kept: a poll costs round trips, never a handshake.
class X11Connection final {
public:
    // Raises X11Unavailable when DISPLAY names no reachable server.
    static std::unique_ptr<X11Connection> open();
    ~X11Connection();
    Q_DISABLE_COPY_MOVE(X11Connection)

    // True once the server closed the connection or a protocol error broke it.
    bool isBroken() const { return xcb_connection_has_error(m_connection) != 0; }

    xcb_connection_t* raw() const { return m_connection; }
    xcb_ewmh_connection_t* ewmh() { return &m_ewmh; }
    int screen() const { return m_screen; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t compoundText() const { return m_compoundText; }
    // The X-Resource extension answers client-id queries (version 1.2 or later).
    bool hasClientIds() const { return m_hasClientIds; }
    // This machine's name as clients put it in WM_CLIENT_MACHINE.
    const QByteArray& hostName() const { return m_hostName; }

private:
    X11Connection(xcb_connection_t* connection, int screen);
    void initialise();

    xcb_connection_t* m_connection;
    int m_screen;
    xcb_window_t m_root = XCB_NONE;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_ewmhReady = false;
    xcb_atom_t m_compoundText = XCB_NONE;
    bool m_hasClientIds = false;
    QByteArray m_hostName;
};

} // namespace lumetra
