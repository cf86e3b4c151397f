#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

namespace lumetra {

class DesktopNotifier;
class DesktopPlatform;
class DesktopSessionWatcher;
class DialogHost;
class ShutdownService;
class SleepNotice;
class TrayService;

// Everything through which the desktop reaches the agent and the agent ends: the tray, the
// termination signals, the end of the desktop session, sleep, and the closing sequence's last
// steps.
class DesktopIntegration final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        ShutdownService& shutdown;
        // The agent's window; null before start-up made it.
        std::function<QWidget*()> window;
        // Shows, raises and focuses the window.
        std::function<void()> showWindow;
        // Disposes the registry and closes the local store.
        std::function<QCoro::Task<void>()> releaseResources;
    };

    explicit DesktopIntegration(Dependencies dependencies, QObject* parent = nullptr);
    ~DesktopIntegration() override;
    Q_DISABLE_COPY_MOVE(DesktopIntegration)

    // Start-up's tray step.
    QCoro::Task<void> initTray();
    // Signals, the session's end and sleep; the closing sequence's exit steps.
    void start();
    void setDialogHost(DialogHost* host);

    // The tracking controller's status, passed on: whether a WORK session and whether any
    // session is open.
    void sessionStateChanged(bool workOpen, bool anyOpen);

    TrayService& tray() const { return *m_tray; }
    // Null where the system does not tell the agent before it sleeps.
    SleepNotice* sleepNotice() const;
    // The system's notification service, or the tray's message balloon where it has none.
    std::unique_ptr<DesktopNotifier> createNotifier() const;
    QCoro::Task<void> initNotifications();

private:
    Dependencies m_deps;
    std::unique_ptr<TrayService> m_tray;
    std::unique_ptr<DesktopSessionWatcher> m_session;
    std::unique_ptr<DesktopPlatform> m_platform;
};

} // namespace lumetra
