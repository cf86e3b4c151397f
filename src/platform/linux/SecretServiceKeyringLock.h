#pragma once

#include "platform/KeyringLock.h"

#include <QDBusConnection>

namespace lumetra {

// The lock of the Secret Service's default collection (GNOME Keyring, KeePassXC and others),
// asked over the session bus. Unlocking goes through the service's own prompt.
class SecretServiceKeyringLock final : public KeyringLock {
public:
    explicit SecretServiceKeyringLock(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<bool> isLocked() override;
    QCoro::Task<bool> unlock() override;

private:
    QDBusConnection m_bus;
};

} // namespace lumetra
