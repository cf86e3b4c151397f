#pragma once

#include <QString>
#include <stdexcept>

namespace lumetra {

// A failed credential-store operation. The message names the key and the store's own reason,
// never a stored value.
class SecureStoreError final : public std::runtime_error {
public:
    enum class Reason {
        // No credential service can be reached at all (none running, no session bus).
        unavailable,
        // The service answered and refused or failed this operation.
        failed,
        // The service's keyring is locked, and it stayed locked when asked to unlock.
        locked,
    };

    SecureStoreError(Reason reason, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_reason(reason) {}

    Reason reason() const { return m_reason; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Reason m_reason;
};

} // namespace lumetra
