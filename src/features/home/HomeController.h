#pragma once

#include "HomeState.h"
#include "HomeStateAccess.h"
#include "ProjectPicker.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"
#include "services/idle/IdleDetectionService.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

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

// Drives the chain of work, break and idle sessions and publishes what the home screen shows;
// the projects and the day's figures are left to their own parts, which publish through it.
// Always owned by a shared_ptr: a transition keeps the controller alive until it has finished
// its store writes, even when the screen lets go of it half-way.
class HomeController final : public QObject, public std::enable_shared_from_this<HomeController> {
    Q_OBJECT

public:
    static constexpr qint64 kStatsPeriodMs = 60'000;
    static constexpr qint64 kHeartbeatPeriodMs = 60'000;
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
    // The kind of session whose record is open now, if any.
    std::optional<TrackingStatus> openSession() const;
    void syncFlash();
    QString member() const;

    QCoro::Task<void> init();
    QCoro::Task<void> runInit();
    QCoro::Task<void> recoverLeftOpenSessions();
    void startLocationLookup();
    void registerWithShutdown();
    void registerBeforeInstall();
    // The body runs under the guard and does the local work; the server reports it queued run
    // after the guard is released. awaitReports: whether the caller waits for them.
    QCoro::Task<void> guardedTransition(std::function<QCoro::Task<void>()> body,
                                        bool awaitReports = true);
    // Queued for when the guard is released: a report to the server or a sync request.
    void afterTransition(std::function<QCoro::Task<void>()> report);
    void queueStartReport(quint32 key, bool work);
    // A synchroniser run after the transition's reports; awaited only where stopping waits for it.
    enum class SyncRequest { none, detached, awaited };
    void requestSync(SyncRequest request);
    // Free of the controller's lifetime: it may be gone when the server answers.
    static QCoro::Task<void> reportStartOf(SessionReporter& reporter,
                                           std::weak_ptr<HomeController> weak, quint32 key,
                                           bool work, std::optional<QString> location);

    QCoro::Task<void> startTaskImpl(TaskModel task);
    QCoro::Task<void> startWorkSession();
    // Starts the idle detector; a desktop without an idle-time source tracks on without it.
    QCoro::Task<void> startIdleDetection();
    // A start that failed or was disposed part-way: stops what it started and closes the record.
    QCoro::Task<void> undoWorkStart();
    QCoro::Task<void> closeCurrentSession();
    QCoro::Task<void> startBreak();
    QCoro::Task<void> endBreak();
    QCoro::Task<void> endBreakSession();
    QCoro::Task<void> startIdleImpl();
    QCoro::Task<void> endIdleImpl();
    QCoro::Task<void> endIdleSession();
    QCoro::Task<void> stopSessionImpl();
    void handleIdleState(IdleState state);

    SessionsDao::Session newSession(const QString& type, qint64 nowMs) const;
    // Closes the record in the slot, reports its end and empties the slot.
    QCoro::Task<void> endRecord(std::optional<quint32>& localId, QString label, bool withSync);
    // The tick also advances today's break or idle seconds during a break or idle session.
    void startElapsedTimer(TrackingStatus kind);
    void cancelElapsedTimer();
    QCoro::Task<void> touchOpenSessions();

    QCoro::Task<void> tryAutoStart();

    QCoro::Task<void> loadStats();
    QCoro::Task<void> seedFromServer();
    void loadLatestScreenshot();

    HomeControllerDependencies m_deps;
    SessionsDao m_sessions;
    HomeState m_state;
    std::unique_ptr<ProjectPicker> m_picker;
    std::unique_ptr<DayFigures> m_figures;
    std::unique_ptr<IdleDetectionService> m_idleService;
    TimerHandle m_elapsedTimer;
    TimerHandle m_statsTimer;
    TimerHandle m_heartbeatTimer;
    std::optional<quint32> m_workSessionLocalId;
    std::optional<quint32> m_breakSessionLocalId;
    std::optional<quint32> m_idleSessionLocalId;
    std::optional<QString> m_loginLocation;
    std::optional<TrackingStatus> m_lastFlashStatus;
    bool m_transitionInProgress = false;
    std::vector<std::function<QCoro::Task<void>()>> m_afterTransition;
    SyncRequest m_syncRequest = SyncRequest::none;
    bool m_idleUnavailableLogged = false;
    bool m_mounted = true;
    bool m_initDone = false;
};

} // namespace lumetra
