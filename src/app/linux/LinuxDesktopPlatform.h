#pragma once

#include "app/DesktopPlatform.h"

namespace lumetra {

class LogindConnection;
class LogindShutdownWatcher;
class SignalBridge;
class SleepWatcher;

// Linux: SIGTERM, SIGINT and SIGHUP, and the login manager on the system bus for shutdown,
// sleep and their delay locks.
class LinuxDesktopPlatform final : public DesktopPlatform {
public:
    LinuxDesktopPlatform(ShutdownService& shutdown, DesktopSessionWatcher& session);
    ~LinuxDesktopPlatform() override;

    void start(std::function<void()> terminate) override;
    void sessionStateChanged(bool workOpen, bool anyOpen) override;
    SleepNotice* sleepNotice() override;
    std::unique_ptr<DesktopNotifier> createNotifier(const QImage& icon) override;
    QCoro::Task<void> initNotifications() override;

private:
    std::shared_ptr<LogindConnection> m_logind;
    std::unique_ptr<SignalBridge> m_signals;
    std::unique_ptr<LogindShutdownWatcher> m_shutdownWatcher;
    std::unique_ptr<SleepWatcher> m_sleep;
};

} // namespace lumetra
