#pragma once

#include "app/DesktopPlatform.h"

namespace lumetra {

// Windows sends a windowed process no termination signals, and the end of the session reaches
// Qt's session manager, which DesktopSessionWatcher hears; nothing more to watch here.
class WindowsDesktopPlatform final : public DesktopPlatform {
public:
    WindowsDesktopPlatform() = default;

    void start(std::function<void()> /*terminate*/) override {}
    void sessionStateChanged(bool /*workOpen*/, bool /*anyOpen*/) override {}
    SleepNotice* sleepNotice() override { return nullptr; }
    // The tray's message balloon shows the notifications.
    std::unique_ptr<DesktopNotifier> createNotifier(const QImage& /*icon*/) override {
        return nullptr;
    }
    QCoro::Task<void> initNotifications() override;
};

} // namespace lumetra
