#pragma once

#include "HttpResponse.h"
#include "HttpTransport.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace lumetra {

class Clock;

// The bare client for sign-in, token exchange, refresh and the geolocation call: a base URL and a
// JSON content type on bodies, and nothing else: no credentials, retries or logging. Its owner
// sets the time-outs and the size of reply it expects. It fails the same way as ApiClient
// (HttpError) and decodes replies the same way. A request under way survives the client.
class PlainHttpClient final {
public:
    explicit PlainHttpClient(QNetworkAccessManager& network, QUrl baseUrl = {});
    Q_DISABLE_COPY_MOVE(PlainHttpClient)

    // Limits the wait for a connection, for each byte once connected, for the whole request,
    // and the size of a reply.
    void setLimits(HttpTransport::Limits limits, Clock& clock);

    // Each resolves with the reply of a 2xx status, or throws HttpError. The path is relative
    // to the base URL, or a whole URL when there is none.
    QCoro::Task<HttpResponse> get(QString path) const;
    QCoro::Task<HttpResponse> post(QString path, QJsonValue body) const;

    QUrl baseUrl() const { return m_baseUrl; }

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QString path,
                                   std::optional<QJsonValue> body) const;

    QUrl m_baseUrl;
    HttpTransport m_transport;
};

} // namespace lumetra
