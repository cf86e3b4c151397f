#include "LumetraApp.h"

#include "AppIdentity.h"
#include "NavigatorKey.h"
#include "RootWindow.h"
#include "Theme.h"

#include <QLocale>
#include <QStackedWidget>

namespace lumetra {

void LumetraApp::build(RootWindow& window, QWidget* firstScreen) {
    window.setWindowTitle(AppIdentity::displayName());
    Theme::apply();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    navigatorKey().attach(&window);
    window.navigator()->addWidget(firstScreen);
    window.navigator()->setCurrentWidget(firstScreen);
}

} // namespace lumetra
