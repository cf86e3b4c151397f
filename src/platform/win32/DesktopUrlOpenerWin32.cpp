#include "UrlOpener.h"
#include "platform/DesktopUrlOpener.h"

#include <QDebug>

namespace lumetra {

void DesktopUrlOpener::open(const QUrl& url) {
    // The shell's "open" verb, never "cmd /c start": the command interpreter would cut the
    // address at "&" and run what follows.
    static const std::unique_ptr<UrlOpener> opener = UrlOpener::create();
    if (!opener->open(url.toString(QUrl::FullyEncoded).toStdString())) {
        qInfo().noquote() << QStringLiteral("[Desktop] No browser took ") +
                                 url.toString(QUrl::RemoveUserInfo);
    }
}

} // namespace lumetra
