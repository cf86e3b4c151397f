#include "HomeScreenFactory.h"

#include "ServiceRegistry.h"
#include "core/config/AppConfig.h"
#include "core/utils/Detached.h"
#include "features/auth/AuthController.h"
#include "features/common/ShellServices.h"
#include "features/home/HomeScreen.h"
#include "services/identity/MachineIdService.h"
#include "services/shutdown/ShutdownService.h"

#include <QPointer>

namespace lumetra {

namespace {

QCoro::Task<QString> machineId() {
    co_return MachineIdService::instance().getMachineId();
}

QCoro::Task<void> nothing() {
    co_return;
}

} // namespace

QWidget* HomeScreenFactory::make(ServiceRegistry& registry, const ShellServices& shell) {
    QPointer<ServiceRegistry> self(&registry);
    AuthController& auth = registry.authController();
    auto* screen = new HomeScreen(HomeScreen::Dependencies{
        .controller = registry.homeController(),
        .clock = registry.clock(),
        .dialogs = shell.dialogs,
        .identity =
            [self] {
                HomeIdentity identity;
                ServiceRegistry* alive = self.data();
                if (alive == nullptr) {
                    return identity;
                }
                if (const auto& user = alive->authController().state().user()) {
                    identity.hasUser = true;
                    identity.fullName = user->fullName;
                    identity.email = user->email;
                }
                identity.companyName = alive->companyName().value().value_or(QString());
                identity.employeeId = alive->employeeId().value();
                return identity;
            },
        .deviceId = &machineId,
        .logout = [self]() -> QCoro::Task<void> {
            ServiceRegistry* alive = self.data();
            return alive != nullptr ? alive->authController().logout() : nothing();
        },
        .showSignIn = shell.showSignIn,
        .checkForUpdates = shell.checkForUpdates,
        .openUrl = shell.openUrl,
        .hasTray = shell.hasTray,
        .exit =
            [self] {
                if (ServiceRegistry* alive = self.data()) {
                    alive->shutdown().requestShutdown();
                }
            },
        .webSiteUrl = AppConfig::webSiteUrl(),
        .signInNotice = auth.state().notice(),
    });
    QObject::connect(&auth, &AuthController::signInExpired, screen, [screen] {
        runDetached(screen->handleSignInExpired(), QStringLiteral("sign-in expired"));
    });
    return screen;
}

} // namespace lumetra
