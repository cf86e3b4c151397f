#include "SessionStateMachine.h"

#include "HomeControllerText.h"
#include "core/utils/Detached.h"
#include "core/utils/LogText.h"
#include "data/database/LocalDatabase.h"
#include "platform/TaskbarFlasher.h"
#include "services/idle/SleepNotice.h"
#include "services/reporting/SessionReporter.h"
#include "services/screenshots/ScreenshotScheduler.h"
#include "services/sync/SyncRunner.h"
#include "services/window_tracking/WindowTracker.h"

#include <QStringList>

namespace lumetra {

using home::kBreak;
using home::kIdle;
using home::kWork;
using home::log;
using home::logTime;
using home::orNull;

namespace {

const QString kIdleUnavailable = QStringLiteral("Idle detection is unavailable on this desktop");
const QString kWindowTrackingUnavailable =
    QStringLiteral("Window tracking is unavailable on this desktop");

} // namespace

SessionStateMachine::SessionStateMachine(SessionStateMachineDependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_sessions(m_deps.database)
    , m_reports({.reportStart =
                     [&reporter = m_deps.reporter](quint32 key, std::optional<QString> location) {
                         return reporter.reportStart(key, std::move(location));
                     },
                 .reportEnd =
                     [&reporter = m_deps.reporter](quint32 key, std::optional<QString> location) {
                         return reporter.reportEnd(key, std::move(location));
                     },
                 .sync = m_deps.sync}) {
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
    // A refusal to be photographed comes with a capture, long after the session started. The
    // scheduler may outlive this machine, or go first: the call checks that it is still here.
    m_deps.screenshots.setNoticeChanged([machine = QPointer<SessionStateMachine>(this)] {
        SessionStateMachine* const self = machine.data();
        if (self == nullptr || !self->isMounted()) {
            return;
        }
        if (const std::optional<QString> notice = self->desktopNotice()) {
            self->publish({.notice = notice});
        }
    });
}

SessionStateMachine::~SessionStateMachine() {
    m_elapsedTimer.cancel();
    m_heartbeatTimer.cancel();
}

std::optional<QString> SessionStateMachine::desktopNotice() const {
    QStringList lines;
    if (!m_deps.windowTracker.isAvailable()) {
        lines << kWindowTrackingUnavailable;
    }
    if (const std::optional<QString> screenshots = m_deps.screenshots.notice()) {
        lines << *screenshots;
    }
    if (m_idleUnavailable) {
        lines << kIdleUnavailable;
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- state ----------------------------------------------------------------------------------

void SessionStateMachine::stateWritten() {
    // The one-second tick rewrites the state too; the taskbar and the desktop hear only a new
    // status.
    const TrackingStatus status = state().trackingStatus;
    if (m_lastStatus == status) {
        return;
    }
    m_lastStatus = status;
    m_deps.taskbar.flash(status == TrackingStatus::stopped);
    if (m_deps.sessionStateChanged) {
        m_deps.sessionStateChanged(status == TrackingStatus::running, isTracking(status));
    }
}

std::optional<TrackingStatus> SessionStateMachine::openSession() const {
    const TrackingStatus status = state().trackingStatus;
    const bool open = (status == TrackingStatus::running && m_workSessionLocalId) ||
                      (status == TrackingStatus::idle && m_idleSessionLocalId) ||
                      (status == TrackingStatus::onBreak && m_breakSessionLocalId);
    return open ? std::optional<TrackingStatus>(status) : std::nullopt;
}

void SessionStateMachine::setLoginLocation(std::optional<QString> city) {
    m_loginLocation = std::move(city);
}

// ---- start-up and disposal --------------------------------------------------------------------

QCoro::Task<void> SessionStateMachine::recover() {
    co_await recoverLeftOpenSessions();
    co_await m_sessions.repairDurationsFromTimestamps();
}

QCoro::Task<void> SessionStateMachine::recoverLeftOpenSessions() {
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
                .arg(LogText::escaped(session->sessionType), QString::number(*key), logTime(end)));
        co_await m_sessions.closeSession(*key, end);
    }
}

void SessionStateMachine::dispose() {
    m_elapsedTimer.cancel();
    m_heartbeatTimer.cancel();
    m_idleService->stop();
    m_deps.screenshots.stop();
    runDetached(m_deps.windowTracker.stop(), QStringLiteral("WindowTrackingService.stop"));
}

// ---- guarded transitions --------------------------------------------------------------------

QCoro::Task<void> SessionStateMachine::guardedTransition(std::function<QCoro::Task<void>()> body,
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
    co_await m_reports.release(awaitReports, failure != nullptr);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void SessionStateMachine::queueStartReport(quint32 key, bool work) {
    if (!work) {
        m_reports.queueStart(key, m_loginLocation);
        return;
    }
    // Later screenshots of this work session go up at once.
    std::weak_ptr<const void> owner = m_deps.owner();
    QPointer<SessionStateMachine> machine(this);
    m_reports.queueStart(key, m_loginLocation, [owner, machine, key] {
        // One read of the guarded pointer: the optimiser cannot see that two reads agree.
        const auto held = owner.lock();
        SessionStateMachine* const self = machine.data();
        if (!held || self == nullptr || !self->isMounted() || self->m_workSessionLocalId != key) {
            return;
        }
        if (const SessionsDao::Session record = self->m_sessions.getSessionById(key);
            record && record->serverSessionId) {
            self->m_deps.screenshots.setServerSessionId(record->serverSessionId);
        }
    });
}

QCoro::Task<void> SessionStateMachine::startTask(TaskModel task) {
    std::function<QCoro::Task<void>()> body = [this, task]() { return startTaskImpl(task); };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> SessionStateMachine::toggleBreak() {
    std::function<QCoro::Task<void>()> body = [this]() {
        return state().trackingStatus == TrackingStatus::onBreak ? endBreak() : startBreak();
    };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> SessionStateMachine::stopSession() {
    std::function<QCoro::Task<void>()> body = [this]() { return stopSessionImpl(); };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> SessionStateMachine::clockOut() {
    // Signing out does not wait for the server: the reports carry on by themselves.
    std::function<QCoro::Task<void>()> body = [this]() { return stopSessionImpl(); };
    co_await guardedTransition(std::move(body), false);
}

QCoro::Task<void> SessionStateMachine::startIdle() {
    std::function<QCoro::Task<void>()> body = [this]() { return startIdleImpl(); };
    co_await guardedTransition(std::move(body));
}

QCoro::Task<void> SessionStateMachine::endIdle() {
    std::function<QCoro::Task<void>()> body = [this]() { return endIdleImpl(); };
    co_await guardedTransition(std::move(body));
}

void SessionStateMachine::handleIdleState(IdleState state) {
    switch (state) {
    case IdleState::idle:
        runDetached(whileHeld(&SessionStateMachine::startIdle),
                    QStringLiteral("HomeController startIdle"));
        break;
    case IdleState::active:
        runDetached(whileHeld(&SessionStateMachine::endIdle),
                    QStringLiteral("HomeController endIdle"));
        break;
    case IdleState::graceperiod:
        break;
    }
}

QCoro::Task<void>
SessionStateMachine::whileHeld(QCoro::Task<void> (SessionStateMachine::*transition)()) {
    const std::shared_ptr<const void> owner = m_deps.owner();
    co_await (this->*transition)();
}

// ---- work sessions ----------------------------------------------------------------------------

QCoro::Task<void> SessionStateMachine::startTaskImpl(TaskModel task) {
    if (!state().selectedProject) {
        publish({.error = QStringLiteral("Please select a project first")});
        co_return;
    }
    const TrackingStatus status = state().trackingStatus;
    if (status == TrackingStatus::running && state().activeTask &&
        state().activeTask->taskId == task.taskId) {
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
    publish({.activeTask = task, .currentTaskId = QString::number(task.id), .isLoading = true});
    co_await startWorkSession();
}

QCoro::Task<void> SessionStateMachine::startWorkSession() {
    publish({.isLoading = true});
    std::exception_ptr failure;
    try {
        const qint64 nowMs = m_deps.clock.nowMs();
        const QString who = m_deps.member();
        const SessionsDao::Session record = newSession(kWork, nowMs);
        const quint32 key = co_await m_sessions.insertSession(record);
        m_workSessionLocalId = key;
        log(QStringLiteral("[Session] WORK START  | localId: %1 | task: %2 | project: %3 | at: %4")
                .arg(QString::number(key), orNull(state().currentTaskId),
                     orNull(state().currentProjectId),
                     logTime(QDateTime::fromMSecsSinceEpoch(nowMs))));
        queueStartReport(key, true);
        // Disposed while the record was written: nothing may start behind a closed screen.
        if (!isMounted()) {
            co_await undoWorkStart();
            co_return;
        }

        std::weak_ptr<const void> owner = m_deps.owner();
        QPointer<SessionStateMachine> machine(this);
        m_deps.screenshots.start(
            who, key,
            [owner, machine](const QString& thumbnail) {
                const auto held = owner.lock();
                SessionStateMachine* const self = machine.data();
                if (held && self != nullptr && self->isMounted()) {
                    self->publish({.latestScreenshotBase64 = thumbnail});
                }
            },
            record->serverSessionId, state().currentTaskId);
        m_deps.windowTracker.start(who, key);
        if (const std::optional<QString> notice = desktopNotice()) {
            publish({.isLoading = true, .notice = notice});
        }
        co_await startIdleDetection();
        if (!isMounted()) {
            co_await undoWorkStart();
            co_return;
        }

        startElapsedTimer(TrackingStatus::running);
        publish({.trackingStatus = TrackingStatus::running, .elapsedSeconds = 0});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // What was started is stopped again, so the state and the world agree.
    co_await undoWorkStart();
    if (isMounted()) {
        publish({.trackingStatus = TrackingStatus::stopped,
                 .elapsedSeconds = 0,
                 .error = QStringLiteral("Failed to start: ") + errorText(failure)});
    }
}

QCoro::Task<void> SessionStateMachine::startIdleDetection() {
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
    m_idleUnavailable = true;
    if (isMounted()) {
        publish({.isLoading = true, .notice = desktopNotice()});
    }
}

QCoro::Task<void> SessionStateMachine::undoWorkStart() {
    m_idleService->stop();
    try {
        co_await closeCurrentSession();
    } catch (...) {
        // The record stays open; the next start-up closes what an earlier run left open.
    }
}

QCoro::Task<void> SessionStateMachine::closeCurrentSession() {
    cancelElapsedTimer();
    m_deps.screenshots.stop();
    co_await m_deps.windowTracker.stop();
    co_await endRecord(m_workSessionLocalId, QStringLiteral("WORK STOP  "), true);
}

// ---- breaks -----------------------------------------------------------------------------------

QCoro::Task<void> SessionStateMachine::startBreak() {
    m_idleService->stop();
    if (state().trackingStatus == TrackingStatus::running) {
        co_await closeCurrentSession();
    } else if (state().trackingStatus == TrackingStatus::idle) {
        cancelElapsedTimer();
        co_await endIdleSession();
    }
    const qint64 nowMs = m_deps.clock.nowMs();
    {
        const SessionsDao::Session record = newSession(kBreak, nowMs);
        const quint32 key = co_await m_sessions.insertSession(record);
        m_breakSessionLocalId = key;
        log(QStringLiteral("[Session] BREAK START | localId: %1 | project: %2 | at: %3")
                .arg(QString::number(key), orNull(state().currentProjectId),
                     logTime(QDateTime::fromMSecsSinceEpoch(nowMs))));
        queueStartReport(key, false);
    }
    m_reports.requestSync(SessionReportQueue::SyncRequest::detached);

    startElapsedTimer(TrackingStatus::onBreak);
    if (isMounted()) {
        publish({.trackingStatus = TrackingStatus::onBreak, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> SessionStateMachine::endBreak() {
    co_await endBreakSession();
    co_await m_deps.loadStats();
    if (isMounted()) {
        publish({.trackingStatus = TrackingStatus::stopped, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> SessionStateMachine::endBreakSession() {
    cancelElapsedTimer();
    co_await endRecord(m_breakSessionLocalId, QStringLiteral("BREAK STOP "), true);
}

// ---- idle -------------------------------------------------------------------------------------

QCoro::Task<void> SessionStateMachine::startIdleImpl() {
    if (state().trackingStatus != TrackingStatus::running) {
        co_return;
    }
    co_await closeCurrentSession();
    const qint64 nowMs = m_deps.clock.nowMs();
    {
        const SessionsDao::Session record = newSession(kIdle, nowMs);
        const quint32 key = co_await m_sessions.insertSession(record);
        m_idleSessionLocalId = key;
        log(QStringLiteral("[Session] IDLE START  | localId: %1 | task: %2 | project: %3 | at: %4")
                .arg(QString::number(key), orNull(state().currentTaskId),
                     orNull(state().currentProjectId),
                     logTime(QDateTime::fromMSecsSinceEpoch(nowMs))));
        queueStartReport(key, false);
    }

    startElapsedTimer(TrackingStatus::idle);
    if (isMounted()) {
        publish({.trackingStatus = TrackingStatus::idle, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> SessionStateMachine::endIdleImpl() {
    if (state().trackingStatus != TrackingStatus::idle) {
        co_return;
    }
    cancelElapsedTimer();
    co_await endIdleSession();
    co_await m_deps.loadStats();
    if (isMounted() && state().activeTask) {
        log(QStringLiteral("[Session] WORK RESUME | task: %1 | project: %2")
                .arg(orNull(state().currentTaskId), orNull(state().currentProjectId)));
        co_await startWorkSession();
    } else if (isMounted()) {
        publish({.trackingStatus = TrackingStatus::stopped, .elapsedSeconds = 0});
    }
}

QCoro::Task<void> SessionStateMachine::endIdleSession() {
    co_await endRecord(m_idleSessionLocalId, QStringLiteral("IDLE STOP  "), false);
}

// ---- stop -------------------------------------------------------------------------------------

QCoro::Task<void> SessionStateMachine::stopSessionImpl() {
    const TrackingStatus status = state().trackingStatus;
    if (status == TrackingStatus::stopped) {
        co_return;
    }
    log(QStringLiteral("[Session] STOP ALL    | status: %1 | elapsed: %2s")
            .arg(trackingStatusName(status), QString::number(state().elapsedSeconds)));
    m_idleService->stop();
    cancelElapsedTimer();
    co_await endIdleSession();
    co_await closeCurrentSession();
    co_await endBreakSession();
    co_await m_deps.loadStats();
    if (isMounted()) {
        publish({.trackingStatus = TrackingStatus::stopped,
                 .elapsedSeconds = 0,
                 .clearActiveTask = true});
    }
    m_reports.requestSync(SessionReportQueue::SyncRequest::awaited);
}

// ---- records and the server -------------------------------------------------------------------

SessionsDao::Session SessionStateMachine::newSession(const QString& type, qint64 nowMs) const {
    return std::make_shared<EmpSessionModel>(nowMs, m_deps.member(), state().currentProjectId, type,
                                             nowMs, state().currentTaskId, nowMs);
}

QCoro::Task<void> SessionStateMachine::endRecord(std::optional<quint32>& localId, QString label,
                                                 bool withSync) {
    if (!localId) {
        co_return;
    }
    const quint32 key = *localId;
    const QDateTime now = m_deps.clock.now();
    log(QStringLiteral("[Session] %1 | localId: %2 | elapsed: %3s | at: %4")
            .arg(label, QString::number(key), QString::number(state().elapsedSeconds),
                 logTime(now)));
    localId.reset();
    co_await m_sessions.closeSession(key, now);
    m_reports.queueEnd(key, m_loginLocation);
    if (withSync) {
        m_reports.requestSync(SessionReportQueue::SyncRequest::detached);
    }
}

// ---- the one-second clock and the heartbeat ---------------------------------------------------

void SessionStateMachine::startElapsedTimer(TrackingStatus kind) {
    m_elapsedTimer.cancel();
    m_elapsedTimer = m_deps.clock.every(1000, this, [this, kind] {
        if (!isMounted()) {
            return;
        }
        HomeStateChange change{.elapsedSeconds = state().elapsedSeconds + 1};
        if (kind == TrackingStatus::onBreak) {
            change.breakSeconds = state().breakSeconds + 1;
        } else if (kind == TrackingStatus::idle) {
            change.idleSeconds = state().idleSeconds + 1;
        }
        publish(change);
    });
}

void SessionStateMachine::cancelElapsedTimer() {
    m_elapsedTimer.cancel();
    m_elapsedTimer = TimerHandle();
}

QCoro::Task<void> SessionStateMachine::touchOpenSessions() {
    const std::shared_ptr<const void> owner = m_deps.owner();
    for (const std::optional<quint32>& key :
         {m_workSessionLocalId, m_breakSessionLocalId, m_idleSessionLocalId}) {
        if (key) {
            co_await m_sessions.touchSession(*key);
        }
    }
}

} // namespace lumetra
