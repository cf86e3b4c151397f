#include "HttpTransport.h"

#include "NetworkErrorKinds.h"
#include "OneShotBody.h"
#include "ReplyWatchdog.h"
#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QStringList>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace lumetra {

namespace {

// Owns the reply for one request. Deleted later: the reply may still be inside one of its own
// signals when the request's coroutine ends.
struct ReplyHolder {
    QPointer<QNetworkReply> reply;
    ~ReplyHolder() {
        if (reply) {
            reply->deleteLater();
        }
    }
};

QNetworkReply* start(QNetworkAccessManager& network, QNetworkRequest request,
                     const RequestOptions& options, const QByteArray& payload) {
    if (options.method == "GET") {
        return network.get(request);
    }
    if (!options.body) {
        return network.sendCustomRequest(request, options.method);
    }
    // Unbuffered, so the body stays one the manager cannot rewind for a re-send of its own.
    request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new OneShotBody(payload);
    QNetworkReply* reply = options.method == "POST" ? network.post(request, body)
                           : options.method == "PUT"
                               ? network.put(request, body)
                               : network.sendCustomRequest(request, options.method, body);
    body->setParent(reply);
    return reply;
}

bool isJsonType(const QByteArray& contentType) {
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

QString timeoutMessage(const ReplyWatchdog& watchdog) {
    const HttpError::Kind kind = *watchdog.expired();
    const qint64 ms = watchdog.expiredAfterMs();
    if (watchdog.expiredOverall()) {
        return QStringLiteral("The server did not complete its reply within %1 ms").arg(ms);
    }
    return kind == HttpError::Kind::connectionTimeout
               ? QStringLiteral("No connection to the server within %1 ms").arg(ms)
               : QStringLiteral("No data received from the server for %1 ms").arg(ms);
}

} // namespace

HttpTransport::HttpTransport(QNetworkAccessManager& network, Clock& clock, Limits limits)
    : m_network(&network)
    , m_clock(&clock)
    , m_limits(limits) {}

QCoro::Task<HttpResponse> HttpTransport::send(RequestOptions options) const {
    return run(m_network, m_clock, m_limits, std::move(options));
}

QCoro::Task<HttpResponse> HttpTransport::run(QNetworkAccessManager* network, Clock* clock,
                                             Limits limits, RequestOptions options) {
    QNetworkRequest request(options.url());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : std::as_const(options.headers)) {
        request.setRawHeader(name, value);
    }
    const QByteArray payload = options.body ? encodeJson(*options.body) : QByteArray();

    const ReplyHolder holder{start(*network, request, options, payload)};
    QNetworkReply* reply = holder.reply;
    // Collected only to say why the handshake failed: certificate errors are never ignored.
    auto sslProblems = std::make_shared<QStringList>();
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [sslProblems](const QList<QSslError>& errors) {
                         for (const QSslError& error : errors) {
                             sslProblems->append(error.errorString());
                         }
                     });
    // Any sign that bytes of the request went out: from then on the server may act on it.
    auto sent = std::make_shared<bool>(false);
    const auto markSent = [sent] { *sent = true; };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, markSent);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, markSent);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [sent](qint64 bytes, qint64) {
        if (bytes > 0) {
            *sent = true;
        }
    });
    auto tooLarge = std::make_shared<bool>(false);
    if (const std::optional<qint64> maxBytes = limits.maxReplyBytes) {
        const auto check = [reply, tooLarge, maxBytes = *maxBytes](qint64 received, qint64 total) {
            if (!*tooLarge && (received > maxBytes || total > maxBytes)) {
                *tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
        // An announced length above the limit ends the reply before its body arrives.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid()) {
                check(0, length.toLongLong());
            }
        });
    }
    ReplyWatchdog watchdog(*reply, *clock, limits.connectMs, limits.receiveMs, limits.totalMs);

    co_await reply;

    if (watchdog.expired()) {
        throw HttpError(*watchdog.expired(), std::move(options), std::nullopt,
                        timeoutMessage(watchdog), QString(), *sent);
    }
    if (*tooLarge) {
        throw HttpError(HttpError::Kind::badResponse, std::move(options), std::nullopt,
                        QStringLiteral("The reply was larger than %1 bytes and was abandoned")
                            .arg(*limits.maxReplyBytes),
                        QString(), *sent);
    }

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        HttpResponse response{status, reply->url(),
                              decodeBody(reply->readAll(), reply->rawHeader("Content-Type"))};
        const bool success = status >= 200 && status <= 299;
        if (success && error == QNetworkReply::NoError) {
            co_return response;
        }
        if (!success) {
            const QString cause =
                error == QNetworkReply::NoError ? QString() : reply->errorString();
            throw HttpError(HttpError::Kind::badResponse, std::move(options), std::move(response),
                            QStringLiteral("The server replied with status %1").arg(status), cause);
        }
        // A good status whose body broke off: a failure of the connection, not of the server.
    } else if (error == QNetworkReply::NoError) {
        throw HttpError(HttpError::Kind::unknown, std::move(options), std::nullopt,
                        QStringLiteral("The reply carried no HTTP status"));
    }

    const HttpError::Kind kind =
        sslProblems->isEmpty() ? networkErrorKind(error) : HttpError::Kind::badCertificate;
    // The manager wanted to send it again: it had gone out once already.
    if (error == QNetworkReply::ContentReSendError) {
        *sent = true;
    }
    throw HttpError(kind, std::move(options), std::nullopt, reply->errorString(),
                    sslProblems->join(QStringLiteral("; ")), *sent);
}

QByteArray HttpTransport::encodeJson(const QJsonValue& value) {
    if (value.isObject()) {
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    if (value.isArray()) {
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    }
    // QJsonDocument holds only objects and arrays: write a scalar inside one and unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue HttpTransport::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    if (isJsonType(contentType)) {
        if (body.trimmed().isEmpty()) {
            return QJsonValue(QJsonValue::Null);
        }
        // Wrapped so that scalar replies ("42", "\"ok\"") parse too.
        QJsonParseError parseError{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray("[") + body + QByteArray("]"), &parseError);
        if (parseError.error == QJsonParseError::NoError && document.array().size() == 1) {
            return document.array().first();
        }
    }
    return QString::fromUtf8(body);
}

} // namespace lumetra
