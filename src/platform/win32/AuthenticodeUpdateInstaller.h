#pragma once

#include "InstallerLauncher.h"
#include "platform/UpdateInstaller.h"

namespace lumetra {

// Windows: the update is an installer signed by the configured publisher (Authenticode),
// started detached with the silent-update switches. An agent on Windows always updates itself.
class AuthenticodeUpdateInstaller final : public UpdateInstaller {
public:
    explicit AuthenticodeUpdateInstaller(std::unique_ptr<InstallerLauncher> launcher);

    QString platformName() const override { return QStringLiteral("windows"); }
    QString executableSuffix() const override { return QStringLiteral("exe"); }
    bool canInstall() const override { return true; }
    void verify(const Launch& launch) override;
    void launch(const Launch& launch) override;

private:
    std::unique_ptr<InstallerLauncher> m_launcher;
};

} // namespace lumetra
