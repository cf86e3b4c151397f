#pragma once

#include "core/config/AppConfig.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace lumetra {

class Clock;
class Preferences;

// The city this computer is in, as a public IP-geolocation service names it, kept in the
// preferences as the login location. The service's reply is not trusted: only a plain city
// name is ever stored.
class LocationService final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kTimeoutMs = 10'000;
    // A trickling service must not hold the request open for ever.
    static constexpr qint64 kTotalTimeoutMs = 30'000;
    // A city, a region, a country and a status.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024;
    static constexpr int kMaxCityLength = 100;

    LocationService(Preferences& preferences, QNetworkAccessManager& network, Clock& clock,
                    QString baseUrl = AppConfig::geolocationBaseUrl(), QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LocationService)

    // The city stored by an earlier fetch, or none.
    std::optional<QString> cachedCity() const;
    // Asks the service; the fresh city, or the stored one when there is no usable answer.
    // Never fails.
    QCoro::Task<std::optional<QString>> fetchAndCacheCity();

    // At most 100 characters, none of them a control, separator or direction override.
    static bool isPlainCity(const QString& city);

private:
    Preferences& m_preferences;
    QNetworkAccessManager& m_network;
    Clock& m_clock;
    QString m_baseUrl;
};

} // namespace lumetra
