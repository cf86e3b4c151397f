#pragma once

#include "SecureStore.h"

namespace lumetra {

// The desktop's credential service (Secret Service on Linux, Credential Manager on Windows)
// through QtKeychain. Never falls back to a plain file. Only the keys of CredentialKeys may be
// written, so that deleteAll() can reach everything this program ever stored.
class KeychainSecureStore final : public SecureStore {
public:
    static constexpr auto kDefaultService = "Lumetra Time Tracking Agent";

    explicit KeychainSecureStore(QString service = QString::fromUtf8(kDefaultService));
    Q_DISABLE_COPY_MOVE(KeychainSecureStore)
    ~KeychainSecureStore() override = default;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> deleteAll() override;

private:
    QString m_service;
};

} // namespace lumetra
