#include "LoopbackAddress.h"

#include "BuildConfig.h"

#include <QRegularExpression>
#include <QUrl>

namespace lumetra {

bool LoopbackAddress::isLiteral(const QString& host) {
    if (host == QStringLiteral("::1")) {
        return true;
    }
    static const QRegularExpression v4(
        QStringLiteral("^127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = v4.match(host);
    if (!match.hasMatch()) {
        return false;
    }
    for (int i = 1; i <= 3; ++i) {
        if (match.captured(i).toInt() > 255) {
            return false;
        }
    }
    return true;
}

bool LoopbackAddress::isAllowedInThisBuild() {
    return LUMETRA_DEMO_BUILD != 0 || LUMETRA_TEST_HOOKS_BUILD != 0;
}

bool LoopbackAddress::isLoopbackUrl(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https")) &&
           isLiteral(url.host());
}

} // namespace lumetra
