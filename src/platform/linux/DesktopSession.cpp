#include "DesktopSession.h"

#include "WaylandConnection.h"

#include <QDBusConnectionInterface>

namespace lumetra {

DesktopSession DesktopSession::current() {
    return DesktopSession{
        .wayland = WaylandConnection::isWaylandSession(),
        .connect = [] { return WaylandConnection::open(); },
        .bus = QDBusConnection::sessionBus(),
    };
}

bool DesktopSession::offers(const QString& busName) const {
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    // Asked once at start, while the backends are chosen; the bus daemon answers at once.
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(busName);
    if (owned.isValid() && owned.value()) {
        return true;
    }
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(busName);
}

} // namespace lumetra
