// Systems whose credential store has no lock of its own (the Windows Credential Manager).
#include "KeyringLock.h"

namespace lumetra {

std::unique_ptr<KeyringLock> KeyringLock::create() {
    return nullptr;
}

} // namespace lumetra
