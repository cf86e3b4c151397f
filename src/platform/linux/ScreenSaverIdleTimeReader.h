#pragma once

#include "DBusIdleTimeReader.h"

namespace lumetra {

// The screen saver service of KDE and several other desktops.
class ScreenSaverIdleTimeReader final : public DBusIdleTimeReader {
public:
    explicit ScreenSaverIdleTimeReader(QDBusConnection bus = QDBusConnection::sessionBus())
        : DBusIdleTimeReader({QStringLiteral("org.freedesktop.ScreenSaver"),
                              QStringLiteral("/org/freedesktop/ScreenSaver"),
                              QStringLiteral("org.freedesktop.ScreenSaver"),
                              QStringLiteral("GetSessionIdleTime")},
                             std::move(bus)) {}
};

} // namespace lumetra
