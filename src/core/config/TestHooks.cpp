#include "TestHooks.h"

#include "AppConfig.h"
#include "BuildConfig.h"
#include "LoopbackAddress.h"

#include <QDebug>
#include <QStringList>
#include <QUrl>

namespace lumetra {

namespace {

void log(const QString& line) {
    qInfo().noquote() << QStringLiteral("[TestHooks] ") + line;
}

} // namespace

bool TestHooks::isBuiltIn() {
    return LUMETRA_TEST_HOOKS_BUILD != 0;
}

QString TestHooks::loopbackBaseUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
        return {};
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (!url.path().isEmpty() && url.path() != QStringLiteral("/"))) {
        return {};
    }
    // Only a literal loopback address: a name could be made to resolve anywhere.
    if (!LoopbackAddress::isLiteral(url.host())) {
        return {};
    }
    QUrl base = url;
    base.setPath(QString());
    return base.toString();
}

void TestHooks::apply(const QProcessEnvironment& environment) {
    if (!isBuiltIn()) {
        return;
    }
    AppConfig::ServerUrls urls;
    QStringList taken;
    const auto read = [&](const char* name, const char* role, QString& into) {
        const QString key = QString::fromLatin1(name);
        if (!environment.contains(key)) {
            return;
        }
        into = loopbackBaseUrl(environment.value(key));
        if (into.isEmpty()) {
            log(QStringLiteral("Ignored %1: not an address on this machine").arg(key));
            return;
        }
        taken << QString::fromLatin1(role) + QLatin1Char(' ') + into;
    };
    read("LUMETRA_TEST_API_URL", "api", urls.api);
    read("LUMETRA_TEST_ACCOUNT_URL", "account", urls.account);
    read("LUMETRA_TEST_GEOLOCATION_URL", "geolocation", urls.geolocation);
    read("LUMETRA_TEST_UPDATE_URL", "update", urls.update);
    AppConfig::overrideServerUrls(urls);

    const QString tickKey = QStringLiteral("LUMETRA_TEST_SCREENSHOT_TICK_MS");
    s_screenshotTickMs = 0;
    if (environment.contains(tickKey)) {
        bool ok = false;
        const qint64 tick = environment.value(tickKey).toLongLong(&ok);
        if (ok && tick >= kMinScreenshotTickMs && tick <= kMaxScreenshotTickMs) {
            s_screenshotTickMs = tick;
            taken << QStringLiteral("screenshot tick %1 ms").arg(tick);
        } else {
            log(QStringLiteral("Ignored %1: not a number of milliseconds from %2 to %3")
                    .arg(tickKey)
                    .arg(kMinScreenshotTickMs)
                    .arg(kMaxScreenshotTickMs));
        }
    }
    if (!taken.isEmpty()) {
        log(QStringLiteral("Test run: ") + taken.join(QStringLiteral(", ")));
    }
}

} // namespace lumetra
