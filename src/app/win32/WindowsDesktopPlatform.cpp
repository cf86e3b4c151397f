#include "WindowsDesktopPlatform.h"

#include "platform/DesktopNotifier.h"

namespace lumetra {

std::unique_ptr<DesktopPlatform> DesktopPlatform::create(ShutdownService& /*shutdown*/,
                                                         DesktopSessionWatcher& /*session*/) {
    return std::make_unique<WindowsDesktopPlatform>();
}

QCoro::Task<void> WindowsDesktopPlatform::initNotifications() {
    co_return;
}

} // namespace lumetra
