#include "Win32Credentials.h"

#include "ScopedResource.h"
#include "WideText.h"
#include "Win32Error.h"

#include <stdexcept>
#include <vector>
#include <windows.h>
// Builds on windows.h.
#include <wincred.h>

namespace lumetra::win32 {

namespace {

using ScopedCredential = ScopedResource<PCREDENTIALW, &CredFree>;
using ScopedCredentialList = ScopedResource<PCREDENTIALW*, &CredFree>;

std::string quoted(const std::wstring& target) {
    // Appended, not concatenated: GCC 12 at -O3 sees a false overlap in "\"" + text.
    std::string text(1, '"');
    text.append(WideText::toUtf8(target));
    text.push_back('"');
    return text;
}

} // namespace

Win32Credentials::Win32Credentials(std::string service)
    : m_service(std::move(service)) {
    if (m_service.empty() || m_service.find('*') != std::string::npos) {
        throw std::invalid_argument("a credential service needs a name without '*'");
    }
}

std::wstring Win32Credentials::targetName(std::string_view key) const {
    if (key.empty() || key.find('/') != std::string_view::npos) {
        throw std::invalid_argument("a credential key must be a name without '/'");
    }
    return WideText::fromUtf8(m_service) + L"/" + WideText::fromUtf8(key);
}

std::optional<std::string> Win32Credentials::read(std::string_view key) const {
    const std::wstring target = targetName(key);
    ScopedCredential credential;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, credential.receive())) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND) {
            return std::nullopt;
        }
        throw Win32Error("Cannot read the credential " + quoted(target), error);
    }
    const PCREDENTIALW found = credential.get();
    if (found->CredentialBlobSize == 0 || found->CredentialBlob == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(found->CredentialBlob),
                       found->CredentialBlobSize);
}

void Win32Credentials::write(std::string_view key, std::string_view value) const {
    std::wstring target = targetName(key);
    // Checked here: not every implementation of CredWriteW enforces the limit, and a value cut
    // short would be a token that no longer works.
    if (value.size() > kMaxValueBytes) {
        throw Win32Error("Cannot write the credential " + quoted(target) + " of " +
                             std::to_string(value.size()) + " bytes, over the " +
                             std::to_string(kMaxValueBytes) + " the store keeps",
                         ERROR_INVALID_PARAMETER);
    }
    // CredWriteW takes the blob through a non-const pointer but only reads it.
    std::vector<BYTE> blob(value.begin(), value.end());
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) {
        Win32Error::throwLast("Cannot write the credential " + quoted(target));
    }
}

void Win32Credentials::remove(std::string_view key) const {
    const std::wstring target = targetName(key);
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = GetLastError();
        if (error != ERROR_NOT_FOUND) {
            throw Win32Error("Cannot delete the credential " + quoted(target), error);
        }
    }
}

void Win32Credentials::removeAll() const {
    const std::wstring prefix = WideText::fromUtf8(m_service) + L"/";
    const std::wstring filter = prefix + L"*";
    DWORD count = 0;
    ScopedCredentialList list;
    if (!CredEnumerateW(filter.c_str(), 0, &count, list.receive())) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND) {
            return;
        }
        throw Win32Error("Cannot list the credentials of \"" + m_service + "\"", error);
    }
    std::vector<std::wstring> targets;
    for (DWORD i = 0; i < count; ++i) {
        const PCREDENTIALW credential = list.get()[i];
        if (credential->Type != CRED_TYPE_GENERIC || credential->TargetName == nullptr) {
            continue;
        }
        std::wstring target(credential->TargetName);
        // "<service>/a/b" is a key of the service "<service>/a": keys never hold '/'.
        if (target.size() <= prefix.size() || target.find(L'/', prefix.size()) != target.npos) {
            continue;
        }
        targets.push_back(std::move(target));
    }
    list.reset();

    std::optional<Win32Error> firstError;
    for (const std::wstring& target : targets) {
        if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
            continue;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_NOT_FOUND && !firstError) {
            firstError.emplace("Cannot delete the credential " + quoted(target), error);
        }
    }
    if (firstError) {
        throw *firstError;
    }
}

} // namespace lumetra::win32
