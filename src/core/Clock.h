#pragma once

#include <QDateTime>
#include <QPointer>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

// A scheduled call that can be cancelled; cancelling twice or after it ran is harmless.
class TimerHandle final {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<bool> alive)
        : m_alive(std::move(alive)) {}
    void cancel() {
        if (m_alive) {
            *m_alive = false;
        }
    }
    bool isActive() const { return m_alive && *m_alive; }

private:
    std::shared_ptr<bool> m_alive;
};

// The one seam through which product code reads time and schedules work, so tests can run
// minutes of timers in milliseconds.
class Clock {
public:
    Clock() = default;
    virtual ~Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)

    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // Calls fn once after delayMs on the event loop, unless cancelled or context is gone.
    virtual TimerHandle singleShot(qint64 delayMs, QObject* context, std::function<void()> fn) = 0;
    // Calls fn every periodMs until cancelled or context is gone.
    TimerHandle every(qint64 periodMs, QObject* context, std::function<void()> fn);
    // Completes after ms; resumes nothing if context dies first.
    QCoro::Task<void> sleep(qint64 ms, QObject* context);

    // The process-wide wall clock; tests inject their own instead.
    static Clock& system();
};

} // namespace lumetra
