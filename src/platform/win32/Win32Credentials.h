#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra::win32 {

// The secrets of one service in the user's Windows Credential Manager: one generic credential
// per key, named "<service>/<key>", kept on this machine for this user (not roaming), the value
// as its UTF-8 bytes. Service and keys are UTF-8.
class Win32Credentials final {
public:
    // The largest value the Credential Manager keeps (CRED_MAX_CREDENTIAL_BLOB_SIZE of current
    // SDKs; mingw-w64's header still says 512).
    static constexpr std::size_t kMaxValueBytes = 5 * 512;

    // Throws std::invalid_argument for an empty service or one holding '*', which would act as
    // a wildcard when the keys of the service are listed.
    explicit Win32Credentials(std::string service);

    // None when the key holds nothing. Throws Win32Error when the store cannot be read.
    std::optional<std::string> read(std::string_view key) const;
    // Creates or replaces the value. Throws Win32Error with ERROR_INVALID_PARAMETER for a value
    // over kMaxValueBytes (the stored value, if any, is kept), and when the store refuses.
    void write(std::string_view key, std::string_view value) const;
    // Deleting a key that holds nothing succeeds. Throws Win32Error when the store refuses.
    void remove(std::string_view key) const;
    // Deletes every key of this service and of no other. One that cannot go does not keep the
    // others: the first failure is thrown at the end.
    void removeAll() const;

    // "<service>/<key>", the credential's target name. Throws std::invalid_argument for an empty
    // key or one holding '/', which removeAll() could not tell from another service's.
    std::wstring targetName(std::string_view key) const;

private:
    std::string m_service;
};

} // namespace lumetra::win32
