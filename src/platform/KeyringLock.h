#pragma once

#include <QtGlobal>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

// The lock of the desktop keyring that new secrets are written to. A locked keyring refuses
// new secrets until the user unlocks it with the keyring's own password.
class KeyringLock {
public:
    KeyringLock() = default;
    virtual ~KeyringLock() = default;
    Q_DISABLE_COPY_MOVE(KeyringLock)

    // True when the keyring says it is locked; false when it is open or cannot be asked.
    // Never raises.
    virtual QCoro::Task<bool> isLocked() = 0;
    // Asks the keyring to unlock, which shows its own password prompt, and waits for as long
    // as the user takes. True when it is open afterwards. Never raises.
    virtual QCoro::Task<bool> unlock() = 0;

    // The backend of this system, which CMake chooses; null where keyrings have no lock.
    static std::unique_ptr<KeyringLock> create();
};

} // namespace lumetra
