#include "app/AppIdentity.h"
#include "app/RootNavigator.h"
#include "app/Screens.h"
#include "app/StartupSequence.h"
#include "app/WindowAlertFlasher.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/config/AppConfig.h"
#include "core/di/ServiceRegistry.h"
#include "data/database/LocalDatabase.h"
#include "features/auth/AuthController.h"
#include "platform/AutostartRegistrar.h"
#include "platform/QtNetworkConnectivity.h"
#include "platform/SystemIdleTimeReader.h"
#include "services/credentials/FallbackSecureStore.h"
#include "services/credentials/KeychainSecureStore.h"
#include "services/notifications/linux/FreedesktopNotificationService.h"
#include "services/preferences/Preferences.h"
#include "services/sync/SyncService.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    using namespace lumetra;
    AppIdentity::apply();
    QApplication app(argc, argv);
    installPlainLogPattern();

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
    hooks.buildServiceRegistry = [&registry, &preferences] {
        registry = std::make_unique<ServiceRegistry>(ServiceRegistry::Dependencies{
            Clock::system(),
            LocalDatabase::instance(),
            [] {
                // Without a reachable keyring, sign-in works for this run and is not kept.
                return std::make_unique<FallbackSecureStore>(
                    std::make_unique<KeychainSecureStore>());
            },
            {},
            {},
            nullptr,
            &makeSystemIdleTimeReader,
            [] { return std::make_unique<FreedesktopNotificationService>(); },
            [] { return std::make_unique<WindowAlertFlasher>(); },
        });
        registry->bindPreferences(*preferences);
    };
    hooks.makeFirstScreen = [&screens, &registry](RootNavigator& navigator) {
        screens = std::make_unique<Screens>(Screens::Dependencies{
            .navigator = navigator,
            .clock = Clock::system(),
            .auth = registry->authController(),
            .purge = [&registry] { return registry->syncService().purge(); },
        });
        return screens->makeSplash();
    };

    QtNetworkConnectivity connectivity;
    StartupSequence startup(
        std::move(hooks), Clock::system(), connectivity,
        StartupSequence::autostartFor(AppConfig::isDemoBuild(), &AutostartRegistrar::create),
        LocalDatabase::defaultHomeDirectory());
    startup.start();
    return QApplication::exec();
}
