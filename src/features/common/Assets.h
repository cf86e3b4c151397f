#pragma once

#include <QString>

namespace lumetra {

// Where the agent's own artwork sits in its resources.
class Assets final {
public:
    Assets() = delete;

    static QString logo() { return QStringLiteral(":/assets/images/logo_transparent.png"); }
    static QString trayIcon() { return QStringLiteral(":/assets/icons/tray_icon.ico"); }
    // The drawings the raster files are made from; sharp at any scale.
    static QString logoDrawing() { return QStringLiteral(":/assets/images/logo.svg"); }
    static QString markDrawing() { return QStringLiteral(":/assets/icons/tray_icon.svg"); }
};

} // namespace lumetra
