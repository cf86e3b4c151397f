#include "TrayBalloonNotifier.h"

#include "services/tray/TrayService.h"

#include <QSystemTrayIcon>

namespace lumetra {

void TrayBalloonNotifier::show(const QString& title, const QString& body) {
    if (QSystemTrayIcon* icon = m_tray.icon()) {
        icon->showMessage(title, body, QSystemTrayIcon::Information);
    }
}

} // namespace lumetra
