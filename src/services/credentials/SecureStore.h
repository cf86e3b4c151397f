#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

// The per-user store of secret texts (tokens, ids) under the keys of CredentialKeys.
// Every operation completes asynchronously and throws SecureStoreError when it cannot be done.
class SecureStore {
public:
    // Whether what is written now is still there at the next start, and if not, why.
    enum class Keeping {
        kept,
        // The desktop keyring is locked.
        keyringLocked,
        // No desktop keyring answers.
        noKeyring,
    };

    virtual ~SecureStore() = default;

    // None when the key holds nothing.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Writing none removes the key.
    virtual QCoro::Task<void> write(QString key, std::optional<QString> value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
    virtual QCoro::Task<void> deleteAll() = 0;
    // Asks now; never raises. A store that cannot tell says kept.
    virtual QCoro::Task<Keeping> keeping() { co_return Keeping::kept; }

    // The credential service of this system, which CMake chooses, under CredentialKeys::service.
    static std::unique_ptr<SecureStore> create();

protected:
    SecureStore() = default;
    Q_DISABLE_COPY_MOVE(SecureStore)
};

} // namespace lumetra
