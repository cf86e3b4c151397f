#pragma once

#include "DownloadProgress.h"
#include "ZipInstallerExtractor.h"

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
    };

    static constexpr qint64 kDownloadReceiveTimeoutMs = 900'000;
    static constexpr qint64 kProgressHoldMs = 400;
    static constexpr qint64 kHookLimitMs = 30'000;

    explicit AutoUpdateService(Dependencies deps, QObject* parent = nullptr);
    ~AutoUpdateService() override;
    Q_DISABLE_COPY_MOVE(AutoUpdateService)

    void setDialogHost(DialogHost* dialogs) { m_deps.dialogs = dialogs; }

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
    // What the offer and install dialogs say where this installation cannot replace itself.
    static QString packageManagerNote() {
        return QStringLiteral("This installation is updated by the system's package manager.");
    }

private:
    struct Download {
        QString installerPath;
        QString downloadPath;
        QString signature;
    };

    QCoro::Task<QString> fetchReleaseNotes(QString url);
    // True when the user chose to download.
    QCoro::Task<bool> showUpdateAvailableDialog(QString feed, QString latest);
    QCoro::Task<void> downloadAndInstallUpdate(QString feed);
    QString extractInstallerFromZip(const QString& zipPath, const UpdateLog& log);
    QCoro::Task<void> showInstallDialog(Download download, QString runningVersion,
                                        std::shared_ptr<UpdateLog> log);
    QCoro::Task<void> runInstallation(Download download, QString runningVersion,
                                      std::shared_ptr<UpdateLog> log);
    void launchInstaller(const Download& download, const UpdateLog& log);

    // Dialog helpers: each does nothing while there is no place to show dialogs.
    QPointer<QWidget> showNonBlockingDialog(QWidget* dialog, bool dismissible = false);
    // Closes the top dialog when it is still the one given.
    void closeDialog(const QPointer<QWidget>& dialog);
    void closeTopDialog();
    std::function<void()> closer();
    void showErrorDialog(const QString& message);
    void showNoUpdateDialog();
    bool hasContext() const;
    QCoro::Task<void> untilClosed(QPointer<QWidget> dialog);

    UpdateHttpClient& client();

    Dependencies m_deps;
    bool m_isInitialized = false;
    bool m_isChecking = false;
    DownloadProgress m_downloadProgress;
    std::unique_ptr<UpdateHttpClient> m_updateClient;
};

} // namespace lumetra
