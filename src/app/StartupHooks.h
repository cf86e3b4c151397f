#pragma once

#include "platform/LaunchTarget.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace lumetra {

class RootNavigator;

// The start-up steps that other parts of the agent provide. Each keeps its place in the order
// whether or not it does anything yet; the defaults open the real store, show failures in a
// message box and leave the rest empty.
struct StartupHooks final {
    using Step = std::function<QCoro::Task<void>()>;

    Step openStore = defaultOpenStore;
    std::function<void()> setProductionEnvironment = [] {};
    Step initTray = nothing;
    std::function<QCoro::Task<void>(QString appName)> initNotifications = [](QString) {
        return nothing();
    };
    // The file that launch at log-on starts, or why there is none that is safe to name.
    std::function<LaunchTarget::Choice()> launchTarget = &LaunchTarget::forThisProcess;
    std::function<void()> loadPreferences = [] {};
    std::function<void()> buildServiceRegistry = [] {};
    // Initialises the platform updater, then asks it to check for updates.
    Step checkForUpdates = nothing;
    // The first screen that the root navigator shows; the navigator takes ownership.
    std::function<QWidget*(RootNavigator& navigator)> makeFirstScreen = defaultFirstScreen;
    // Starts the closing sequence that the tray's "Exit" starts, for a start with --quit.
    std::function<void()> quit = [] {};
    // Tells the user why the agent cannot start; completes once they have seen it.
    std::function<QCoro::Task<void>(QString message)> presentFailure = defaultPresentFailure;

    static QCoro::Task<void> nothing();
    static QCoro::Task<void> defaultOpenStore();
    static QWidget* defaultFirstScreen(RootNavigator& navigator);
    static QCoro::Task<void> defaultPresentFailure(QString message);
};

} // namespace lumetra
