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
    const QString host = QStringLiteral(LUMETRA_UPDATE_URL);
    switch (s_environment) {
    case Environment::qa:
        return host + QStringLiteral("/releases/agent/windows/qa/appcast.xml");
    case Environment::dev:
        return host + QStringLiteral("/releases/agent/windows/dev/appcast.xml");
    case Environment::production:
        break;
    }
    return host + QStringLiteral("/releases/agent/windows/appcast.xml");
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
