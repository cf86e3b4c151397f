#include "PlainHttpAuthTransport.h"

#include "data/api/PlainHttpClient.h"

#include <QUrl>

namespace lumetra {

PlainHttpAuthTransport::PlainHttpAuthTransport(QNetworkAccessManager& network)
    : m_network(network) {}

QCoro::Task<HttpResponse> PlainHttpAuthTransport::post(QString baseUrl, QString path,
                                                       QJsonObject body) {
    const PlainHttpClient client(m_network, QUrl(baseUrl));
    const QJsonValue json(body);
    co_return co_await client.post(path, json);
}

} // namespace lumetra
