#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace lumetra {

// Starts a downloaded installer that outlives the agent. Plain C++ so the Windows backend
// needs nothing but windows.h.
class InstallerLauncher {
public:
    // The file was not started because it cannot be trusted; the text says why.
    class Refused final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    InstallerLauncher() = default;
    virtual ~InstallerLauncher() = default;
    InstallerLauncher(const InstallerLauncher&) = delete;
    InstallerLauncher& operator=(const InstallerLauncher&) = delete;

    // Returns when the file may be started; throws Refused with the reason otherwise.
    virtual void verify(const std::filesystem::path& installer) = 0;
    // Verifies, then returns once the installer has started. Throws Refused, or
    // std::runtime_error when the system could not start it.
    virtual void launch(const std::filesystem::path& installer) = 0;

    // The launcher of this operating system; defined by the backend that CMake builds.
    static std::unique_ptr<InstallerLauncher> create();
};

} // namespace lumetra
