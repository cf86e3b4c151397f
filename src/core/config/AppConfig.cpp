#include "AppConfig.h"

#include "BuildConfig.h"

namespace lumetra {

QString AppConfig::apiBaseUrl() {
    if (!s_overrides.api.isEmpty()) {
        return s_overrides.api;
    }
    return s_environment == Environment::qa ? QStringLiteral(LUMETRA_API_URL_QA)
                                            : QStringLiteral(LUMETRA_API_URL_PRODUCTION);
}

QString AppConfig::accountBaseUrl() {
    if (!s_overrides.account.isEmpty()) {
        return s_overrides.account;
    }
    return QStringLiteral(LUMETRA_ACCOUNT_URL);
}

QString AppConfig::updateAppcastUrl() {
    const QString host =
        s_overrides.update.isEmpty() ? QStringLiteral(LUMETRA_UPDATE_URL) : s_overrides.update;
    const QString folder = host + QStringLiteral("/releases/agent/") + updatePlatform();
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
    if (!s_overrides.geolocation.isEmpty()) {
        return s_overrides.geolocation;
    }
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
