#include "platform/DesktopUrlOpener.h"

#include <QDebug>
#include <QDesktopServices>

namespace lumetra {

void DesktopUrlOpener::open(const QUrl& url) {
    // The desktop's own handler (xdg-open and its kin) picks the browser.
    if (!QDesktopServices::openUrl(url)) {
        qInfo().noquote() << QStringLiteral("[Desktop] No browser took ") +
                                 url.toString(QUrl::RemoveUserInfo);
    }
}

} // namespace lumetra
