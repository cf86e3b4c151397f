#pragma once

#include "MemorySecureStore.h"
#include "SecureStore.h"

#include <functional>
#include <memory>

namespace lumetra {

// The secure store the agent uses: the credential service when it can be reached, otherwise
// memory for the rest of the run. Sign-in then works but is not remembered, and one log line
// says why. The decision falls on the first use; once the service has answered, its failures
// are real failures (falling back then would leave tokens behind in it at sign-out). Sign-out
// after a fall-back still asks the service to delete what an earlier run stored there.
class FallbackSecureStore final : public SecureStore {
public:
    explicit FallbackSecureStore(std::unique_ptr<SecureStore> primary);
    Q_DISABLE_COPY_MOVE(FallbackSecureStore)
    ~FallbackSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> deleteAll() override;

    // True once the credential service was found unreachable.
    bool isInMemory() const { return m_state == State::inMemory; }

private:
    enum class State { untried, available, inMemory };

    template <class T>
    QCoro::Task<T> perform(std::function<QCoro::Task<T>(SecureStore&)> operation);
    void fallBack(const QString& reason);

    std::unique_ptr<SecureStore> m_primary;
    MemorySecureStore m_memory;
    State m_state = State::untried;
};

} // namespace lumetra
