#pragma once

#include "Clock.h"

#include <map>

namespace lumetra {

// A clock for tests: time stands still until advance() moves it, firing due timers in order.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(qint64 startMs = 0)
        : m_nowMs(startMs) {}

    qint64 nowMs() const override { return m_nowMs; }
    TimerHandle singleShot(qint64 delayMs, QObject* context, std::function<void()> fn) override;

    void setNowMs(qint64 ms) { m_nowMs = ms; }
    // Moves time forward by ms, running every timer that falls due on the way (also ones
    // scheduled by the timers themselves) at its own due time.
    void advance(qint64 ms);
    int pendingTimers() const;

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        std::shared_ptr<bool> alive;
        std::function<void()> fn;
    };
    qint64 m_nowMs;
    quint64 m_sequence = 0;
    std::multimap<std::pair<qint64, quint64>, Pending> m_pending;
};

} // namespace lumetra
