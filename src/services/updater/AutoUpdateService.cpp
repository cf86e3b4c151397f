#include "AutoUpdateService.h"

#include "AppcastReader.h"
#include "BeforeInstallHook.h"
#include "DownloadingDialog.h"
#include "InstallDialog.h"
#include "InstallingDialog.h"
#include "LoadingDialog.h"
#include "UpdateAvailableDialog.h"
#include "UpdateDialogs.h"
#include "UpdateFolder.h"
#include "UpdateHttpClient.h"
#include "UpdateLog.h"
#include "UpdateUrlPolicy.h"
#include "core/Clock.h"
#include "core/utils/Detached.h"
#include "core/utils/ErrorText.h"
#include "core/utils/LogText.h"
#include "platform/UpdateInstaller.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>
#include <stdexcept>

namespace lumetra {

namespace {

// Lines carry the server's texts (versions, addresses, replies): one printed line each, however
// they were written.
void say(const QString& line) {
    qInfo().noquote() << LogText::escaped(line);
}

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

QString describe(const std::exception& error) {
    return errorText(error);
}

} // namespace

AutoUpdateService::AutoUpdateService(Dependencies deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_dialogs(std::make_unique<UpdateDialogs>(m_deps.dialogs)) {}

void AutoUpdateService::setDialogHost(DialogHost* dialogs) {
    m_deps.dialogs = dialogs;
    m_dialogs->setHost(dialogs);
}

AutoUpdateService::~AutoUpdateService() = default;

UpdateHttpClient& AutoUpdateService::client() {
    if (!m_updateClient) {
        m_updateClient = std::make_unique<UpdateHttpClient>(*m_deps.network, *m_deps.clock);
    }
    return *m_updateClient;
}

QString AutoUpdateService::folder() {
    if (m_deps.folder.isEmpty()) {
        m_deps.folder = UpdateFolder::ensure();
    }
    return m_deps.folder;
}

QCoro::Task<void> AutoUpdateService::initialize() {
    if (!m_isInitialized) {
        m_isInitialized = true;
        say(QStringLiteral("[Updater] Initialized — platform: ") +
            m_deps.installer->platformName() + QStringLiteral(", appcast: ") + m_deps.appcastUrl);
    }
    co_return;
}

void AutoUpdateService::manualCheckForUpdates() {
    if (m_isChecking) {
        sayUnderWay();
        return;
    }
    runDetached(checkForUpdates(false), QStringLiteral("the manual update check"));
}

void AutoUpdateService::sayUnderWay() {
    say(QStringLiteral("[Updater] ") + underWayMessage());
    // An open dialog of the running flow already shows what is going on; a second one on top
    // would only be closed in its place.
    if (!m_dialogs->anyOpen()) {
        m_dialogs->showInformation(QStringLiteral("Update Under Way"), underWayMessage());
    }
}

QCoro::Task<void> AutoUpdateService::checkForUpdates(bool silent) {
    if (m_isChecking) {
        co_return;
    }
    m_isChecking = true;
    QPointer<AutoUpdateService> self(this);
    QPointer<QWidget> loading;
    try {
        co_await initialize();
        const QString current = m_deps.currentVersion;
        say(QStringLiteral("[Updater] Checking for updates. Current: ") + current);
        if (!silent) {
            loading =
                m_dialogs->show(new LoadingDialog(QStringLiteral("Checking for updates…")), false);
        }
        const QString url = m_deps.appcastUrl + QStringLiteral("?nocache=") +
                            QString::number(m_deps.clock->nowMs() * 1000);
        say(QStringLiteral("[Updater] Fetching appcast: ") + m_deps.appcastUrl);
        const UpdateHttpClient::TextReply reply = co_await client().getText(url);
        if (!self) {
            co_return;
        }
        say(QStringLiteral("[Updater] Appcast status: ") + QString::number(reply.status));
        if (reply.status != 200) {
            say(QStringLiteral("[Updater] Appcast fetch failed: ") + QString::number(reply.status));
            m_isChecking = false;
            if (!silent) {
                m_dialogs->close(loading);
                m_dialogs->showError(QStringLiteral("Could not reach the update server (HTTP ") +
                                     QString::number(reply.status) +
                                     QStringLiteral(").\nPlease try again later."));
            }
            co_return;
        }
        const std::optional<QString> latest = AppcastReader::extractLatestVersion(reply.body);
        if (!silent) {
            m_dialogs->close(loading);
        }
        if (const auto malformed = AppcastReader::malformedVersion(reply.body)) {
            say(QStringLiteral("[Updater] Appcast refused: a version holds a line break or "
                               "another control character: ") +
                *malformed);
        } else if (!latest) {
            say(QStringLiteral("[Updater] No version found in appcast. Response snippet: ") +
                reply.body.left(200));
        }
        if (!latest) {
            m_isChecking = false;
            if (!silent) {
                m_dialogs->showError(QStringLiteral("The update server returned an unexpected "
                                                    "response.\nPlease try again later."));
            }
            co_return;
        }
        bool downloading = false;
        if (AppcastReader::isNewerVersion(current, *latest)) {
            say(QStringLiteral("[Updater] Update available: ") + *latest + QStringLiteral(" > ") +
                current);
            if (!silent) {
                downloading = co_await showUpdateAvailableDialog(reply.body, *latest);
                if (!self) {
                    co_return;
                }
            }
        } else {
            say(QStringLiteral("[Updater] Already up to date (") + current + QLatin1Char(')'));
            if (!silent) {
                m_dialogs->showNoUpdate();
            }
        }
        // A download under way keeps the flag until it ends, so no second check can write
        // the same files meanwhile.
        if (!downloading) {
            m_isChecking = false;
        }
    } catch (const std::exception& error) {
        if (!self) {
            co_return;
        }
        say(QStringLiteral("[Updater] checkForUpdates error: ") + describe(error));
        m_isChecking = false;
        if (!silent) {
            m_dialogs->close(loading);
            m_dialogs->showError(QStringLiteral("Could not check for updates.\n\nPlease check your "
                                                "internet connection and try again."));
        }
    }
}

QCoro::Task<QString> AutoUpdateService::fetchReleaseNotes(QString url) {
    if (!UpdateUrlPolicy::isAllowed(QUrl(url))) {
        say(QStringLiteral("[Updater] Release notes link refused (not an https address): ") + url);
        co_return releaseNotesUnavailable();
    }
    try {
        const UpdateHttpClient::TextReply reply = co_await client().getText(url);
        if (reply.status != 200) {
            co_return releaseNotesUnavailable();
        }
        const QString cleaned = AppcastReader::cleanReleaseNotes(reply.body);
        co_return cleaned.isEmpty() ? noReleaseNotes() : cleaned;
    } catch (...) {
        co_return releaseNotesUnavailable();
    }
}

QCoro::Task<bool> AutoUpdateService::showUpdateAvailableDialog(QString feed, QString latest) {
    QPointer<AutoUpdateService> self(this);
    const QPointer<QWidget> loading =
        m_dialogs->show(new LoadingDialog(QStringLiteral("Loading release notes...")), false);
    QString notes = noReleaseNotes();
    if (const auto link = AppcastReader::extractReleaseNotesUrl(feed, latest)) {
        notes = co_await fetchReleaseNotes(*link);
        if (!self) {
            co_return false;
        }
    }
    m_dialogs->close(loading);
    if (!m_dialogs->hasContext()) {
        co_return false;
    }
    // Where the agent may not replace itself, the offer only informs: nothing is fetched.
    const bool installable = m_deps.installer->canInstall();
    auto started = std::make_shared<bool>(false);
    auto* offer = new UpdateAvailableDialog(
        latest, notes,
        [self] {
            if (AutoUpdateService* s = self.data()) {
                s->m_dialogs->closeTop();
                s->m_isChecking = false;
            }
        },
        [self, feed, latest, started] {
            if (AutoUpdateService* s = self.data()) {
                *started = true;
                s->m_dialogs->closeTop();
                runDetached(s->downloadAndInstallUpdate(feed, latest),
                            QStringLiteral("the update download"));
            }
        },
        installable ? QString() : packageManagerNote());
    // A click outside closes it like "Later".
    const QPointer<QWidget> shown = m_dialogs->show(offer, true);
    co_await UpdateDialogs::untilClosed(shown);
    co_return *started;
}

QCoro::Task<void> AutoUpdateService::downloadAndInstallUpdate(QString feed, QString latest) {
    QPointer<AutoUpdateService> self(this);
    std::shared_ptr<UpdateLog> log;
    try {
        const QString dir = folder();
        log = std::make_shared<UpdateLog>(QDir(dir).filePath(QStringLiteral("lumetra_update.log")),
                                          *m_deps.clock);
    } catch (const std::exception& error) {
        say(QStringLiteral("[Updater] ") + describe(error));
        m_dialogs->showError(QStringLiteral("Failed to download update: ") + describe(error));
        m_isChecking = false;
        co_return;
    }
    // What an earlier attempt left ("Later" at the install keeps the files until now).
    UpdateAttempt::removeLeftovers(m_deps.folder);
    QPointer<QWidget> downloading;
    std::shared_ptr<UpdateAttempt> attempt;
    try {
        log->write(QStringLiteral("=== Lumetra Agent Update Log ==="));
        m_downloadProgress.publish(0.0);
        downloading = m_dialogs->show(new DownloadingDialog(m_downloadProgress), false);

        if (!AppcastReader::isNewerVersion(m_deps.currentVersion, latest)) {
            fail(QStringLiteral("version %1 is not newer than the running %2")
                     .arg(latest, m_deps.currentVersion));
        }
        // The file of the very item offered, never another item's.
        std::optional<AppcastItem> offered = AppcastReader::extractItem(feed, latest);
        AppcastItem item;
        if (offered) {
            item = std::move(*offered);
        }
        item.version = latest;
        attempt = std::make_shared<UpdateAttempt>(
            UpdateAttempt::Dependencies{&client(), m_deps.clock, m_deps.folder, m_deps.publicKey,
                                        m_deps.installer->executableSuffix(), m_deps.zipLimits},
            std::move(item), log);

        // Named, not a temporary of the awaited call: g++ 12 destroys such a temporary twice,
        // and the pointer it holds would lose a reference.
        UpdateHttpClient::Progress progress = [self](qint64 received, qint64 total) {
            AutoUpdateService* s = self.data();
            if (s != nullptr && total > 0) {
                s->m_downloadProgress.publish(double(received) / double(total));
            }
        };
        co_await attempt->download(std::move(progress));
        if (!self) {
            attempt->discard();
            co_return;
        }
        m_downloadProgress.publish(1.0);
        co_await m_deps.clock->sleep(kProgressHoldMs, this);
        if (!self) {
            attempt->discard();
            co_return;
        }
        m_dialogs->close(downloading);
        log->write(QStringLiteral("Download complete"));

        const Download download = co_await attempt->verifyAndUnpack();
        if (!self) {
            attempt->discard();
            co_return;
        }
        const bool failed = co_await showInstallDialog(download, m_deps.currentVersion, log);
        // A failed start leaves nothing to try again with; "Later" keeps the files.
        if (failed) {
            attempt->discard();
        }
    } catch (const std::exception& error) {
        if (attempt) {
            attempt->discard();
        }
        if (!self) {
            co_return;
        }
        log->write(QStringLiteral("ERROR: ") + describe(error));
        m_dialogs->close(downloading);
        m_dialogs->showError(QStringLiteral("Failed to download update: ") + describe(error) +
                             QStringLiteral("\n\nLog: ") +
                             QFileInfo(log->path()).absoluteFilePath());
        m_isChecking = false;
    }
}

QCoro::Task<bool> AutoUpdateService::showInstallDialog(Download download, QString runningVersion,
                                                       std::shared_ptr<UpdateLog> log) {
    QPointer<AutoUpdateService> self(this);
    if (!m_dialogs->hasContext()) {
        m_isChecking = false;
        co_return false;
    }
    auto chosen = std::make_shared<bool>(false);
    // One read of the guarded pointer each: the optimiser cannot see that two reads agree.
    auto* dialog = new InstallDialog(
        [self] {
            if (AutoUpdateService* const alive = self.data()) {
                alive->m_dialogs->closeTop();
            }
        },
        [self, chosen] {
            if (AutoUpdateService* const alive = self.data()) {
                *chosen = true;
                alive->m_dialogs->closeTop();
            }
        });
    const QPointer<QWidget> shown = m_dialogs->show(dialog, false);
    co_await UpdateDialogs::untilClosed(shown);
    if (!self) {
        co_return false;
    }
    if (*chosen) {
        co_return !co_await runInstallation(download, runningVersion, log);
    }
    m_isChecking = false;
    co_return false;
}

QCoro::Task<bool> AutoUpdateService::runInstallation(Download download, QString runningVersion,
                                                     std::shared_ptr<UpdateLog> log) {
    QPointer<AutoUpdateService> self(this);
    const QPointer<QWidget> installing = m_dialogs->show(new InstallingDialog(), false);
    try {
        if (!QFileInfo::exists(download.installerPath)) {
            fail(QStringLiteral("Installer not found at: ") + download.installerPath);
        }
        if (const BeforeInstallHook::Action& hook = BeforeInstallHook::get()) {
            log->write(QStringLiteral("Stopping active session and flushing data…"));
            try {
                const bool completed =
                    co_await BeforeInstallHook::runWithin(hook, *m_deps.clock, kHookLimitMs);
                if (!completed) {
                    qDebug().noquote() << QStringLiteral("[Updater] Before-install hook timed out");
                }
                log->write(QStringLiteral("Session stopped and data flushed."));
            } catch (const std::exception& error) {
                log->write(QStringLiteral("WARNING: Before-install hook error: ") +
                           describe(error) + QStringLiteral(" — proceeding anyway"));
            }
            if (!self) {
                co_return true;
            }
        }
        log->write(QStringLiteral("Starting installer: ") + download.installerPath);
        launchInstaller(download, *log);
        log->write(QStringLiteral("Current app v") + runningVersion +
                   QStringLiteral(" exiting — installer will relaunch."));
        if (m_deps.exitProcess) {
            m_deps.exitProcess(0);
        }
        co_return true;
    } catch (const std::exception& error) {
        if (!self) {
            co_return false;
        }
        log->write(QStringLiteral("ERROR running installer: ") + describe(error));
        m_dialogs->close(installing);
        m_dialogs->showError(QStringLiteral("Failed to start installer: ") + describe(error) +
                             QStringLiteral("\n\nLog: ") +
                             QFileInfo(log->path()).absoluteFilePath());
        m_isChecking = false;
    }
    co_return false;
}

void AutoUpdateService::launchInstaller(const Download& download, const UpdateLog& log) {
    log.write(QStringLiteral("Launching installer detached — app will exit now."));
    m_deps.installer->launch(
        {download.installerPath, download.downloadPath, download.fileSignature});
}

} // namespace lumetra
