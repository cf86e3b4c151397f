#pragma once

#include "platform/UpdateInstaller.h"

#include <QByteArray>

namespace lumetra {

// Linux: the update is a new agent file, signed with the publisher's Ed25519 key. The agent
// replaces itself only when it runs from a file of this user's (an AppImage, named by APPIMAGE);
// an agent installed by the system's package manager leaves its updates to that.
class AppImageUpdateInstaller final : public UpdateInstaller {
public:
    struct Config {
        QString appImagePath; // the running file, empty when not an AppImage
        QByteArray publicKey; // raw 32 bytes; empty: nothing verifies
    };

    explicit AppImageUpdateInstaller(Config config);
    // The running file from APPIMAGE, trusting the given key.
    static std::unique_ptr<AppImageUpdateInstaller> fromEnvironment(QByteArray publicKey);

    QString platformName() const override { return QStringLiteral("linux"); }
    QString executableSuffix() const override { return QStringLiteral("appimage"); }
    bool canInstall() const override;
    void verify(const Launch& launch) override;
    // Writes the new file beside the running one, makes it executable for this user only,
    // renames it over the running one and starts it from there, so that launch at log-on
    // keeps pointing at the right file.
    void launch(const Launch& launch) override;

private:
    Config m_config;
};

} // namespace lumetra
