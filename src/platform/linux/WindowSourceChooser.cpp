#include "WindowSourceChooser.h"

#include "ActiveWindowServiceKWin.h"
#include "ActiveWindowServiceWlroots.h"
#include "ActiveWindowServiceX11.h"
#include "WaylandConnection.h"
#include "WaylandUnavailable.h"

#include <QDebug>

namespace lumetra {

namespace {

void logSource(const char* source) {
    qInfo().noquote() << QStringLiteral("[WindowTracking] Foreground window from ") +
                             QLatin1StringView(source);
}

} // namespace

std::unique_ptr<ActiveWindowService> WindowSourceChooser::choose(const DesktopSession& session) {
    if (!session.wayland) {
        auto x11 = std::make_unique<ActiveWindowServiceX11>();
        logSource("X11");
        return x11;
    }
    std::string waylandReason;
    try {
        std::unique_ptr<WaylandConnection> connection = session.connect();
        if (connection->has(ActiveWindowServiceWlroots::kManager)) {
            auto wlroots = std::make_unique<ActiveWindowServiceWlroots>(std::move(connection));
            logSource("the compositor's foreign-toplevel protocol");
            return wlroots;
        }
    } catch (const WaylandUnavailable& e) {
        waylandReason = e.what();
    }
    if (session.offers(QString::fromLatin1(ActiveWindowServiceKWin::kService))) {
        auto kwin = std::make_unique<ActiveWindowServiceKWin>(session.bus);
        logSource("KWin's scripting interface");
        return kwin;
    }
    throw WaylandUnavailable("this Wayland desktop offers no foreground-window source" +
                             (waylandReason.empty() ? std::string() : " (" + waylandReason + ")"));
}

} // namespace lumetra
