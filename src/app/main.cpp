#include "app/ActivationServer.h"
#include "app/AppIdentity.h"
#include "app/DesktopIntegration.h"
#include "app/HomeScreenFactory.h"
#include "app/QuitRequest.h"
#include "app/RootNavigator.h"
#include "app/RootWindow.h"
#include "app/Screens.h"
#include "app/ServiceRegistry.h"
#include "app/StartupSequence.h"
#include "app/WindowAlertFlasher.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/LogFile.h"
#include "core/config/AppConfig.h"
#include "core/config/TestHooks.h"
#include "data/database/LocalDatabase.h"
#include "features/auth/AuthController.h"
#include "platform/AutostartRegistrar.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/IdleTimeReader.h"
#include "platform/QtNetworkConnectivity.h"
#include "platform/TaskbarFlasher.h"
#include "services/credentials/FallbackSecureStore.h"
#include "services/credentials/SecureStore.h"
#include "services/notifications/DesktopNotificationService.h"
#include "services/preferences/Preferences.h"
#include "services/shutdown/ShutdownService.h"
#include "services/sync/SyncService.h"
#include "services/tray/TrayService.h"
#include "services/updater/PlatformUpdater.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>

namespace {

// The installer's way of closing the agent: no window, no store and no log file of its own,
// only the request to the running agent and the wait for its end.
int sendQuitRequest(int argc, char* argv[]) {
    using namespace lumetra;
    QCoreApplication app(argc, argv);
    installPlainLogPattern();
    const QString name = ActivationServer::nameForStore(LocalDatabase::defaultHomeDirectory());
    // From the running loop, so that an answer that comes at once can end it.
    QMetaObject::invokeMethod(
        &app,
        [name] {
            QCoro::connect(QuitRequest::send(name, Clock::system()), QCoreApplication::instance(),
                           [](QuitRequest::Outcome outcome) {
                               QCoreApplication::exit(QuitRequest::exitStatus(outcome));
                           });
        },
        Qt::QueuedConnection);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace lumetra;
    AppIdentity::apply();
    if (QuitRequest::isRequested(argc, argv)) {
        return sendQuitRequest(argc, argv);
    }
    QApplication app(argc, argv);
    installPlainLogPattern();
    LogFile::install(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/logs"),
                     Clock::system());
    TestHooks::apply(QProcessEnvironment::systemEnvironment());

    // Built by the start-up steps, destroyed before the application object.
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<ServiceRegistry> registry;
    // Outlives the window, whose screens call back into it.
    std::unique_ptr<Screens> screens;

    StartupHooks hooks;
    hooks.setProductionEnvironment = [] { AppConfig::setEnvironment(Environment::production); };
    hooks.loadPreferences = [&preferences] {
        preferences = std::make_unique<Preferences>(Preferences::defaultFilePath());
    };
    // The tray, the signals, the end of the desktop session, sleep and the closing sequence.
    StartupSequence* startupRef = nullptr;
    DesktopIntegration desktop({
        ShutdownService::instance(),
        [&startupRef] {
            return startupRef ? static_cast<QWidget*>(startupRef->window()) : nullptr;
        },
        [&startupRef] {
            if (startupRef && startupRef->window()) {
                startupRef->window()->bringToFront();
            }
        },
        [&registry]() -> QCoro::Task<void> {
            if (registry) {
                co_await registry->dispose();
            } else {
                co_await LocalDatabase::instance().close();
            }
        },
    });
    hooks.initTray = [&desktop] { return desktop.initTray(); };
    hooks.checkForUpdates = []() -> QCoro::Task<void> {
        PlatformUpdater& updater = PlatformUpdater::instance();
        co_await updater.initialize();
        co_await updater.checkForUpdates(true);
    };
    hooks.initNotifications = [&desktop](QString) { return desktop.initNotifications(); };
    // The same sequence as the tray's "Exit".
    hooks.quit = [] { ShutdownService::instance().requestShutdown(); };
    desktop.start();

    hooks.buildServiceRegistry = [&registry, &preferences, &desktop] {
        registry = std::make_unique<ServiceRegistry>(ServiceRegistry::Dependencies{
            Clock::system(),
            LocalDatabase::instance(),
            [] {
                // Without a reachable keyring, sign-in works for this run and is not kept.
                return std::make_unique<FallbackSecureStore>(SecureStore::create());
            },
            {},
            {},
            nullptr,
            &IdleTimeReader::create,
            [&desktop] {
                return std::make_unique<DesktopNotificationService>(desktop.createNotifier());
            },
            []() -> std::unique_ptr<TaskbarFlasher> {
                if (auto flasher = TaskbarFlasher::create()) {
                    return flasher;
                }
                return std::make_unique<WindowAlertFlasher>();
            },
            {},
            {},
            desktop.sleepNotice(),
            // The registry outlives the desktop integration at exit.
            [desktop = QPointer<DesktopIntegration>(&desktop)](bool workOpen, bool anyOpen) {
                if (desktop) {
                    desktop->sessionStateChanged(workOpen, anyOpen);
                }
            },
        });
        registry->bindPreferences(*preferences);
    };
    hooks.makeFirstScreen = [&screens, &registry, &desktop](RootNavigator& navigator) {
        desktop.setDialogHost(&navigator);
        PlatformUpdater::instance().setDialogHost(&navigator);
        screens = std::make_unique<Screens>(Screens::Dependencies{
            .navigator = navigator,
            .clock = Clock::system(),
            .auth = registry->authController(),
            .purge = [&registry] { return registry->syncService().purge(); },
            .openUrl = &DesktopUrlOpener::open,
            .checkForUpdates = [] { PlatformUpdater::instance().manualCheckForUpdates(); },
            .hasTray = [&desktop] { return desktop.tray().isAvailable(); },
            .makeHome = [&registry](const ShellServices& shell) -> QWidget* {
                return HomeScreenFactory::make(*registry, shell);
            },
        });
        return screens->makeSplash();
    };

    QtNetworkConnectivity connectivity;
    StartupSequence startup(
        std::move(hooks), Clock::system(), connectivity,
        StartupSequence::autostartFor(AppConfig::isDemoBuild(), &AutostartRegistrar::create),
        LocalDatabase::defaultHomeDirectory());
    startupRef = &startup;
    startup.start();
    return QApplication::exec();
}
