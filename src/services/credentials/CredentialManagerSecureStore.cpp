#include "CredentialManagerSecureStore.h"

#include "SecureStoreError.h"
#include "platform/win32/Win32Error.h"

#include <stdexcept>

namespace lumetra {

namespace {

// Windows' answer when the user's credential set cannot be had at all (no profile loaded, a
// network logon); winerror.h is not wanted in a Qt file for one number.
constexpr std::uint32_t kNoSuchLogonSession = 1312;

// Runs one call of the store; its failures become SecureStoreError, whose message is the
// store's own (it names the credential, never a value).
template <typename Call>
auto guarded(Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const win32::Win32Error& e) {
        throw SecureStoreError(e.code() == kNoSuchLogonSession
                                   ? SecureStoreError::Reason::unavailable
                                   : SecureStoreError::Reason::failed,
                               QString::fromUtf8(e.what()));
    } catch (const std::invalid_argument& e) {
        throw SecureStoreError(SecureStoreError::Reason::failed, QString::fromUtf8(e.what()));
    }
}

} // namespace

CredentialManagerSecureStore::CredentialManagerSecureStore(QString service)
    : m_credentials(service.toStdString()) {}

CredentialManagerSecureStore::~CredentialManagerSecureStore() = default;

QCoro::Task<std::optional<QString>> CredentialManagerSecureStore::read(QString key) {
    const std::optional<std::string> value =
        guarded([&] { return m_credentials.read(key.toStdString()); });
    if (!value) {
        co_return std::nullopt;
    }
    co_return QString::fromStdString(*value);
}

QCoro::Task<void> CredentialManagerSecureStore::write(QString key, std::optional<QString> value) {
    if (!value) {
        guarded([&] { m_credentials.remove(key.toStdString()); });
        co_return;
    }
    guarded([&] { m_credentials.write(key.toStdString(), value->toStdString()); });
    co_return;
}

QCoro::Task<void> CredentialManagerSecureStore::remove(QString key) {
    guarded([&] { m_credentials.remove(key.toStdString()); });
    co_return;
}

QCoro::Task<void> CredentialManagerSecureStore::deleteAll() {
    guarded([&] { m_credentials.removeAll(); });
    co_return;
}

} // namespace lumetra
