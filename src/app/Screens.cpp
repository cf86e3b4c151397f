#include "Screens.h"

#include "RootNavigator.h"
#include "features/auth/LoginScreen.h"
#include "features/splash/SplashScreen.h"

#include <QDesktopServices>
#include <QSystemTrayIcon>

namespace lumetra {

Screens::Screens(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_shell{
          .dialogs = m_dependencies.navigator,
          .showSignIn = [this] { showSignIn(); },
          .openUrl = m_dependencies.openUrl
                         ? m_dependencies.openUrl
                         : [](const QUrl& url) { QDesktopServices::openUrl(url); },
          .checkForUpdates =
              m_dependencies.checkForUpdates ? m_dependencies.checkForUpdates : [] {},
          .hasTray = m_dependencies.hasTray
                         ? m_dependencies.hasTray
                         : [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
      } {
    if (!m_dependencies.makeHome) {
        m_dependencies.makeHome = &Screens::placeholderHome;
    }
}

Screens::~Screens() = default;

QWidget* Screens::makeSplash() {
    return new SplashScreen(SplashScreen::Dependencies{
        .clock = m_dependencies.clock,
        .auth = m_dependencies.auth,
        .purge = m_dependencies.purge,
        .showHome = [this] { showHome(); },
        .showSignIn = [this] { showSignIn(); },
    });
}

QWidget* Screens::makeSignIn() {
    return new LoginScreen(LoginScreen::Dependencies{
        .auth = m_dependencies.auth,
        .showHome = [this] { showHome(); },
    });
}

QWidget* Screens::makeHome() {
    return m_dependencies.makeHome(m_shell);
}

void Screens::showSignIn() {
    m_dependencies.navigator.replaceWith(makeSignIn());
}

void Screens::showHome() {
    m_dependencies.navigator.replaceWith(makeHome());
}

QWidget* Screens::placeholderHome(const ShellServices&) {
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("homePlaceholder"));
    return screen;
}

} // namespace lumetra
