#pragma once

#include "AppcastReader.h"
#include "DownloadProgress.h"
#include "UpdateAttempt.h"
#include "ZipInstallerExtractor.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QWidget;

namespace lumetra {

class Clock;
class DialogHost;
class UpdateDialogs;
class UpdateHttpClient;
class UpdateInstaller;
class UpdateLog;

// Checks the appcast for a newer agent and, when the user agrees, downloads it, has the
// platform verify and start it, and ends the process. A silent check only logs; a manual one
// shows every step in dialogs.
class AutoUpdateService final : public QObject {
    Q_OBJECT

public:
    using ExitProcess = std::function<void(int code)>;

    struct Dependencies {
        Clock* clock = nullptr;
        QNetworkAccessManager* network = nullptr;
        UpdateInstaller* installer = nullptr;
        // Where dialogs open; none shows nothing and the steps go on.
        DialogHost* dialogs = nullptr;
        QString appcastUrl;
        QString currentVersion;
        // The private folder for update files; made on first use when empty.
        QString folder;
        // Ends the process once the update has started.
        ExitProcess exitProcess;
        ZipInstallerExtractor::Limits zipLimits;
        // The Ed25519 key that signs each release's statement (raw 32 bytes); empty accepts
        // no update.
        QByteArray publicKey;
    };

    static constexpr qint64 kProgressHoldMs = 400;
    static constexpr qint64 kHookLimitMs = 30'000;

    explicit AutoUpdateService(Dependencies deps, QObject* parent = nullptr);
    ~AutoUpdateService() override;
    Q_DISABLE_COPY_MOVE(AutoUpdateService)

    void setDialogHost(DialogHost* dialogs);

    QCoro::Task<void> initialize();
    QCoro::Task<void> checkForUpdates(bool silent);
    // Starts a check with dialogs and does not wait for it.
    void manualCheckForUpdates();

    bool isInitialized() const { return m_isInitialized; }
    bool isChecking() const { return m_isChecking; }
    DownloadProgress& downloadProgress() { return m_downloadProgress; }
    QString folder();

    static QString noReleaseNotes() { return QStringLiteral("No release notes available."); }
    static QString releaseNotesUnavailable() {
        return QStringLiteral("Release notes unavailable.");
    }
    // What the offer says where this installation cannot replace itself.
    static QString packageManagerNote() {
        return QStringLiteral("This installation is updated by the system's package manager.");
    }
    static QString underWayMessage() {
        return QStringLiteral("An update check is already under way.");
    }

private:
    using Download = UpdateAttempt::Download;

    QCoro::Task<QString> fetchReleaseNotes(QString url);
    // True when the user chose to download.
    QCoro::Task<bool> showUpdateAvailableDialog(QString feed, QString latest);
    QCoro::Task<void> downloadAndInstallUpdate(QString feed, QString latest);
    // True when the update was chosen and could not be started.
    QCoro::Task<bool> showInstallDialog(Download download, QString runningVersion,
                                        std::shared_ptr<UpdateLog> log);
    // True once the update has been started.
    QCoro::Task<bool> runInstallation(Download download, QString runningVersion,
                                      std::shared_ptr<UpdateLog> log);
    void launchInstaller(const Download& download, const UpdateLog& log);
    // Tells the user who asked for a check while another runs and none of its dialogs shows.
    void sayUnderWay();

    UpdateHttpClient& client();

    Dependencies m_deps;
    bool m_isInitialized = false;
    bool m_isChecking = false;
    DownloadProgress m_downloadProgress;
    std::unique_ptr<UpdateHttpClient> m_updateClient;
    std::unique_ptr<UpdateDialogs> m_dialogs;
};

} // namespace lumetra
