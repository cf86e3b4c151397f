#include "FallbackSecureStore.h"

#include <QDebug>

namespace lumetra {

FallbackSecureStore::FallbackSecureStore(std::unique_ptr<SecureStore> primary)
    : m_primary(std::move(primary)) {}

FallbackSecureStore::~FallbackSecureStore() = default;

bool FallbackSecureStore::fallsBackOn(const SecureStoreError& error) {
    switch (error.reason()) {
    case SecureStoreError::Reason::unavailable:
        if (m_state == State::available) {
            return false;
        }
        break;
    case SecureStoreError::Reason::locked:
        break;
    case SecureStoreError::Reason::failed:
        return false;
    }
    // Another operation may have fallen back while this one waited.
    if (m_state == State::inMemory) {
        return true;
    }
    m_state = State::inMemory;
    if (error.reason() == SecureStoreError::Reason::locked) {
        m_memoryBecause = Keeping::keyringLocked;
        qInfo().noquote() << QStringLiteral("[AUTH] Credential store locked: ") + error.message() +
                                 QStringLiteral(" — sign-in will not be remembered");
    } else {
        m_memoryBecause = Keeping::noKeyring;
        qInfo().noquote() << QStringLiteral("[AUTH] Credential store unavailable: ") +
                                 error.message() +
                                 QStringLiteral(" — sign-in will not be remembered");
    }
    return true;
}

// Each operation below: the service first, with memory kept in step; on a failure that
// moves the store to memory, memory alone. No co_await inside a catch, hence the flag.

QCoro::Task<std::optional<QString>> FallbackSecureStore::read(QString key) {
    if (m_state != State::inMemory) {
        bool fellBack = false;
        std::optional<QString> value;
        try {
            value = co_await m_primary->read(key);
            m_state = State::available;
        } catch (const SecureStoreError& e) {
            if (!fallsBackOn(e)) {
                throw;
            }
            fellBack = true;
        }
        if (!fellBack) {
            co_await m_memory.write(key, value);
            co_return value;
        }
    }
    co_return co_await m_memory.read(key);
}

QCoro::Task<void> FallbackSecureStore::write(QString key, std::optional<QString> value) {
    if (m_state != State::inMemory) {
        try {
            co_await m_primary->write(key, value);
            m_state = State::available;
        } catch (const SecureStoreError& e) {
            if (!fallsBackOn(e)) {
                throw;
            }
        }
    }
    co_await m_memory.write(key, value);
}

QCoro::Task<void> FallbackSecureStore::remove(QString key) {
    if (m_state != State::inMemory) {
        try {
            co_await m_primary->remove(key);
            m_state = State::available;
        } catch (const SecureStoreError& e) {
            if (!fallsBackOn(e)) {
                throw;
            }
        }
    }
    co_await m_memory.remove(key);
}

QCoro::Task<void> FallbackSecureStore::deleteAll() {
    if (m_state != State::inMemory) {
        try {
            co_await m_primary->deleteAll();
            m_state = State::available;
        } catch (const SecureStoreError& e) {
            if (!fallsBackOn(e)) {
                throw;
            }
        }
        co_await m_memory.deleteAll();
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

QCoro::Task<SecureStore::Keeping> FallbackSecureStore::keeping() {
    if (m_state == State::inMemory) {
        co_return m_memoryBecause;
    }
    co_return co_await m_primary->keeping();
}

} // namespace lumetra
