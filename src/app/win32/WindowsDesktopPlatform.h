#pragma once

#include "app/DesktopPlatform.h"
#include "services/idle/SleepNotice.h"

#include <QAbstractNativeEventFilter>

namespace lumetra {

// Windows sends a windowed process no termination signals, and the end of the session reaches
// Qt's session manager, which DesktopSessionWatcher hears. Sleep is announced to every top-level
// window as WM_POWERBROADCAST, which a native event filter hears.
class WindowsDesktopPlatform final : public DesktopPlatform, private QAbstractNativeEventFilter {
public:
    WindowsDesktopPlatform() = default;
    ~WindowsDesktopPlatform() override;

    void start(std::function<void()> terminate) override;
    void sessionStateChanged(bool /*workOpen*/, bool /*anyOpen*/) override {}
    SleepNotice* sleepNotice() override { return &m_sleep; }
    // The tray's message balloon shows the notifications.
    std::unique_ptr<DesktopNotifier> createNotifier(const QImage& icon) override;
    QCoro::Task<void> initNotifications() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    SleepNotice m_sleep;
    bool m_filtering = false;
    bool m_asleep = false;
};

} // namespace lumetra
