#pragma once

#include "IdleState.h"
#include "core/Clock.h"

#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

class IdleTimeReader;
class NotificationService;

// Watches for the user going away during a work session: a warning after five minutes without
// input, idle after one more minute, active again on the first poll that sees input.
class IdleDetectionService final : public QObject {
    Q_OBJECT

public:
    using ReaderFactory = std::function<std::unique_ptr<IdleTimeReader>()>;
    using StateCallback = std::function<void(IdleState)>;

    static constexpr qint64 kPollIntervalMs = 10'000;
    static constexpr qint64 kIdleThresholdSeconds = 300;
    static constexpr qint64 kGracePeriodMs = 60'000;

    IdleDetectionService(Clock& clock, ReaderFactory makeReader, NotificationService& notifications,
                         StateCallback onStateChange, QObject* parent = nullptr);
    ~IdleDetectionService() override;
    Q_DISABLE_COPY_MOVE(IdleDetectionService)

    // Creates the reader on first use (raising when none answers), then (re)starts the poll.
    QCoro::Task<void> start();
    // Cancels both timers; the state is kept.
    void stop();

    IdleState currentState() const { return m_currentState; }

public Q_SLOTS:
    // The computer is going to sleep: idle now, as at the end of a grace period but without
    // the notice nobody would see. Only while polling (a work or idle session is open); the
    // first poll after waking that sees input returns to active.
    void enterIdleForSleep();

private:
    QCoro::Task<void> check();
    void enterGracePeriod();
    void enterIdle();
    void enterActive();
    void notify(void (NotificationService::*show)(), const char* what);

    Clock& m_clock;
    ReaderFactory m_makeReader;
    NotificationService& m_notifications;
    StateCallback m_onStateChange;
    // Shared so that a reading in flight keeps its reader alive past this object.
    std::shared_ptr<IdleTimeReader> m_idleReader;
    TimerHandle m_pollTimer;
    TimerHandle m_graceTimer;
    IdleState m_currentState = IdleState::active;
    bool m_checking = false;
    // Bumped by start and stop, so a reading that began before either is dropped.
    quint64 m_run = 0;
};

} // namespace lumetra
