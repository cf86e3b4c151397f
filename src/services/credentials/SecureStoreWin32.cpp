#include "CredentialManagerSecureStore.h"

namespace lumetra {

std::unique_ptr<SecureStore> SecureStore::create() {
    return std::make_unique<CredentialManagerSecureStore>();
}

} // namespace lumetra
