#include "AuthenticodeUpdateInstaller.h"

#include <filesystem>

namespace lumetra {

namespace {

std::filesystem::path installerOf(const UpdateInstaller::Launch& launch) {
    return std::filesystem::path(launch.installerPath.toStdWString());
}

} // namespace

std::unique_ptr<UpdateInstaller> UpdateInstaller::create() {
    return std::make_unique<AuthenticodeUpdateInstaller>(InstallerLauncher::create());
}

AuthenticodeUpdateInstaller::AuthenticodeUpdateInstaller(
    std::unique_ptr<InstallerLauncher> launcher)
    : m_launcher(std::move(launcher)) {}

// The launcher's refusals are std::runtime_errors, which the updater reports as they are.
void AuthenticodeUpdateInstaller::verify(const Launch& launch) {
    m_launcher->verify(installerOf(launch));
}

void AuthenticodeUpdateInstaller::launch(const Launch& launch) {
    m_launcher->launch(installerOf(launch));
}

} // namespace lumetra
