#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace lumetra {

// The platform's half of a self-update: which feed it reads, what a download is called, whether
// this installation may replace itself, and the checked start of a downloaded update. Nothing
// is ever started that the backend has not verified, and the updater hands it only a download
// that matched the signed statement of the release offered.
class UpdateInstaller {
public:
    struct Launch {
        QString installerPath; // the installer or new agent (extracted or downloaded)
        QString downloadPath;  // the file as downloaded (the ZIP when there was one)
        QString feedSignature; // the offered item's file signature attribute; may be empty
    };

    UpdateInstaller() = default;
    virtual ~UpdateInstaller() = default;
    Q_DISABLE_COPY_MOVE(UpdateInstaller)

    // "windows" or "linux": the feed's folder and the start-up log line.
    virtual QString platformName() const = 0;
    // The suffix of a download that is not a ZIP: "exe" on Windows, "appimage" on Linux.
    virtual QString executableSuffix() const = 0;
    // False where the agent must not replace itself (a system package); the update is then
    // offered for information only.
    virtual bool canInstall() const = 0;
    // Checks that the download comes from the publisher; throws std::runtime_error with the
    // reason when it does not.
    virtual void verify(const Launch& launch) = 0;
    // Verifies, then starts the update detached so that it outlives this process (Windows: the
    // installer with installerArguments(); Linux: the new agent put in place of the running
    // one). Throws std::runtime_error with the reason; nothing is started then.
    virtual void launch(const Launch& launch) = 0;

    // Exactly these, in this order, for a Windows installer.
    static QStringList installerArguments() {
        return {QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                QStringLiteral("/FORCEAPPLICATIONS"), QStringLiteral("/NORESTART"),
                QStringLiteral("/autoupdate=1")};
    }

    // The backend of this system, trusting the key or publisher the build names.
    static std::unique_ptr<UpdateInstaller> create();
};

} // namespace lumetra
