#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

namespace lumetra {

class DesktopSessionWatcher;
class ShutdownService;
class SleepWatcher;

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
    virtual SleepWatcher* sleepWatcher() = 0;

    // The system's announcements of its own end reach `session`.
    static std::unique_ptr<DesktopPlatform> create(ShutdownService& shutdown,
                                                   DesktopSessionWatcher& session);
};

} // namespace lumetra
