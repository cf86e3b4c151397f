#pragma once

#include "DBusIdleTimeReader.h"

namespace lumetra {

// GNOME's compositor, which also knows the idle time under Wayland.
class MutterIdleTimeReader final : public DBusIdleTimeReader {
public:
    explicit MutterIdleTimeReader(QDBusConnection bus = QDBusConnection::sessionBus())
        : DBusIdleTimeReader({QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                              QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                              QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                              QStringLiteral("GetIdletime")},
                             std::move(bus)) {}
};

} // namespace lumetra
