#pragma once

#include "features/common/ShellServices.h"

#include <QtGlobal>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace lumetra {

class AuthController;
class Clock;
class RootNavigator;

// Builds each screen with what it needs and moves between them on the root navigator. Every
// visit gets a new screen: nothing of a previous one is kept.
class Screens final {
public:
    using HomeFactory = std::function<QWidget*(const ShellServices& shell)>;

    struct Dependencies {
        RootNavigator& navigator;
        Clock& clock;
        AuthController& auth;
        // Removes old synchronised records at each start.
        std::function<QCoro::Task<void>()> purge;
        // The desktop's browser when empty.
        std::function<void(const QUrl&)> openUrl = {};
        // The manual update check; does nothing until the updater provides one.
        std::function<void()> checkForUpdates = {};
        // Asks the desktop when empty.
        std::function<bool()> hasTray = {};
        // The home screen; a plain placeholder when empty.
        HomeFactory makeHome = {};
    };

    explicit Screens(Dependencies dependencies);
    Q_DISABLE_COPY_MOVE(Screens)
    ~Screens();

    QWidget* makeSplash();
    QWidget* makeSignIn();
    QWidget* makeHome();

    void showSignIn();
    void showHome();

    const ShellServices& shell() const { return m_shell; }

    static QWidget* placeholderHome(const ShellServices& shell);

private:
    Dependencies m_dependencies;
    ShellServices m_shell;
};

} // namespace lumetra
