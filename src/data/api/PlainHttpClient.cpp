#include "PlainHttpClient.h"

#include "core/Clock.h"

namespace lumetra {

PlainHttpClient::PlainHttpClient(QNetworkAccessManager& network, QUrl baseUrl)
    : m_baseUrl(std::move(baseUrl))
    , m_transport(network, Clock::system(), {}) {}

void PlainHttpClient::setLimits(HttpTransport::Limits limits, Clock& clock) {
    m_transport = HttpTransport(m_transport.network(), clock, limits);
}

QCoro::Task<HttpResponse> PlainHttpClient::get(QString path) const {
    return send("GET", std::move(path), std::nullopt);
}

QCoro::Task<HttpResponse> PlainHttpClient::post(QString path, QJsonValue body) const {
    std::optional<QJsonValue> payload;
    if (!body.isNull() && !body.isUndefined()) {
        payload = std::move(body);
    }
    return send("POST", std::move(path), std::move(payload));
}

QCoro::Task<HttpResponse> PlainHttpClient::send(QByteArray method, QString path,
                                                std::optional<QJsonValue> body) const {
    RequestOptions options;
    options.method = std::move(method);
    options.path = std::move(path);
    options.baseUrl = m_baseUrl;
    // Only a body has a type: a GET goes out with no header of this client's own.
    if (body) {
        options.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    }
    options.body = std::move(body);
    // Not a coroutine itself: the transport copies what it needs before the first wait.
    return m_transport.send(std::move(options));
}

} // namespace lumetra
