#include "InFlightKeys.h"

#include <QMetaObject>

namespace lumetra {

InFlightKeys::Hold::Hold(InFlightKeys* keys, quint32 key)
    : m_keys(keys)
    , m_key(key) {}

InFlightKeys::Hold::Hold(Hold&& other) noexcept
    : m_keys(std::exchange(other.m_keys, nullptr))
    , m_key(other.m_key) {}

InFlightKeys::Hold::~Hold() {
    if (m_keys) {
        m_keys->release(m_key);
    }
}

InFlightKeys::InFlightKeys(QObject* parent)
    : QObject(parent) {}

InFlightKeys::Hold InFlightKeys::tryTake(quint32 key) {
    if (m_keys.contains(key)) {
        return {};
    }
    m_keys.insert(key);
    return Hold(this, key);
}

QCoro::Task<InFlightKeys::Hold> InFlightKeys::take(quint32 key) {
    const QPointer<InFlightKeys> self(this);
    while (self && m_keys.contains(key)) {
        co_await Release{this, key};
    }
    if (!self) {
        co_return Hold();
    }
    m_keys.insert(key);
    co_return Hold(this, key);
}

QCoro::Task<void> InFlightKeys::drained() {
    const QPointer<InFlightKeys> self(this);
    while (self && !m_keys.isEmpty()) {
        co_await Release{this, std::nullopt};
    }
}

void InFlightKeys::release(quint32 key) {
    if (!m_keys.remove(key)) {
        return;
    }
    const bool empty = m_keys.isEmpty();
    QList<Waiter> kept;
    for (const Waiter& waiter : std::exchange(m_waiters, {})) {
        if ((waiter.key && *waiter.key != key) || (!waiter.key && !empty)) {
            kept.append(waiter);
            continue;
        }
        // Resumed from the event loop, never from inside the report that is ending here;
        // dropped with this object.
        QMetaObject::invokeMethod(
            this, [handle = waiter.handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    m_waiters += kept;
}

} // namespace lumetra
