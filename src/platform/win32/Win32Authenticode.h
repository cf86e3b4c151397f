#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumetra::win32 {

// Checks a file's Authenticode signature with WinVerifyTrust: the signature matches the
// file, the chain leads to a trusted root, and no certificate in it is revoked.
class Win32Authenticode final {
public:
    // The signer's name (the subject's common name) of a file that passes; throws
    // InstallerLauncher::Refused with the reason otherwise.
    static std::wstring verifiedSigner(const std::filesystem::path& file);

    // Why WinVerifyTrust refused, in words a user can act on.
    static std::string reasonFor(std::int32_t status);
};

} // namespace lumetra::win32
