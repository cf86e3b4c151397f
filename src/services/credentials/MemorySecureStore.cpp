#include "MemorySecureStore.h"

namespace lumetra {

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::write(QString key, std::optional<QString> value) {
    if (value) {
        m_values.insert(key, *value);
    } else {
        m_values.remove(key);
    }
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    m_values.remove(key);
    co_return;
}

QCoro::Task<void> MemorySecureStore::deleteAll() {
    m_values.clear();
    co_return;
}

} // namespace lumetra
