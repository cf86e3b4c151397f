#include "AppConfig.h"

#include "BuildConfig.h"

namespace lumetra {

QString AppConfig::apiBaseUrl() {
    return s_environment == Environment::qa ? QStringLiteral(LUMETRA_API_URL_QA)
                                            : QStringLiteral(LUMETRA_API_URL_PRODUCTION);
}

QString AppConfig::accountBaseUrl() {
    return QStringLiteral(LUMETRA_ACCOUNT_URL);
}

QString AppConfig::updateAppcastUrl() {
    const QString folder = QStringLiteral(LUMETRA_UPDATE_URL "/releases/agent/") + updatePlatform();
    switch (s_environment) {
    case Environment::qa:
        return folder + QStringLiteral("/qa/appcast.xml");
    case Environment::dev:
        return folder + QStringLiteral("/dev/appcast.xml");
    case Environment::production:
        break;
    }
    return folder + QStringLiteral("/appcast.xml");
}

QString AppConfig::updatePlatform() {
    return QStringLiteral(LUMETRA_UPDATE_PLATFORM);
}

QString AppConfig::geolocationBaseUrl() {
    return QStringLiteral(LUMETRA_GEOLOCATION_URL);
}

QString AppConfig::webSiteUrl() {
    return QStringLiteral(LUMETRA_WEB_URL);
}

QString AppConfig::version() {
    return QStringLiteral(LUMETRA_VERSION);
}

bool AppConfig::isDemoBuild() {
    return LUMETRA_DEMO_BUILD != 0;
}

} // namespace lumetra
