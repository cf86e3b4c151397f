#pragma once

#include "InstallerLauncher.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {

// Starts an installer only when its Authenticode signature is valid up to a trusted root, no
// certificate of the chain is revoked, and the signer is the configured publisher. It is
// started detached, without a shell, with the silent-update switches.
class AuthenticodeInstallerLauncher final : public InstallerLauncher {
public:
    struct Dependencies {
        // The signer's name of a verified file; throws Refused otherwise.
        std::function<std::wstring(const std::filesystem::path&)> verifiedSigner;
        // Starts the program detached and gives its process id.
        std::function<std::uint32_t(const std::filesystem::path&, const std::vector<std::wstring>&)>
            start;
    };

    // `publisher` is the signer's name as its certificate gives it; an empty one accepts
    // nobody.
    explicit AuthenticodeInstallerLauncher(std::wstring publisher);
    AuthenticodeInstallerLauncher(std::wstring publisher, Dependencies dependencies);

    void verify(const std::filesystem::path& installer) override;
    void launch(const std::filesystem::path& installer) override;

    // "/SILENT", "/CLOSEAPPLICATIONS", "/FORCEAPPLICATIONS", "/NORESTART", "/autoupdate=1".
    static const std::vector<std::wstring>& installerArguments();

private:
    std::wstring m_publisher;
    Dependencies m_dependencies;
};

} // namespace lumetra
