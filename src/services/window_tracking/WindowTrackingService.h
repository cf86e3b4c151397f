#pragma once

#include "WindowTracker.h"
#include "core/Clock.h"
#include "platform/ActiveWindowInfo.h"
#include "platform/ActiveWindowService.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace lumetra {

class ApplicationsUsedModel;
class LocalDatabase;
class ShutdownService;
class WindowLogUploader;

// Keeps one window-log record per stretch in which one application stays in front during a
// work session: polled every 5 s, extended while the application stays, closed, stored and
// uploaded when another comes to the front. The open stretch is never uploaded while it runs;
// uploads go through the one window-log uploader, and those that fail are left to the
// synchroniser.
class WindowTrackingService final : public QObject, public WindowTracker {
    Q_OBJECT

public:
    using WindowLog = std::shared_ptr<ApplicationsUsedModel>;

    static constexpr qint64 kPollIntervalMs = 5'000;

    // With activeWindowService null the tracker is inert: start() and every poll do nothing.
    WindowTrackingService(LocalDatabase& database, Clock& clock, WindowLogUploader& uploader,
                          std::unique_ptr<ActiveWindowService> activeWindowService,
                          QObject* parent = nullptr);
    ~WindowTrackingService() override;
    Q_DISABLE_COPY_MOVE(WindowTrackingService)

    // The source create() gives (ActiveWindowService::create(): the one of this session), or
    // null with one log line when none works.
    static std::unique_ptr<ActiveWindowService>
    platformServiceOrNone(const std::function<std::unique_ptr<ActiveWindowService>()>& create =
                              &ActiveWindowService::create);
    // Lets the shutdown sequence stop the tracker and wait for a poll under way.
    void registerWithShutdown(ShutdownService& shutdown);

    // Starts polling for a new work session. Callers stop() the previous one first: an open
    // record is forgotten here, not closed.
    void start(const QString& member, quint32 sessionLocalId) override;
    void start(const QString& member, std::optional<quint32> sessionLocalId);
    // Stops polling, then closes and uploads the open record. A poll under way finishes
    // without leaving a record open.
    QCoro::Task<void> stop() override;

    // One look at the foreground window; a tick that finds a poll under way is skipped.
    QCoro::Task<void> poll();

    bool isPolling() const { return m_isPolling; }
    bool isRunning() const { return m_pollTimer.isActive(); }
    bool isAvailable() const override { return m_activeWindowService != nullptr; }
    const WindowLog& currentLog() const { return m_currentLog; }
    const std::optional<QString>& currentAppName() const { return m_currentAppName; }

private:
    // info lives in the awaiting poll's frame.
    QCoro::Task<void> switchApp(const ActiveWindowInfo& info, qint64 nowMs, quint64 run);
    QCoro::Task<void> closeCurrentLog();
    // Runs detached; needs nothing of the tracker, which may be gone when it resumes.
    static QCoro::Task<void> uploadWindowLog(WindowLogUploader& uploader, quint32 key);
    // Marks the stretch closed and sends it once.
    void startUpload(const WindowLog& record);
    QCoro::Task<void> extend(WindowLog log, qint64 endMs);
    static QCoro::Task<void> stopIfAlive(QPointer<WindowTrackingService> tracker);

    LocalDatabase& m_database;
    Clock& m_clock;
    WindowLogUploader& m_uploader;
    std::unique_ptr<ActiveWindowService> m_activeWindowService;
    TimerHandle m_pollTimer;
    bool m_isPolling = false;
    // Changes on every start and stop, so a poll can tell that it outlived its run.
    quint64 m_run = 0;
    QString m_member;
    std::optional<quint32> m_sessionLocalId;
    WindowLog m_currentLog;
    std::optional<QString> m_currentAppName;
};

} // namespace lumetra
