#pragma once

#include "AutoUpdateService.h"

#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace lumetra {

class Clock;
class DialogHost;
class UpdateInstaller;

// The thin front that start-up and the menu call: one per process, holding the update service.
// Its collaborators can be given before first use; whatever is not given is the real thing
// (the system clock, this system's installer backend, the update key the build names, a process
// exit that skips shutdown).
class PlatformUpdater final {
public:
    static PlatformUpdater& instance();

    PlatformUpdater();
    ~PlatformUpdater();
    Q_DISABLE_COPY_MOVE(PlatformUpdater)

    // Dialogs open here from now on; null shows none.
    void setDialogHost(DialogHost* dialogs);
    // Before the first check: the clock and process exit used from then on.
    void setClock(Clock& clock);
    void setExitProcess(AutoUpdateService::ExitProcess exitProcess);
    // Replaces every collaborator at once (tests); drops the service built so far.
    void configure(AutoUpdateService::Dependencies deps);

    QCoro::Task<void> initialize();
    QCoro::Task<void> checkForUpdates(bool silent = true);
    void manualCheckForUpdates();

    AutoUpdateService& service();

private:
    AutoUpdateService::Dependencies defaults();

    AutoUpdateService::Dependencies m_deps;
    bool m_configured = false;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<UpdateInstaller> m_installer;
    std::unique_ptr<AutoUpdateService> m_service;
};

} // namespace lumetra
