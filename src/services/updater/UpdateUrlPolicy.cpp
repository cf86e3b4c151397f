#include "UpdateUrlPolicy.h"

#include "core/config/LoopbackAddress.h"

#include <QUrl>

namespace lumetra {

bool UpdateUrlPolicy::isAllowed(const QUrl& url, bool loopbackAllowed) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    if (url.scheme() == QStringLiteral("https")) {
        return true;
    }
    return loopbackAllowed && url.scheme() == QStringLiteral("http") &&
           LoopbackAddress::isLiteral(url.host());
}

bool UpdateUrlPolicy::isAllowed(const QUrl& url) {
    return isAllowed(url, LoopbackAddress::isAllowedInThisBuild());
}

} // namespace lumetra
