// The foreground-window backend of a Linux desktop: X11 (also XWayland).
#include "ActiveWindowServiceX11.h"
#include "platform/ActiveWindowService.h"

#include <QDebug>

namespace lumetra {

std::unique_ptr<ActiveWindowService> ActiveWindowService::create() {
    auto service = std::make_unique<ActiveWindowServiceX11>();
    if (qgetenv("XDG_SESSION_TYPE") == "wayland") {
        qInfo().noquote() << QStringLiteral(
            "[WindowTracking] Wayland session: only X11 windows can be seen in front");
    }
    return service;
}

} // namespace lumetra
