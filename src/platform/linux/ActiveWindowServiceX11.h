#pragma once

#include "platform/ActiveWindowService.h"

#include <QString>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace lumetra {

class X11Connection;

// The foreground window of an X11 desktop: the window manager's _NET_ACTIVE_WINDOW, or the
// input focus where no manager publishes one. Reads synchronously on the event loop; a poll
// is two round trips to the local server and one readlink.
class ActiveWindowServiceX11 final : public ActiveWindowService {
public:
    // Raises X11Unavailable when no X server answers.
    ActiveWindowServiceX11();
    ~ActiveWindowServiceX11() override;
    Q_DISABLE_COPY_MOVE(ActiveWindowServiceX11)

    QCoro::Task<std::optional<ActiveWindowInfo>> getActiveWindow() override;
    // The same answer without a coroutine, for callers off the tracker.
    std::optional<ActiveWindowInfo> readActiveWindow();

    // The short name of a local process's executable, none when it cannot be read.
    static std::optional<QString> getProcessName(quint32 processId);

private:
    bool ensureConnected();
    std::optional<xcb_window_t> activeWindow();
    std::optional<xcb_window_t> focusedClient();
    std::optional<ActiveWindowInfo> describe(xcb_window_t window);

    std::unique_ptr<X11Connection> m_x11;
    bool m_reportedLoss = false;
};

} // namespace lumetra
