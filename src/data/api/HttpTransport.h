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
// share (JSON bodies and decoding, time-outs and size limits, the kind of each failure).
// Certificates are always verified, and a redirect is followed only within the same scheme, host
// and port: the credentials in headers and body are meant for one server. A small value: send()
// keeps its own copy, so its owner may go away mid-request; the network manager must outlive every
// request sent through it.
class HttpTransport final {
public:
    struct Limits {
        std::optional<qint64> connectMs = std::nullopt;
        std::optional<qint64> receiveMs = std::nullopt;
        // The whole request, however steadily bytes arrive.
        std::optional<qint64> totalMs = std::nullopt;
        // A reply body above this is aborted: what the caller expects, with room to spare.
        std::optional<qint64> maxReplyBytes = std::nullopt;
    };

    HttpTransport(QNetworkAccessManager& network, Clock& clock, Limits limits);

    // A reply with a 2xx status, or throws HttpError.
    QCoro::Task<HttpResponse> send(RequestOptions options) const;

    Limits limits() const { return m_limits; }
    QNetworkAccessManager& network() const { return *m_network; }

    // Any JSON value as request text, scalars included.
    static QByteArray encodeJson(const QJsonValue& value);
    // JSON when the content type says so (an empty JSON body is null); otherwise, and when the
    // JSON does not parse, the text as a string value.
    static QJsonValue decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    static QCoro::Task<HttpResponse> run(QNetworkAccessManager* network, Clock* clock,
                                         Limits limits, RequestOptions options);

    QNetworkAccessManager* m_network;
    Clock* m_clock;
    Limits m_limits;
};

} // namespace lumetra
