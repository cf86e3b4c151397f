#pragma once

#include "HomeState.h"
#include "HomeStateAccess.h"
#include "ProjectPicker.h"
#include "SessionStateMachine.h"
#include "services/idle/IdleDetectionService.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class Clock;
class DayFigures;
class LocalDatabase;
class NotificationService;
class Preferences;
class ProjectsApi;
class ScreenshotScheduler;
class SessionApi;
class SessionReporter;
class ShutdownService;
class SleepNotice;
class SyncRunner;
class TaskbarFlasher;
class WindowTracker;

// Everything the controller reaches outside itself; the registry fills it with its single
// instances, tests with fakes.
struct HomeControllerDependencies {
    Clock& clock;
    LocalDatabase& database;
    Preferences& preferences;
    std::function<std::optional<QString>()> employeeId;
    // Looked up at each call: the registry rebuilds the endpoints when the token changes.
    std::function<std::shared_ptr<SessionApi>()> sessionApi;
    std::function<std::shared_ptr<ProjectsApi>()> projectsApi;
    SyncRunner& sync;
    // The one road to the server for session records.
    SessionReporter& reporter;
    ScreenshotScheduler& screenshots;
    WindowTracker& windowTracker;
    IdleDetectionService::ReaderFactory makeIdleReader;
    NotificationService& notifications;
    TaskbarFlasher& taskbar;
    ShutdownService& shutdown;
    // Process-wide; null where there is no login manager (tests, other systems).
    SleepNotice* sleep = nullptr;
    // Told on every status change whether a WORK session and whether any session is open.
    std::function<void(bool workOpen, bool anyOpen)> sessionStateChanged = {};
    // The login city as last cached, and a fresh lookup that caches and yields it.
    std::function<std::optional<QString>()> cachedCity;
    std::function<QCoro::Task<std::optional<QString>>()> fetchCity;
};

// Publishes what the home screen shows; the chain of sessions, the projects and the day's
// figures are left to their own parts, which publish through it.
// Always owned by a shared_ptr: a transition keeps the controller alive until it has finished
// its store writes, even when the screen lets go of it half-way.
class HomeController final : public QObject, public std::enable_shared_from_this<HomeController> {
    Q_OBJECT

public:
    static constexpr qint64 kStatsPeriodMs = 60'000;
    static constexpr qint64 kHeartbeatPeriodMs = SessionStateMachine::kHeartbeatPeriodMs;
    static constexpr int kProjectRetries = ProjectPicker::kRetries;
    static constexpr qint64 kFirstRetryDelayMs = ProjectPicker::kFirstRetryDelayMs;

    // Builds the controller, publishes the initial state and starts init without waiting.
    static std::shared_ptr<HomeController> create(HomeControllerDependencies dependencies);
    ~HomeController() override;
    Q_DISABLE_COPY_MOVE(HomeController)

    const HomeState& state() const { return m_state; }
    bool isMounted() const { return m_mounted; }
    // Completes when init has run to its end (or stopped at a failing step).
    QCoro::Task<void> initialized();

    QCoro::Task<void> startTask(TaskModel task);
    QCoro::Task<void> toggleBreak();
    QCoro::Task<void> stopSession();
    QCoro::Task<void> clockOut();
    QCoro::Task<void> startIdle();
    QCoro::Task<void> endIdle();

    QCoro::Task<void> loadProjects();
    void selectProject(const ProjectModel& project);
    void toggleAutoStart(const TaskModel& task);

    // Stops the timers and the capture services and publishes nothing more. Open sessions
    // stay open: clock-out stops them first.
    void dispose();

Q_SIGNALS:
    void stateChanged();
    void initFinished();

private:
    explicit HomeController(HomeControllerDependencies dependencies);

    void setState(const HomeStateChange& change);
    HomeStateAccess stateAccess();
    QString member() const;

    QCoro::Task<void> init();
    QCoro::Task<void> runInit();
    void startLocationLookup();
    void registerWithShutdown();
    void registerBeforeInstall();

    QCoro::Task<void> tryAutoStart();

    QCoro::Task<void> loadStats();
    QCoro::Task<void> seedFromServer();
    void loadLatestScreenshot();

    HomeControllerDependencies m_deps;
    HomeState m_state;
    std::unique_ptr<SessionStateMachine> m_session;
    std::unique_ptr<ProjectPicker> m_picker;
    std::unique_ptr<DayFigures> m_figures;
    TimerHandle m_statsTimer;
    bool m_mounted = true;
    bool m_initDone = false;
};

} // namespace lumetra
