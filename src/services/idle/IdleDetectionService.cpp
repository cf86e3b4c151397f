#include "IdleDetectionService.h"

#include "core/utils/ErrorText.h"
#include "platform/IdleTimeReader.h"
#include "services/notifications/NotificationService.h"

#include <QDebug>
#include <QPointer>
#include <exception>
#include <optional>
#include <stdexcept>

namespace lumetra {

IdleDetectionService::IdleDetectionService(Clock& clock, ReaderFactory makeReader,
                                           NotificationService& notifications,
                                           StateCallback onStateChange, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_makeReader(std::move(makeReader))
    , m_notifications(notifications)
    , m_onStateChange(std::move(onStateChange)) {}

IdleDetectionService::~IdleDetectionService() {
    stop();
}

QCoro::Task<void> IdleDetectionService::start() {
    if (!m_idleReader) {
        // Kept only once it answers, so a start after a failed one tries again.
        std::shared_ptr<IdleTimeReader> reader = m_makeReader();
        if (!reader) {
            throw std::runtime_error("no idle-time reader on this system");
        }
        QPointer<IdleDetectionService> self(this);
        co_await reader->initialise();
        if (!self) {
            co_return;
        }
        if (!m_idleReader) {
            m_idleReader = std::move(reader);
        }
    }
    ++m_run;
    m_pollTimer.cancel();
    m_pollTimer = m_clock.every(kPollIntervalMs, this, [this] { check(); });
}

void IdleDetectionService::stop() {
    ++m_run;
    m_pollTimer.cancel();
    m_graceTimer.cancel();
}

QCoro::Task<void> IdleDetectionService::check() {
    // A slow reading must not be overtaken by the next poll.
    if (!m_idleReader || m_checking) {
        co_return;
    }
    m_checking = true;
    const quint64 run = m_run;
    std::shared_ptr<IdleTimeReader> reader = m_idleReader;
    QPointer<IdleDetectionService> self(this);
    std::optional<qint64> idleMs;
    std::exception_ptr failure;
    try {
        idleMs = co_await reader->idleMilliseconds();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    m_checking = false;
    if (failure) {
        qInfo().noquote() << QStringLiteral("[Idle] Could not read the idle time: ") +
                                 errorText(failure);
        co_return;
    }
    if (run != m_run) {
        // Stopped (or restarted) while reading: this reading belongs to the old run.
        co_return;
    }
    // A negative reading is a wrapped input counter: the input was recent.
    const qint64 idleSeconds = *idleMs < 0 ? 0 : *idleMs / 1000;
    if (m_currentState == IdleState::active && idleSeconds >= kIdleThresholdSeconds) {
        enterGracePeriod();
    } else if (m_currentState != IdleState::active && idleSeconds < kIdleThresholdSeconds) {
        enterActive();
    }
}

void IdleDetectionService::enterGracePeriod() {
    m_currentState = IdleState::graceperiod;
    notify(&NotificationService::showIdleWarning, "idle warning");
    m_graceTimer.cancel();
    m_graceTimer = m_clock.singleShot(kGracePeriodMs, this, [this] {
        if (m_currentState == IdleState::graceperiod) {
            enterIdle();
        }
    });
}

void IdleDetectionService::enterIdle() {
    m_graceTimer.cancel();
    m_currentState = IdleState::idle;
    notify(&NotificationService::showIdleSessionStarted, "idle session notice");
    if (m_onStateChange) {
        m_onStateChange(IdleState::idle);
    }
}

void IdleDetectionService::enterIdleForSleep() {
    if (!m_pollTimer.isActive() || m_currentState == IdleState::idle) {
        return;
    }
    m_graceTimer.cancel();
    m_currentState = IdleState::idle;
    if (m_onStateChange) {
        m_onStateChange(IdleState::idle);
    }
}

void IdleDetectionService::enterActive() {
    m_graceTimer.cancel();
    const IdleState previous = m_currentState;
    m_currentState = IdleState::active;
    if (previous == IdleState::idle) {
        notify(&NotificationService::showWorkResumed, "work resumed notice");
    }
    if (m_onStateChange) {
        m_onStateChange(IdleState::active);
    }
}

// Notifications are shown and forgotten: one that fails must not hold up a state change.
void IdleDetectionService::notify(void (NotificationService::*show)(), const char* what) {
    try {
        (m_notifications.*show)();
    } catch (...) {
        qInfo().noquote() << QStringLiteral("[Idle] Could not show the %1: %2")
                                 .arg(QLatin1StringView(what), errorText(std::current_exception()));
    }
}

} // namespace lumetra
