#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QImage;

namespace lumetra {

class DesktopNotifier;
class DesktopSessionWatcher;
class ShutdownService;
class SleepNotice;

// The operating system's part of the desktop integration: its termination signals, its login
// manager's shutdown announcement and delay locks, and sleep. CMake builds the one backend of
// the target system.
class DesktopPlatform {
public:
    DesktopPlatform() = default;
    virtual ~DesktopPlatform() = default;
    Q_DISABLE_COPY_MOVE(DesktopPlatform)

    // Starts listening; `terminate` runs on the event loop when the process is asked to end.
    virtual void start(std::function<void()> terminate) = 0;
    // Whether a WORK session and whether any session is open: the delay locks follow them.
    virtual void sessionStateChanged(bool workOpen, bool anyOpen) = 0;
    // Null where the system does not tell the agent before it sleeps.
    virtual SleepNotice* sleepNotice() = 0;
    // The system's own notification service, showing the agent's icon; null where the tray's
    // message balloon serves instead.
    virtual std::unique_ptr<DesktopNotifier> createNotifier(const QImage& icon) = 0;
    // Start-up's notification step: says once when the desktop has no notification service.
    virtual QCoro::Task<void> initNotifications() = 0;

    // The system's announcements of its own end reach `session`.
    static std::unique_ptr<DesktopPlatform> create(ShutdownService& shutdown,
                                                   DesktopSessionWatcher& session);
};

} // namespace lumetra
