#include "MutterIdleTimeReader.h"
#include "ScreenSaverIdleTimeReader.h"
#include "WaylandConnection.h"
#include "WaylandIdleTimeReader.h"
#include "X11IdleTimeReader.h"
#include "platform/CompositeIdleTimeReader.h"
#include "platform/IdleTimeReader.h"

namespace lumetra {

// On Wayland the compositor knows best; then the desktop's own services. X11 is the last
// resort: under Wayland the X server (if any) sees no input of native windows.
std::unique_ptr<IdleTimeReader> IdleTimeReader::create() {
    std::vector<CompositeIdleTimeReader::Source> sources;
    if (WaylandConnection::isWaylandSession()) {
        const auto connect = [] { return WaylandConnection::open(); };
        for (const auto protocol : {WaylandIdleTimeReader::Protocol::extIdleNotify,
                                    WaylandIdleTimeReader::Protocol::kdeIdle}) {
            sources.push_back({QStringLiteral("the compositor's ") +
                                   QLatin1StringView(WaylandIdleTimeReader::globalOf(protocol)),
                               std::make_shared<WaylandIdleTimeReader>(protocol, connect)});
        }
    }
    sources.push_back({QStringLiteral("org.freedesktop.ScreenSaver"),
                       std::make_shared<ScreenSaverIdleTimeReader>()});
    sources.push_back(
        {QStringLiteral("org.gnome.Mutter.IdleMonitor"), std::make_shared<MutterIdleTimeReader>()});
    sources.push_back(
        {QStringLiteral("X11 MIT-SCREEN-SAVER"), std::make_shared<X11IdleTimeReader>()});
    return std::make_unique<CompositeIdleTimeReader>(std::move(sources));
}

} // namespace lumetra
