#pragma once

#include "DesktopSession.h"

#include <memory>

namespace lumetra {

class ActiveWindowService;

// Picks the foreground-window source of a session: on Wayland the wlroots foreign-toplevel
// protocol, else KWin's scripting interface, else none (XWayland sees only its own windows, and
// a day booked to them would be wrong); X11 on X11.
class WindowSourceChooser final {
public:
    WindowSourceChooser() = delete;

    // Logs the source chosen in one line. Raises, with a reason a person can read, when this
    // session offers none.
    static std::unique_ptr<ActiveWindowService> choose(const DesktopSession& session);
};

} // namespace lumetra
