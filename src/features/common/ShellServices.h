#pragma once

#include <QUrl>
#include <functional>

namespace lumetra {

class DialogHost;

// What the application shell lends the home screen: the dialogs, the way back to the sign-in
// form, and the desktop's facilities. The screen holds it for its life; nothing in it outlives
// the shell.
struct ShellServices {
    // Where the clock-out confirmation and other modal dialogs open.
    DialogHost& dialogs;
    // Replaces the current screen by a fresh sign-in form (after clock-out and sign-out). The
    // screen that calls it is deleted once its own handler has returned, and with it whatever
    // it holds, such as the tracking controller's handle.
    std::function<void()> showSignIn;
    // Opens a link in the user's browser.
    std::function<void(const QUrl&)> openUrl;
    // Starts the manual update check without waiting for it.
    std::function<void()> checkForUpdates;
    // Whether the desktop shows a notification area; without one, hiding the window would
    // leave no way back, so the close button minimises instead.
    std::function<bool()> hasTray;
};

} // namespace lumetra
