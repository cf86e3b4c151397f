#pragma once

#include "HttpResponse.h"

#include <QByteArray>
#include <QJsonValue>
#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace lumetra {

class Clock;

// Sends one request and turns what comes back into a reply or an HttpError: what both clients
// share (JSON bodies and decoding, time-outs, the kind of each failure). Certificates are always
// verified. A small value: send() keeps its own copy, so its owner may go away mid-request;
// the network manager must outlive every request sent through it.
class HttpTransport final {
public:
    struct Timeouts {
        std::optional<qint64> connectMs;
        std::optional<qint64> receiveMs;
    };

    HttpTransport(QNetworkAccessManager& network, Clock& clock, Timeouts timeouts);

    // A reply with a 2xx status, or throws HttpError.
    QCoro::Task<HttpResponse> send(RequestOptions options) const;

    Timeouts timeouts() const { return m_timeouts; }
    QNetworkAccessManager& network() const { return *m_network; }

    // Any JSON value as request text, scalars included.
    static QByteArray encodeJson(const QJsonValue& value);
    // JSON when the content type says so (an empty JSON body is null); otherwise, and when the
    // JSON does not parse, the text as a string value.
    static QJsonValue decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    static QCoro::Task<HttpResponse> run(QNetworkAccessManager* network, Clock* clock,
                                         Timeouts timeouts, RequestOptions options);

    QNetworkAccessManager* m_network;
    Clock* m_clock;
    Timeouts m_timeouts;
};

} // namespace lumetra
