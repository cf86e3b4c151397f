#include "LumetraApp.h"

#include "AppIdentity.h"
#include "RootNavigator.h"
#include "RootWindow.h"
#include "Theme.h"
#include "core/ui/NavigatorKey.h"

#include <QLocale>

namespace lumetra {

void LumetraApp::build(RootWindow& window, const FirstScreen& makeFirstScreen) {
    window.setWindowTitle(AppIdentity::displayName());
    Theme::apply();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    navigatorKey().attach(window.navigator());
    window.navigator()->replaceWith(makeFirstScreen(*window.navigator()));
}

} // namespace lumetra
