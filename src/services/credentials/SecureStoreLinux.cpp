#include "KeychainSecureStore.h"
#include "platform/KeyringLock.h"

namespace lumetra {

std::unique_ptr<SecureStore> SecureStore::create() {
    return std::make_unique<KeychainSecureStore>(CredentialKeys::service, KeyringLock::create());
}

} // namespace lumetra
