#pragma once

#include "CredentialKeys.h"
#include "SecureStore.h"
#include "platform/KeyringLock.h"

#include <memory>

namespace lumetra {

// The Linux desktop's credential service (the Secret Service, or KWallet) through QtKeychain.
// Never falls back to a plain file. Only the keys of CredentialKeys may be written, so that
// deleteAll() can reach everything this program ever stored. With the keyring's lock at hand,
// a write that finds the keyring locked asks it to unlock (the user sees the keyring's own
// prompt) and tries once more.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = CredentialKeys::service,
                                 std::unique_ptr<KeyringLock> lock = nullptr);
    Q_DISABLE_COPY_MOVE(KeychainSecureStore)
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> deleteAll() override;
    // Not kept while the keyring says it is locked; kept otherwise.
    QCoro::Task<Keeping> keeping() override;

private:
    QString m_service;
    std::unique_ptr<KeyringLock> m_lock;
};

} // namespace lumetra
