// The foreground-window backend of a Linux desktop, chosen from what the session offers.
#include "DesktopSession.h"
#include "WindowSourceChooser.h"
#include "platform/ActiveWindowService.h"

namespace lumetra {

std::unique_ptr<ActiveWindowService> ActiveWindowService::create() {
    return WindowSourceChooser::choose(DesktopSession::current());
}

} // namespace lumetra
