#include "WindowAlertFlasher.h"

#include "core/ui/NavigatorKey.h"

#include <QApplication>
#include <QWidget>

namespace lumetra {

void WindowAlertFlasher::flash(bool on) {
    QWidget* window = navigatorKey().currentContext();
    if (!on || window == nullptr || !window->isVisible() || window->isActiveWindow()) {
        return;
    }
    // 0: until the window is activated.
    QApplication::alert(window, 0);
}

} // namespace lumetra
