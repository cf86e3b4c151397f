#include "PlatformUpdater.h"

#include "core/Clock.h"
#include "core/config/AppConfig.h"
#include "platform/UpdateInstaller.h"
#include "platform/UpdatePublicKey.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <cstdio>
#include <cstdlib>

namespace lumetra {

namespace {

void say(const QString& line) {
    qInfo().noquote() << line;
}

// Ends at once: the installer takes over, and the graceful shutdown must not run.
void exitNow(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

PlatformUpdater& PlatformUpdater::instance() {
    static PlatformUpdater updater;
    return updater;
}

PlatformUpdater::PlatformUpdater() = default;
PlatformUpdater::~PlatformUpdater() = default;

AutoUpdateService::Dependencies PlatformUpdater::defaults() {
    AutoUpdateService::Dependencies deps = m_deps;
    if (!deps.clock) {
        deps.clock = &Clock::system();
    }
    if (!deps.network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        deps.network = m_network.get();
    }
    if (!deps.installer) {
        m_installer = UpdateInstaller::create();
        deps.installer = m_installer.get();
    }
    if (deps.appcastUrl.isEmpty()) {
        deps.appcastUrl = AppConfig::updateAppcastUrl();
    }
    if (deps.currentVersion.isEmpty()) {
        deps.currentVersion = AppConfig::version();
    }
    if (!deps.exitProcess) {
        deps.exitProcess = exitNow;
    }
    if (deps.publicKey.isEmpty()) {
        deps.publicKey = UpdatePublicKey::builtIn();
    }
    return deps;
}

void PlatformUpdater::setDialogHost(DialogHost* dialogs) {
    m_deps.dialogs = dialogs;
    if (m_service) {
        m_service->setDialogHost(dialogs);
    }
}

void PlatformUpdater::setClock(Clock& clock) {
    m_deps.clock = &clock;
}

void PlatformUpdater::setExitProcess(AutoUpdateService::ExitProcess exitProcess) {
    m_deps.exitProcess = std::move(exitProcess);
}

void PlatformUpdater::configure(AutoUpdateService::Dependencies deps) {
    m_service.reset();
    m_deps = std::move(deps);
}

AutoUpdateService& PlatformUpdater::service() {
    if (!m_service) {
        m_deps = defaults();
        m_service = std::make_unique<AutoUpdateService>(m_deps);
    }
    return *m_service;
}

QCoro::Task<void> PlatformUpdater::initialize() {
    AutoUpdateService& updates = service();
    say(QStringLiteral("[PlatformUpdater] initialize — ") + m_deps.installer->platformName());
    co_await updates.initialize();
}

QCoro::Task<void> PlatformUpdater::checkForUpdates(bool silent) {
    AutoUpdateService& updates = service();
    say(QStringLiteral("[PlatformUpdater] checkForUpdates(silent: ") +
        (silent ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')'));
    co_await updates.checkForUpdates(silent);
}

void PlatformUpdater::manualCheckForUpdates() {
    say(QStringLiteral("[PlatformUpdater] manualCheckForUpdates"));
    service().manualCheckForUpdates();
}

} // namespace lumetra
