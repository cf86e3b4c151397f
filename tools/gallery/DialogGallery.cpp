#include "DialogGallery.h"

#include "Gallery.h"
#include "app/RootNavigator.h"
#include "core/VirtualClock.h"
#include "services/shutdown/ClosingDialog.h"
#include "services/shutdown/ShutdownService.h"
#include "services/updater/AutoUpdateService.h"
#include "services/updater/DownloadProgress.h"
#include "services/updater/DownloadingDialog.h"
#include "services/updater/InfoDialog.h"
#include "services/updater/InstallDialog.h"
#include "services/updater/InstallingDialog.h"
#include "services/updater/LoadingDialog.h"
#include "services/updater/UpdateAvailableDialog.h"
#include "services/updater/UpdatePalette.h"

#include <functional>

namespace lumetra::gallery {

namespace {

const QString kReleaseNotes =
    QStringLiteral("• The weekly chart shows the hours of each day in its tooltip.\n"
                   "• Screenshots are sent in the background after a lost connection.\n"
                   "• Clock-out waits for the last session to reach the server.\n"
                   "• Smaller fixes in the task list and the side menu.");

} // namespace

bool shootDialogs(Gallery& gallery, QWidget& window, RootNavigator& navigator) {
    bool ok = true;
    const std::function<void()> close = [&navigator] { navigator.closeTopDialog(); };
    const auto shot = [&](const QString& name, QWidget* dialog, bool dismissible) {
        navigator.pushDialog(dialog, dismissible);
        ok = gallery.shoot(window, name) && ok;
        navigator.closeTopDialog();
    };

    VirtualClock clock(0);
    ShutdownService shutdown(clock);
    shutdown.setStatus(QStringLiteral("Syncing pending data to server…"));
    shot(QStringLiteral("dialog-closing"), new ClosingDialog(shutdown), false);

    shot(QStringLiteral("dialog-update-checking"),
         new LoadingDialog(QStringLiteral("Checking for updates…")), false);
    shot(QStringLiteral("dialog-update-available"),
         new UpdateAvailableDialog(QStringLiteral("0.2.0"), kReleaseNotes, close, close), true);
    shot(QStringLiteral("dialog-update-available-package-manager"),
         new UpdateAvailableDialog(QStringLiteral("0.2.0"), kReleaseNotes, close, close,
                                   AutoUpdateService::packageManagerNote()),
         true);
    // The dialog starts from nothing and follows what arrives after it opened.
    DownloadProgress progress;
    auto* downloading = new DownloadingDialog(progress);
    progress.publish(0.42);
    shot(QStringLiteral("dialog-update-downloading"), downloading, false);
    shot(QStringLiteral("dialog-update-install"), new InstallDialog(close, close), false);
    shot(QStringLiteral("dialog-update-installing"), new InstallingDialog(), false);
    shot(QStringLiteral("dialog-update-up-to-date"),
         new InfoDialog(UpdateDialogIcon::Symbol::success, update_palette::success(),
                        QStringLiteral("You're up to date!"),
                        QStringLiteral("You are running the latest version of Lumetra Agent."),
                        close),
         true);
    shot(QStringLiteral("dialog-update-failed"),
         new InfoDialog(UpdateDialogIcon::Symbol::error, update_palette::error(),
                        QStringLiteral("Update Failed"),
                        QStringLiteral("Failed to download update: the connection was closed "
                                       "before the whole file arrived."),
                        close),
         true);
    return ok;
}

} // namespace lumetra::gallery
