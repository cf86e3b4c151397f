#include "AuthenticodeInstallerLauncher.h"

#include "InstallerPublisher.h"
#include "WideText.h"
#include "Win32Authenticode.h"
#include "Win32DetachedProcess.h"

namespace lumetra {

std::unique_ptr<InstallerLauncher> InstallerLauncher::create() {
    return std::make_unique<AuthenticodeInstallerLauncher>(
        win32::WideText::fromUtf8(kInstallerPublisher));
}

AuthenticodeInstallerLauncher::AuthenticodeInstallerLauncher(std::wstring publisher)
    : AuthenticodeInstallerLauncher(
          std::move(publisher),
          {&win32::Win32Authenticode::verifiedSigner, &win32::Win32DetachedProcess::start}) {}

AuthenticodeInstallerLauncher::AuthenticodeInstallerLauncher(std::wstring publisher,
                                                             Dependencies dependencies)
    : m_publisher(std::move(publisher))
    , m_dependencies(std::move(dependencies)) {}

const std::vector<std::wstring>& AuthenticodeInstallerLauncher::installerArguments() {
    static const std::vector<std::wstring> arguments{
        L"/SILENT", L"/CLOSEAPPLICATIONS", L"/FORCEAPPLICATIONS", L"/NORESTART", L"/autoupdate=1"};
    return arguments;
}

void AuthenticodeInstallerLauncher::verify(const std::filesystem::path& installer) {
    if (m_publisher.empty()) {
        throw Refused("the installer was not started: this build accepts no publisher");
    }
    const std::wstring signer = m_dependencies.verifiedSigner(installer);
    if (signer != m_publisher) {
        throw Refused("the installer was not started: it is signed by \"" +
                      win32::WideText::toUtf8(signer) + "\", not by \"" +
                      win32::WideText::toUtf8(m_publisher) + "\"");
    }
}

void AuthenticodeInstallerLauncher::launch(const std::filesystem::path& installer) {
    verify(installer);
    m_dependencies.start(installer, installerArguments());
}

} // namespace lumetra
