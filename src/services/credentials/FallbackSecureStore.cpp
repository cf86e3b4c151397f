#include "FallbackSecureStore.h"

#include "SecureStoreError.h"

#include <QDebug>

namespace lumetra {

FallbackSecureStore::FallbackSecureStore(std::unique_ptr<SecureStore> primary)
    : m_primary(std::move(primary)) {}

FallbackSecureStore::~FallbackSecureStore() = default;

void FallbackSecureStore::fallBack(const QString& reason) {
    m_state = State::inMemory;
    qInfo().noquote() << QStringLiteral("[AUTH] Credential store unavailable: ") + reason +
                             QStringLiteral(" — sign-in will not be remembered");
}

template <class T>
QCoro::Task<T> FallbackSecureStore::perform(std::function<QCoro::Task<T>(SecureStore&)> operation) {
    if (m_state != State::inMemory) {
        std::optional<QString> unreachable;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation(*m_primary);
                m_state = State::available;
                co_return;
            } else {
                T result = co_await operation(*m_primary);
                m_state = State::available;
                co_return result;
            }
        } catch (const SecureStoreError& e) {
            if (e.reason() != SecureStoreError::Reason::unavailable ||
                m_state == State::available) {
                throw;
            }
            unreachable = e.message();
        }
        // Another operation may have fallen back while this one waited.
        if (m_state != State::inMemory) {
            fallBack(*unreachable);
        }
    }
    co_return co_await operation(m_memory);
}

QCoro::Task<std::optional<QString>> FallbackSecureStore::read(QString key) {
    return perform<std::optional<QString>>([key](SecureStore& store) { return store.read(key); });
}

QCoro::Task<void> FallbackSecureStore::write(QString key, std::optional<QString> value) {
    return perform<void>([key, value](SecureStore& store) { return store.write(key, value); });
}

QCoro::Task<void> FallbackSecureStore::remove(QString key) {
    return perform<void>([key](SecureStore& store) { return store.remove(key); });
}

QCoro::Task<void> FallbackSecureStore::deleteAll() {
    if (m_state != State::inMemory) {
        co_await perform<void>([](SecureStore& store) { return store.deleteAll(); });
        co_return;
    }
    co_await m_memory.deleteAll();
    // Keys an earlier run saved may still be in the service, which may answer again by now:
    // left there, they would restore an account that was signed out at the next start.
    try {
        co_await m_primary->deleteAll();
    } catch (const std::exception& e) {
        qInfo().noquote() << QStringLiteral("[AUTH] Could not delete saved credentials: ") +
                                 QString::fromUtf8(e.what());
    }
}

} // namespace lumetra
