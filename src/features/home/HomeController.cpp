#include "HomeController.h"

#include "DayFigures.h"
#include "HomeControllerText.h"
#include "core/Clock.h"
#include "core/utils/Detached.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/api/endpoints/WireBodies.h"
#include "data/database/LocalDatabase.h"
#include "platform/TaskbarFlasher.h"
#include "services/idle/SleepNotice.h"
#include "services/preferences/Preferences.h"
#include "services/reporting/SessionReporter.h"
#include "services/screenshots/ScreenshotScheduler.h"
#include "services/shutdown/ShutdownService.h"
#include "services/sync/SyncRunner.h"
#include "services/updater/BeforeInstallHook.h"
#include "services/window_tracking/WindowTracker.h"

#include <QDebug>
#include <qcoro/qcorosignal.h>

namespace lumetra {

using home::kBreak;
using home::kIdle;
using home::kWork;
using home::log;
using home::logTime;
using home::orNull;

namespace {

constexpr int kDefaultScreenshotsPerHour = 6;
const QString kIdleUnavailable = QStringLiteral("Idle detection is unavailable on this desktop");

} // namespace

std::shared_ptr<HomeController> HomeController::create(HomeControllerDependencies dependencies) {
    // Deleted from the event loop: the last owner may be a coroutine finishing inside one of
    // the controller's own timer or reply callbacks.
    std::shared_ptr<HomeController> controller(new HomeController(std::move(dependencies)),
                                               [](HomeController* c) { c->deleteLater(); });
    runDetached(controller->runInit(), QStringLiteral("HomeController init"));
    return controller;
}

HomeController::HomeController(HomeControllerDependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_sessions(m_deps.database) {
    setState({});
    m_picker = std::make_unique<ProjectPicker>(ProjectPickerDependencies{
        .clock = m_deps.clock,
        .preferences = m_deps.preferences,
        .projectsApi = m_deps.projectsApi,
        .state = stateAccess(),
        .startTask = [this](TaskModel task) { return startTask(std::move(task)); },
    });
    m_figures = std::make_unique<DayFigures>(DayFiguresDependencies{
        .database = m_deps.database,
        .sessionApi = m_deps.sessionApi,
        .member = [this] { return member(); },
        .state = stateAccess(),
        .openSession = [this] { return openSession(); },
    });
    m_idleService = std::make_unique<IdleDetectionService>(
        m_deps.clock, m_deps.makeIdleReader, m_deps.notifications,
        [this](IdleState state) { handleIdleState(state); });
    if (m_deps.sleep != nullptr) {
        connect(m_deps.sleep, &SleepNotice::aboutToSleep, m_idleService.get(),
                &IdleDetectionService::enterIdleForSleep);
    }
    m_heartbeatTimer = m_deps.clock.every(kHeartbeatPeriodMs, this, [this] {
        runDetached(touchOpenSessions(), QStringLiteral("HomeController heartbeat"));
    });
}

HomeController::~HomeController() {
    m_elapsedTimer.cancel();
    m_statsTimer.cancel();
    m_heartbeatTimer.cancel();
}

QCoro::Task<void> HomeController::initialized() {
    const auto self = shared_from_this();
    if (!m_initDone) {
        co_await qCoro(this, &HomeController::initFinished);
    }
}

// ---- state ----------------------------------------------------------------------------------

void HomeController::setState(const HomeStateChange& change) {
    m_state = m_state.copyWith(change);
    Q_EMIT stateChanged();
    syncFlash();
    if (m_deps.sessionStateChanged) {
        m_deps.sessionStateChanged(m_state.trackingStatus == TrackingStatus::running,
                                   isTracking(m_state.trackingStatus));
    }
}

void HomeController::syncFlash() {
    if (m_lastFlashStatus == m_state.trackingStatus) {
        return;
    }
    m_lastFlashStatus = m_state.trackingStatus;
    m_deps.taskbar.flash(m_state.trackingStatus == TrackingStatus::stopped);
}

HomeStateAccess HomeController::stateAccess() {
    return {
        .current = [this]() -> const HomeState& { return m_state; },
        .change = [this](const HomeStateChange& change) { setState(change); },
        .isMounted = [this] { return m_mounted; },
    };
}

std::optional<TrackingStatus> HomeController::openSession() const {
    const TrackingStatus status = m_state.trackingStatus;
    const bool open = (status == TrackingStatus::running && m_workSessionLocalId) ||
                      (status == TrackingStatus::idle && m_idleSessionLocalId) ||
                      (status == TrackingStatus::onBreak && m_breakSessionLocalId);
    return open ? std::optional<TrackingStatus>(status) : std::nullopt;
}

QString HomeController::member() const {
    return m_deps.employeeId().value_or(QString());
}

// ---- start-up and disposal --------------------------------------------------------------------

QCoro::Task<void> HomeController::runInit() {
    const auto self = shared_from_this();
    try {
        co_await init();
    } catch (...) {
        m_initDone = true;
        Q_EMIT initFinished();
        throw;
    }
    m_initDone = true;
    Q_EMIT initFinished();
}

QCoro::Task<void> HomeController::init() {
    m_deps.screenshots.configure(
        m_deps.preferences.screenshotsPerHour().value_or(kDefaultScreenshotsPerHour));

    co_await recoverLeftOpenSessions();
    co_await m_sessions.repairDurationsFromTimestamps();
    m_deps.sync.start();

    co_await seedFromServer();
    co_await loadStats();
    loadLatestScreenshot();

    startLocationLookup();

    co_await loadProjects();
    // A controller disposed during the project retries has no screen left to start things for.
    if (!m_mounted) {
        co_return;
    }
    co_await tryAutoStart();
    if (!m_mounted) {
        co_return;
    }

    m_statsTimer = m_deps.clock.every(kStatsPeriodMs, this, [this] {
        runDetached(loadStats(), QStringLiteral("HomeController loadStats"));
    });
    registerWithShutdown();
    registerBeforeInstall();
}

QCoro::Task<void> HomeController::recoverLeftOpenSessions() {
    for (const SessionsDao::Session& session : m_sessions.getLeftOpenSessions()) {
        const std::optional<quint32> key = session->key();
        if (!key) {
            continue;
        }
        // The last moment the earlier run proved it was still recording.
        const qint64 endMs = std::max(session->updatedAtMs, session->startTimeMs);
        const QDateTime end = QDateTime::fromMSecsSinceEpoch(endMs);
        log(QStringLiteral("[Session] RECOVERED %1 | localId: %2 | left open by an earlier run | "
                           "closed at: %3")
                .arg(session->sessionType, QString::number(*key), logTime(end)));
        co_await m_sessions.closeSession(*key, end);
    }
}

void HomeController::startLocationLookup() {
    m_loginLocation = m_deps.cachedCity();
    auto lookup =
        [](std::weak_ptr<HomeController> weak,
           std::function<QCoro::Task<std::optional<QString>>()> fetch) -> QCoro::Task<void> {
        const std::optional<QString> city = co_await fetch();
        if (const auto controller = weak.lock()) {
            controller->m_loginLocation = city;
        }
        log(QStringLiteral("[Location] _loginLocation=") + orNull(city));
    };
    runDetached(lookup(weak_from_this(), m_deps.fetchCity), QStringLiteral("login location"));
}

// Both hooks hold the controller: they act on its last state until a new one replaces them.
void HomeController::registerWithShutdown() {
    const auto self = shared_from_this();
    m_deps.shutdown.registerHook(
        QStringLiteral("HomeController"), [self] { return self->m_state.isLoading; },
        [self]() -> QCoro::Task<void> {
            // The reports that follow run on; the coordinator waits for them as work in
            // progress of the session reporter.
            if (isTracking(self->m_state.trackingStatus)) {
                co_await self->clockOut();
            }
        });
}

void HomeController::registerBeforeInstall() {
    const auto self = shared_from_this();
    BeforeInstallHook::set([self]() -> QCoro::Task<void> {
        if (isTracking(self->m_state.trackingStatus)) {
            co_await self->stopSession();
        }
        co_await self->m_deps.reporter.settled();
        co_await self->m_deps.sync.syncNow();
    });
}

void HomeController::dispose() {
    if (!m_mounted) {
        return;
    }
    m_elapsedTimer.cancel();
    m_statsTimer.cancel();
    m_heartbeatTimer.cancel();
    m_idleService->stop();
    m_deps.screenshots.stop();
    runDetached(m_deps.windowTracker.stop(), QStringLiteral("WindowTrackingService.stop"));
    m_mounted = false;
}

// ---- guarded transitions --------------------------------------------------------------------

QCoro::Task<void> HomeController::guardedTransition(std::function<QCoro::Task<void>()> body,
                                                    bool awaitReports) {
    if (m_transitionInProgress) {
        log(QStringLiteral("[Session] Transition skipped -- another one is already in progress"));
        co_return;
    }
    m_transitionInProgress = true;
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    m_transitionInProgress = false;
    // The server hears about it after the guard: a slow server never swallows the next click.
    // Each report marks its session at once, in queue order, so an end waits for its start.
    std::vector<QCoro::Task<void>> reports;
    for (const auto& report : std::exchange(m_afterTransition, {})) {
        reports.push_back(report());
    }
    // One synchroniser run after the reports have marked their sessions, so it leaves them be.
    const SyncRequest sync = std::exchange(m_syncRequest, SyncRequest::none);
    if (sync == SyncRequest::awaited && awaitReports && !failure) {
        reports.push_back(m_deps.sync.syncNow());
    } else if (sync != SyncRequest::none) {
        runDetached(m_deps.sync.syncNow(), QStringLiteral("SyncService.syncNow"));
    }
    if (!awaitReports || failure) {
        for (QCoro::Task<void>& report : reports) {
            runDetached(std::move(report), QStringLiteral("session report"));
        }
    } else {
        for (QCoro::Task<void>& report : reports) {
            co_await std::move(report);
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void HomeController::afterTransition(std::function<QCoro::Task<void>()> report) {
    m_afterTransition.push_back(std::move(report));
}

void HomeController::requestSync(SyncRequest request) {
    m_syncRequest = std::max(m_syncRequest, request);
}

void HomeController::queueStartReport(quint32 key, bool work) {
    SessionReporter& reporter = m_deps.reporter;
    std::weak_ptr<HomeController> weak = weak_from_this();
    afterTransition([&reporter, weak, key, work, location = m_loginLocation] {
        return reportStartOf(reporter, weak, key, work, location);
    });
}

QCoro::Task<void> HomeController::reportStartOf(SessionReporter& reporter,
                                                std::weak_ptr<HomeController> weak, quint32 key,
                                                bool work, std::optional<QString> location) {
    co_await reporter.reportStart(key, location);
    // Later screenshots of this work session go up at once.
    const auto controller = weak.lock();
    if (!work || !controller || !controller->m_mounted || controller->m_workSessionLocalId != key) {
        co_return;
    }
    if (const SessionsDao::Session record = controller->m_sessions.getSessionById(key);
        record && record->serverSessionId) {
        controller->m_deps.screenshots.setServerSessionId(record->serverSessionId);
    }
}

QCoro::Task<void> HomeController::startTask(TaskModel task) {
    const auto self = shared_from_this();
    std::function<QCoro::Task<void>()> body = [this, task]() { return startTaskImpl(task); };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> HomeController::toggleBreak() {
    const auto self = shared_from_this();
    std::function<QCoro::Task<void>()> body = [this]() {
        return m_state.trackingStatus == TrackingStatus::onBreak ? endBreak() : startBreak();
    };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> HomeController::stopSession() {
    const auto self = shared_from_this();
    std::function<QCoro::Task<void>()> body = [this]() { return stopSessionImpl(); };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> HomeController::clockOut() {
    const auto self = shared_from_this();
    // Signing out does not wait for the server: the reports carry on by themselves.
    std::function<QCoro::Task<void>()> body = [this]() { return stopSessionImpl(); };
    co_await guardedTransition(std::move(body), false);
}

QCoro::Task<void> HomeController::startIdle() {
    const auto self = shared_from_this();
    std::function<QCoro::Task<void>()> body = [this]() { return startIdleImpl(); };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> HomeController::endIdle() {
    const auto self = shared_from_this();
    std::function<QCoro::Task<void>()> body = [this]() { return endIdleImpl(); };
    co_await guardedTransition(std::move(body));
}

void HomeController::handleIdleState(IdleState state) {
    switch (state) {
    case IdleState::idle:
        runDetached(startIdle(), QStringLiteral("HomeController startIdle"));
        break;
    case IdleState::active:
        runDetached(endIdle(), QStringLiteral("HomeController endIdle"));
        break;
    case IdleState::graceperiod:
        break;
    }
}

// ---- work sessions ----------------------------------------------------------------------------

QCoro::Task<void> HomeController::startTaskImpl(TaskModel task) {
    if (!m_state.selectedProject) {
        setState({.error = QStringLiteral("Please select a project first")});
        co_return;
    }
    const TrackingStatus status = m_state.trackingStatus;
    if (status == TrackingStatus::running && m_state.activeTask &&
        m_state.activeTask->taskId == task.taskId) {
        co_return;
    }
    if (status == TrackingStatus::running) {
        co_await closeCurrentSession();
    } else if (status == TrackingStatus::idle) {
        cancelElapsedTimer();
        co_await endIdleSession();
    } else if (status == TrackingStatus::onBreak) {
        co_await endBreakSession();
    }
    setState({.activeTask = task, .currentTaskId = QString::number(task.id), .isLoading = true});
    co_await startWorkSession();
}

QCoro::Task<void> HomeController::startWorkSession() {
    setState({.isLoading = true});
    std::exception_ptr failure;
    try {
        const qint64 nowMs = m_deps.clock.nowMs();
        const QString who = member();
        const SessionsDao::Session record = newSession(kWork, nowMs);
        const quint32 key = co_await m_sessions.insertSession(record);
        m_workSessionLocalId = key;
        log(QStringLiteral("[Session] WORK START  | localId: %1 | task: %2 | project: %3 | at: %4")
                .arg(QString::number(key), orNull(m_state.currentTaskId),
                     orNull(m_state.currentProjectId),
                     logTime(QDateTime::fromMSecsSinceEpoch(nowMs))));
        queueStartReport(key, true);
        // Disposed while the record was written: nothing may start behind a closed screen.
        if (!m_mounted) {
            co_await undoWorkStart();
            co_return;
        }

        std::weak_ptr<HomeController> weak = weak_from_this();
        m_deps.screenshots.start(
            who, key,
            [weak](const QString& thumbnail) {
                if (const auto controller = weak.lock(); controller && controller->m_mounted) {
                    controller->setState({.latestScreenshotBase64 = thumbnail});
                }
            },
            record->serverSessionId, m_state.currentTaskId);
        m_deps.windowTracker.start(who, key);
        co_await startIdleDetection();
        if (!m_mounted) {
            co_await undoWorkStart();
            co_return;
        }

        startElapsedTimer(TrackingStatus::running);
        setState({.trackingStatus = TrackingStatus::running, .elapsedSeconds = 0});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // What was started is stopped again, so the state and the world agree.
    co_await undoWorkStart();
    if (m_mounted) {
        setState({.trackingStatus = TrackingStatus::stopped,
                  .elapsedSeconds = 0,
                  .error = QStringLiteral("Failed to start: ") + errorText(failure)});
    }
}

QCoro::Task<void> HomeController::startIdleDetection() {
    std::exception_ptr failure;
    try {
        co_await m_idleService->start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    if (!m_idleUnavailableLogged) {
        m_idleUnavailableLogged = true;
        log(QStringLiteral("[Session] %1: %2").arg(kIdleUnavailable, errorText(failure)));
    }
    if (m_mounted) {
        setState({.isLoading = true, .notice = kIdleUnavailable});
    }
}

QCoro::Task<void> HomeController::undoWorkStart() {
    m_idleService->stop();
    try {
        co_await closeCurrentSession();
    } catch (...) {
        // The record stays open; the next start-up closes what an earlier run left open.
    }
}

QCoro::Task<void> HomeController::closeCurrentSession() {
    cancelElapsedTimer();
    m_deps.screenshots.stop();
    co_await m_deps.windowTracker.stop();
    co_await endRecord(m_workSessionLocalId, QStringLiteral("WORK STOP  "), true);
}

// ---- breaks -----------------------------------------------------------------------------------

QCoro::Task<void> HomeController::startBreak() {
    m_idleService->stop();
    if (m_state.trackingStatus == TrackingStatus::running) {
        co_await closeCurrentSession();
    } else if (m_state.trackingStatus == TrackingStatus::idle) {
        cancelElapsedTimer();
        co_await endIdleSession();
    }
    const qint64 nowMs = m_deps.clock.nowMs();
    {
        const SessionsDao::Session record = newSession(kBreak, nowMs);
        const quint32 key = co_await m_sessions.insertSession(record);
        m_breakSessionLocalId = key;
        log(QStringLiteral("[Session] BREAK START | localId: %1 | project: %2 | at: %3")
                .arg(QString::number(key), orNull(m_state.currentProjectId),
                     logTime(QDateTime::fromMSecsSinceEpoch(nowMs))));
        queueStartReport(key, false);
    }
    requestSync(SyncRequest::detached);

    startElapsedTimer(TrackingStatus::onBreak);
    if (m_mounted) {
        setState({.trackingStatus = TrackingStatus::onBreak, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> HomeController::endBreak() {
    co_await endBreakSession();
    co_await loadStats();
    if (m_mounted) {
        setState({.trackingStatus = TrackingStatus::stopped, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> HomeController::endBreakSession() {
    cancelElapsedTimer();
    co_await endRecord(m_breakSessionLocalId, QStringLiteral("BREAK STOP "), true);
}

// ---- idle -------------------------------------------------------------------------------------

QCoro::Task<void> HomeController::startIdleImpl() {
    if (m_state.trackingStatus != TrackingStatus::running) {
        co_return;
    }
    co_await closeCurrentSession();
    const qint64 nowMs = m_deps.clock.nowMs();
    {
        const SessionsDao::Session record = newSession(kIdle, nowMs);
        const quint32 key = co_await m_sessions.insertSession(record);
        m_idleSessionLocalId = key;
        log(QStringLiteral("[Session] IDLE START  | localId: %1 | task: %2 | project: %3 | at: %4")
                .arg(QString::number(key), orNull(m_state.currentTaskId),
                     orNull(m_state.currentProjectId),
                     logTime(QDateTime::fromMSecsSinceEpoch(nowMs))));
        queueStartReport(key, false);
    }

    startElapsedTimer(TrackingStatus::idle);
    if (m_mounted) {
        setState({.trackingStatus = TrackingStatus::idle, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> HomeController::endIdleImpl() {
    if (m_state.trackingStatus != TrackingStatus::idle) {
        co_return;
    }
    cancelElapsedTimer();
    co_await endIdleSession();
    co_await loadStats();
    if (m_mounted && m_state.activeTask) {
        log(QStringLiteral("[Session] WORK RESUME | task: %1 | project: %2")
                .arg(orNull(m_state.currentTaskId), orNull(m_state.currentProjectId)));
        co_await startWorkSession();
    } else if (m_mounted) {
        setState({.trackingStatus = TrackingStatus::stopped, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> HomeController::endIdleSession() {
    co_await endRecord(m_idleSessionLocalId, QStringLiteral("IDLE STOP  "), false);
}

// ---- stop -------------------------------------------------------------------------------------

QCoro::Task<void> HomeController::stopSessionImpl() {
    const TrackingStatus status = m_state.trackingStatus;
    if (status == TrackingStatus::stopped) {
        co_return;
    }
    log(QStringLiteral("[Session] STOP ALL    | status: %1 | elapsed: %2s")
            .arg(trackingStatusName(status), QString::number(m_state.elapsedSeconds)));
    m_idleService->stop();
    cancelElapsedTimer();
    co_await endIdleSession();
    co_await closeCurrentSession();
    co_await endBreakSession();
    co_await loadStats();
    if (m_mounted) {
        setState({.trackingStatus = TrackingStatus::stopped,
                  .elapsedSeconds = 0,
                  .clearActiveTask = true});
    }
    requestSync(SyncRequest::awaited);
}

// ---- records and the server -------------------------------------------------------------------

SessionsDao::Session HomeController::newSession(const QString& type, qint64 nowMs) const {
    return std::make_shared<EmpSessionModel>(nowMs, member(), m_state.currentProjectId, type, nowMs,
                                             m_state.currentTaskId, nowMs);
}

QCoro::Task<void> HomeController::endRecord(std::optional<quint32>& localId, QString label,
                                            bool withSync) {
    if (!localId) {
        co_return;
    }
    const quint32 key = *localId;
    const QDateTime now = m_deps.clock.now();
    log(QStringLiteral("[Session] %1 | localId: %2 | elapsed: %3s | at: %4")
            .arg(label, QString::number(key), QString::number(m_state.elapsedSeconds),
                 logTime(now)));
    localId.reset();
    co_await m_sessions.closeSession(key, now);
    SessionReporter& reporter = m_deps.reporter;
    afterTransition(
        [&reporter, key, location = m_loginLocation] { return reporter.reportEnd(key, location); });
    if (withSync) {
        requestSync(SyncRequest::detached);
    }
}

// ---- the one-second clock and the heartbeat ---------------------------------------------------

void HomeController::startElapsedTimer(TrackingStatus kind) {
    m_elapsedTimer.cancel();
    m_elapsedTimer = m_deps.clock.every(1000, this, [this, kind] {
        if (!m_mounted) {
            return;
        }
        HomeStateChange change{.elapsedSeconds = m_state.elapsedSeconds + 1};
        if (kind == TrackingStatus::onBreak) {
            change.breakSeconds = m_state.breakSeconds + 1;
        } else if (kind == TrackingStatus::idle) {
            change.idleSeconds = m_state.idleSeconds + 1;
        }
        setState(change);
    });
}

void HomeController::cancelElapsedTimer() {
    m_elapsedTimer.cancel();
    m_elapsedTimer = TimerHandle();
}

QCoro::Task<void> HomeController::touchOpenSessions() {
    const auto self = shared_from_this();
    for (const std::optional<quint32>& key :
         {m_workSessionLocalId, m_breakSessionLocalId, m_idleSessionLocalId}) {
        if (key) {
            co_await m_sessions.touchSession(*key);
        }
    }
}

// ---- projects and figures, in their own parts ---------------------------------------------
// The controller stays alive while they work: they publish through it.

QCoro::Task<void> HomeController::loadProjects() {
    const auto self = shared_from_this();
    co_await m_picker->loadProjects();
}

QCoro::Task<void> HomeController::tryAutoStart() {
    const auto self = shared_from_this();
    co_await m_picker->tryAutoStart();
}

void HomeController::selectProject(const ProjectModel& project) {
    m_picker->selectProject(project);
}

void HomeController::toggleAutoStart(const TaskModel& task) {
    m_picker->toggleAutoStart(task);
}

QCoro::Task<void> HomeController::loadStats() {
    const auto self = shared_from_this();
    co_await m_figures->loadStats();
}

QCoro::Task<void> HomeController::seedFromServer() {
    const auto self = shared_from_this();
    co_await m_figures->seedFromServer();
}

void HomeController::loadLatestScreenshot() {
    m_figures->loadLatestScreenshot();
}

} // namespace lumetra
