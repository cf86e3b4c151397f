#pragma once

#include "CredentialKeys.h"
#include "SecureStore.h"
#include "platform/win32/Win32Credentials.h"

namespace lumetra {

// The user's Windows Credential Manager, kept on this machine. Its calls are local and quick,
// so every operation is done by the time it returns. Never falls back to a plain file. Any key
// may be written: deleteAll() lists what the service holds instead of going by CredentialKeys.
class CredentialManagerSecureStore final : public SecureStore {
public:
    explicit CredentialManagerSecureStore(QString service = CredentialKeys::service);
    Q_DISABLE_COPY_MOVE(CredentialManagerSecureStore)
    ~CredentialManagerSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> deleteAll() override;

private:
    win32::Win32Credentials m_credentials;
};

} // namespace lumetra
