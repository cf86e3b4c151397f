#include "VirtualClock.h"

#include <QCoreApplication>

namespace lumetra {

TimerHandle VirtualClock::singleShot(qint64 delayMs, QObject* context, std::function<void()> fn) {
    auto alive = std::make_shared<bool>(true);
    Pending p{context, context != nullptr, alive, std::move(fn)};
    m_pending.emplace(std::make_pair(m_nowMs + qMax<qint64>(0, delayMs), m_sequence++),
                      std::move(p));
    return TimerHandle(alive);
}

void VirtualClock::advance(qint64 ms) {
    const qint64 target = m_nowMs + ms;
    for (;;) {
        // Let coroutines resumed by the previous timer reach their next suspension first.
        QCoreApplication::processEvents();
        auto it = m_pending.begin();
        if (it == m_pending.end() || it->first.first > target) {
            break;
        }
        m_nowMs = qMax(m_nowMs, it->first.first);
        Pending p = std::move(it->second);
        m_pending.erase(it);
        if (!*p.alive || (p.hasContext && !p.context)) {
            continue;
        }
        *p.alive = false;
        p.fn();
    }
    m_nowMs = target;
    QCoreApplication::processEvents();
}

int VirtualClock::pendingTimers() const {
    int n = 0;
    for (const auto& [due, p] : m_pending) {
        if (*p.alive && (!p.hasContext || p.context)) {
            ++n;
        }
    }
    return n;
}

} // namespace lumetra
