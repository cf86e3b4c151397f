#include "LocationService.h"

#include "core/utils/ErrorText.h"
#include "data/api/HttpError.h"
#include "data/api/PlainHttpClient.h"
#include "services/preferences/Preferences.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <stdexcept>

namespace lumetra {

namespace {

const QString kPath = QStringLiteral("/json?fields=city,regionName,country,status");

void locationLog(const QString& line) {
    qInfo().noquote() << line;
}

bool isDirectionControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// The city of a successful reply: "" when it names none.
QString cityOf(const QJsonObject& reply) {
    const QJsonValue city = reply.value(QStringLiteral("city"));
    if (city.isUndefined() || city.isNull()) {
        return {};
    }
    if (!city.isString()) {
        throw std::runtime_error("The reply's city is not text");
    }
    if (!LocationService::isPlainCity(city.toString())) {
        throw std::runtime_error("The reply's city is not a plain name of at most 100 characters");
    }
    return city.toString();
}

} // namespace

LocationService::LocationService(Preferences& preferences, QNetworkAccessManager& network,
                                 Clock& clock, QString baseUrl, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_network(network)
    , m_clock(clock)
    , m_baseUrl(std::move(baseUrl)) {}

std::optional<QString> LocationService::cachedCity() const {
    return m_preferences.loginLocation();
}

bool LocationService::isPlainCity(const QString& city) {
    const QList<uint> codePoints = city.toUcs4();
    if (codePoints.size() > kMaxCityLength) {
        return false;
    }
    for (const uint c : codePoints) {
        const QChar::Category category = QChar::category(char32_t(c));
        if (category == QChar::Other_Control || category == QChar::Other_Surrogate ||
            category == QChar::Other_NotAssigned || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || isDirectionControl(char32_t(c))) {
            return false;
        }
    }
    return true;
}

QCoro::Task<std::optional<QString>> LocationService::fetchAndCacheCity() {
    const QPointer<LocationService> self(this);
    std::optional<QString> failure;
    try {
        PlainHttpClient client(m_network);
        client.setLimits({kTimeoutMs, kTimeoutMs, kTotalTimeoutMs, kMaxReplyBytes}, m_clock);
        const QString url = m_baseUrl + kPath;
        const HttpResponse reply = co_await client.get(url);
        if (!self) {
            co_return std::nullopt;
        }
        if (!reply.body.isObject()) {
            throw std::runtime_error("The reply is not a JSON object");
        }
        const QJsonObject object = reply.body.toObject();
        if (object.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("success"))) {
            const QString city = cityOf(object);
            if (!city.isEmpty()) {
                m_preferences.setLoginLocation(city);
                locationLog(QStringLiteral("[Location] City fetched: ") + city);
                co_return city;
            }
        }
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (failure) {
        locationLog(QStringLiteral("[Location] Fetch failed: ") + *failure +
                    QStringLiteral(" — using cached value"));
    }
    co_return cachedCity();
}

} // namespace lumetra
