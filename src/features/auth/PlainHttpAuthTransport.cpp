#include "PlainHttpAuthTransport.h"

#include "data/api/ApiClient.h"
#include "data/api/PlainHttpClient.h"

#include <QUrl>

namespace lumetra {

PlainHttpAuthTransport::PlainHttpAuthTransport(QNetworkAccessManager& network, Clock& clock)
    : m_network(network)
    , m_clock(clock) {}

QCoro::Task<HttpResponse> PlainHttpAuthTransport::post(QString baseUrl, QString path,
                                                       QJsonObject body) {
    PlainHttpClient client(m_network, QUrl(baseUrl));
    client.setLimits(
        {ApiClient::connectTimeoutMs, ApiClient::receiveTimeoutMs, kTotalTimeoutMs, kMaxReplyBytes},
        m_clock);
    const QJsonValue json(body);
    co_return co_await client.post(path, json);
}

} // namespace lumetra
