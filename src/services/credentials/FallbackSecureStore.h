#pragma once

#include "MemorySecureStore.h"
#include "SecureStore.h"
#include "SecureStoreError.h"

#include <memory>

namespace lumetra {

// The secure store the agent uses: the credential service when it can be reached, otherwise
// memory for the rest of the run. Sign-in then works but is not remembered, and one log line
// says why. An unreachable service decides on the first use; once the service has answered,
// its failures are real failures (falling back then would leave tokens behind in it at
// sign-out). A locked keyring that stays locked is different: it took nothing, so the store
// moves to memory whenever that happens, and memory already holds everything the service said
// or was told during this run. Sign-out after a fall-back still asks the service to delete
// what an earlier run stored there.
class FallbackSecureStore final : public SecureStore {
public:
    explicit FallbackSecureStore(std::unique_ptr<SecureStore> primary);
    Q_DISABLE_COPY_MOVE(FallbackSecureStore)
    ~FallbackSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> deleteAll() override;
    // In memory: why; otherwise what the service says.
    QCoro::Task<Keeping> keeping() override;

    // True once the store keeps this run's secrets in memory only.
    bool isInMemory() const { return m_state == State::inMemory; }

private:
    enum class State { untried, available, inMemory };

    // True when this failure of the service moves the store to memory; it then has.
    bool fallsBackOn(const SecureStoreError& error);

    std::unique_ptr<SecureStore> m_primary;
    // This run's view of the service, and all there is once in memory.
    MemorySecureStore m_memory;
    State m_state = State::untried;
    Keeping m_memoryBecause = Keeping::kept;
};

} // namespace lumetra
