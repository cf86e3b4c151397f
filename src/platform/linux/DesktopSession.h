#pragma once

#include <QDBusConnection>
#include <functional>
#include <memory>

namespace lumetra {

class WaylandConnection;

// What the backend factories ask of this desktop session to pick the best source of each
// capability. Tests give a compositor of their own, with globals hidden, and their own bus.
struct DesktopSession {
    // A Wayland session: X11, if any, is XWayland and sees only its own windows.
    bool wayland = false;
    // A connection of our own to the compositor; raises WaylandUnavailable.
    std::function<std::unique_ptr<WaylandConnection>()> connect;
    QDBusConnection bus;

    // This process's session, from its environment.
    static DesktopSession current();
    // Whether a name is owned on the bus, or can be started there.
    bool offers(const QString& busName) const;
};

} // namespace lumetra
