#pragma once

#include "HomeStateAccess.h"
#include "SessionReportQueue.h"
#include "TrackingStatus.h"
#include "core/Clock.h"
#include "data/database/daos/SessionsDao.h"
#include "data/models/TaskModel.h"
#include "services/idle/IdleDetectionService.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace lumetra {

class LocalDatabase;
class NotificationService;
class ScreenshotScheduler;
class SessionReporter;
class SleepNotice;
class SyncRunner;
class TaskbarFlasher;
class WindowTracker;

struct SessionStateMachineDependencies {
    Clock& clock;
    LocalDatabase& database;
    // The signed-in employee whose sessions are recorded.
    std::function<QString()> member;
    SyncRunner& sync;
    // The one road to the server for session records.
    SessionReporter& reporter;
    ScreenshotScheduler& screenshots;
    WindowTracker& windowTracker;
    IdleDetectionService::ReaderFactory makeIdleReader;
    NotificationService& notifications;
    TaskbarFlasher& taskbar;
    // Process-wide; null where there is no login manager (tests, other systems).
    SleepNotice* sleep = nullptr;
    // Told on every state write whether a WORK session and whether any session is open.
    std::function<void(bool workOpen, bool anyOpen)> sessionStateChanged = {};
    HomeStateAccess state;
    // The day's figures, refreshed when a break, an idle session or tracking ends.
    std::function<QCoro::Task<void>()> loadStats;
    // The owner that publishes the state: held while a transition the machine began by itself
    // (an idle report, the heartbeat) runs, and watched by the server reports that outlive it.
    std::function<std::shared_ptr<const void>()> owner;
};

// The chain of work, break and idle sessions: the guarded transitions, the one-second clock,
// the idle detector, the heartbeat on open records, closing what an earlier run left open, and
// the taskbar flash while nothing is tracked. The owner keeps it alive while its transitions run.
class SessionStateMachine final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kHeartbeatPeriodMs = 60'000;

    explicit SessionStateMachine(SessionStateMachineDependencies dependencies);
    ~SessionStateMachine() override;
    Q_DISABLE_COPY_MOVE(SessionStateMachine)

    // Start-up: closes the sessions an earlier run left open, then repairs stored durations.
    QCoro::Task<void> recover();

    QCoro::Task<void> startTask(TaskModel task);
    QCoro::Task<void> toggleBreak();
    QCoro::Task<void> stopSession();
    // Stops like stopSession without waiting for the server.
    QCoro::Task<void> clockOut();
    QCoro::Task<void> startIdle();
    QCoro::Task<void> endIdle();

    // Sent with the sessions opened and ended from now on.
    void setLoginLocation(std::optional<QString> city);
    // The kind of session whose record is open now, if any.
    std::optional<TrackingStatus> openSession() const;
    // Called after every write of the state, whoever made it.
    void stateWritten();
    // Stops the clocks and the capture services; open sessions stay open.
    void dispose();

private:
    const HomeState& state() const { return m_deps.state.current(); }
    bool isMounted() const { return m_deps.state.isMounted(); }
    void publish(const HomeStateChange& change) { m_deps.state.change(change); }
    // What this desktop keeps from tracking (window log, screenshots, idle detection), one line
    // each; none when it keeps nothing.
    std::optional<QString> desktopNotice() const;

    QCoro::Task<void> recoverLeftOpenSessions();
    // The body runs under the guard and does the local work; the server reports it queued run
    // after the guard is released. awaitReports: whether the caller waits for them.
    QCoro::Task<void> guardedTransition(std::function<QCoro::Task<void>()> body,
                                        bool awaitReports = true);
    void queueStartReport(quint32 key, bool work);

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
    // Runs a transition the detector asked for while holding the owner.
    QCoro::Task<void> whileHeld(QCoro::Task<void> (SessionStateMachine::*transition)());

    SessionsDao::Session newSession(const QString& type, qint64 nowMs) const;
    // Closes the record in the slot, reports its end and empties the slot.
    QCoro::Task<void> endRecord(std::optional<quint32>& localId, QString label, bool withSync);
    // The tick also advances today's break or idle seconds during a break or idle session.
    void startElapsedTimer(TrackingStatus kind);
    void cancelElapsedTimer();
    QCoro::Task<void> touchOpenSessions();

    SessionStateMachineDependencies m_deps;
    SessionsDao m_sessions;
    SessionReportQueue m_reports;
    std::unique_ptr<IdleDetectionService> m_idleService;
    TimerHandle m_elapsedTimer;
    TimerHandle m_heartbeatTimer;
    std::optional<quint32> m_workSessionLocalId;
    std::optional<quint32> m_breakSessionLocalId;
    std::optional<quint32> m_idleSessionLocalId;
    std::optional<QString> m_loginLocation;
    std::optional<TrackingStatus> m_lastStatus;
    bool m_transitionInProgress = false;
    bool m_idleUnavailableLogged = false;
    bool m_idleUnavailable = false;
};

} // namespace lumetra
