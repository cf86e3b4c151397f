#pragma once

#include "SecureStore.h"

#include <QHash>

namespace lumetra {

// Secrets held for this run only: what the agent falls back to when no credential service can
// be reached, and the store of tests.
class MemorySecureStore final : public SecureStore {
public:
    MemorySecureStore() = default;
    Q_DISABLE_COPY_MOVE(MemorySecureStore)

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> deleteAll() override;

    // Looks without going through a coroutine, for tests.
    const QHash<QString, QString>& values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

} // namespace lumetra
