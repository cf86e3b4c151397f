#include "WindowsDesktopPlatform.h"

namespace lumetra {

std::unique_ptr<DesktopPlatform> DesktopPlatform::create(ShutdownService& /*shutdown*/,
                                                         DesktopSessionWatcher& /*session*/) {
    return std::make_unique<WindowsDesktopPlatform>();
}

} // namespace lumetra
