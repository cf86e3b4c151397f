#include "InFlightKeys.h"

#include <qcoro/qcorosignal.h>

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
    while (self && self->m_keys.contains(key)) {
        co_await qCoro(this, &InFlightKeys::released);
    }
    if (!self) {
        co_return Hold();
    }
    m_keys.insert(key);
    co_return Hold(this, key);
}

QCoro::Task<void> InFlightKeys::drained() {
    const QPointer<InFlightKeys> self(this);
    while (self && !self->m_keys.isEmpty()) {
        co_await qCoro(this, &InFlightKeys::released);
    }
}

void InFlightKeys::release(quint32 key) {
    if (m_keys.remove(key)) {
        Q_EMIT released(key);
    }
}

} // namespace lumetra
