#include "UpdateHttpClient.h"

#include "UpdateUrlPolicy.h"
#include "core/Clock.h"
#include "core/utils/LogText.h"
#include "data/api/HttpError.h"
#include "data/api/NetworkErrorKinds.h"
#include "data/api/ReplyWatchdog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace lumetra {

namespace {

struct ReplyHolder {
    QPointer<QNetworkReply> reply;
    ~ReplyHolder() {
        if (reply) {
            reply->deleteLater();
        }
    }
};

QNetworkRequest makeRequest(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Cache-Control", "no-cache, no-store, must-revalidate");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Expires", "0");
    request.setRawHeader("User-Agent", UpdateHttpClient::kUserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(UpdateHttpClient::kMaxRedirects);
    return request;
}

RequestOptions describe(const QString& url) {
    RequestOptions options;
    options.method = "GET";
    options.path = url;
    return options;
}

// Lets the reply follow a redirect only to an allowed address; the refused one is kept for
// the error.
std::shared_ptr<QUrl> guardRedirects(QNetworkReply* reply) {
    auto refused = std::make_shared<QUrl>();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl& to) {
        const QUrl target = reply->url().resolved(to);
        if (UpdateUrlPolicy::isAllowed(target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        *refused = target;
        reply->abort();
    });
    return refused;
}

void throwIfRefused(const QUrl& refused, const QString& url) {
    if (!refused.isEmpty()) {
        throw HttpError(HttpError::Kind::badResponse, describe(url), std::nullopt,
                        QStringLiteral("The update server redirected to an address that is not "
                                       "allowed: %1")
                            .arg(LogText::escaped(refused.toString())));
    }
}

QString timeoutMessage(const ReplyWatchdog& watchdog) {
    const HttpError::Kind kind = *watchdog.expired();
    const qint64 ms = watchdog.expiredAfterMs();
    if (watchdog.expiredOverall()) {
        return QStringLiteral("The update server did not complete its reply within %1 ms").arg(ms);
    }
    return kind == HttpError::Kind::connectionTimeout
               ? QStringLiteral("No connection to the update server within %1 ms").arg(ms)
               : QStringLiteral("No data received from the update server for %1 ms").arg(ms);
}

// The status of a finished reply when it is a success; throws for everything else.
int checkedStatus(QNetworkReply& reply, const ReplyWatchdog& watchdog, const QString& url) {
    if (const auto expired = watchdog.expired()) {
        throw HttpError(*expired, describe(url), std::nullopt, timeoutMessage(watchdog));
    }
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        if (status < 200 || status > 299) {
            throw HttpError(HttpError::Kind::badResponse, describe(url),
                            HttpResponse{status, reply.url(), QJsonValue()},
                            QStringLiteral("The server replied with status %1").arg(status));
        }
        if (reply.error() == QNetworkReply::NoError) {
            return status;
        }
    } else if (reply.error() == QNetworkReply::NoError) {
        throw HttpError(HttpError::Kind::unknown, describe(url), std::nullopt,
                        QStringLiteral("The reply carried no HTTP status"));
    }
    throw HttpError(networkErrorKind(reply.error()), describe(url), std::nullopt,
                    reply.errorString());
}

} // namespace

UpdateHttpClient::UpdateHttpClient(QNetworkAccessManager& network, Clock& clock)
    : m_network(network)
    , m_clock(clock) {}

QCoro::Task<UpdateHttpClient::TextReply> UpdateHttpClient::getText(QString url) const {
    const ReplyHolder holder{m_network.get(makeRequest(url))};
    QNetworkReply* reply = holder.reply;
    const std::shared_ptr<QUrl> refused = guardRedirects(reply);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64 total) {
                         if (!*tooLarge && (received > kMaxTextBytes || total > kMaxTextBytes)) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    const ReplyWatchdog watchdog(*reply, m_clock, kConnectTimeoutMs, kReceiveTimeoutMs,
                                 kTextTotalTimeoutMs);
    co_await reply;
    throwIfRefused(*refused, url);
    if (*tooLarge) {
        throw HttpError(HttpError::Kind::badResponse, describe(url), std::nullopt,
                        QStringLiteral("The reply was larger than %1 bytes and was abandoned")
                            .arg(kMaxTextBytes));
    }
    const int status = checkedStatus(*reply, watchdog, url);
    co_return TextReply{status, QString::fromUtf8(reply->readAll())};
}

QCoro::Task<void> UpdateHttpClient::download(QString url, QString target, DownloadLimits limits,
                                             Progress progress) const {
    auto file = std::make_shared<QSaveFile>(target);
    // Never a direct write: the finished name only ever holds a complete download.
    file->setDirectWriteFallback(false);
    if (!file->open(QIODevice::WriteOnly)) {
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(target, file->errorString()).toStdString());
    }
    const ReplyHolder holder{m_network.get(makeRequest(url))};
    QNetworkReply* reply = holder.reply;
    const std::shared_ptr<QUrl> refused = guardRedirects(reply);
    auto received = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 maxBytes = limits.maxBytes;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge, maxBytes] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!*tooLarge && announced.isValid() && announced.toLongLong() > maxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    // Each piece goes to disk as it arrives; nothing holds the whole file in memory.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, file, received, writeFailed, tooLarge, maxBytes] {
                         const QByteArray chunk = reply->readAll();
                         if (*writeFailed || *tooLarge) {
                             return;
                         }
                         if (*received + chunk.size() > maxBytes) {
                             *tooLarge = true;
                             reply->abort();
                             return;
                         }
                         if (file->write(chunk) != chunk.size()) {
                             *writeFailed = true;
                             reply->abort();
                             return;
                         }
                         *received += chunk.size();
                     });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [progress](qint64 got, qint64 total) {
                         if (progress) {
                             progress(got, total);
                         }
                     });
    const ReplyWatchdog watchdog(*reply, m_clock, kConnectTimeoutMs, limits.receiveTimeoutMs,
                                 limits.totalTimeoutMs);
    co_await reply;

    if (!refused->isEmpty()) {
        file->cancelWriting();
        throwIfRefused(*refused, url);
    }
    if (*tooLarge) {
        file->cancelWriting();
        throw HttpError(HttpError::Kind::badResponse, describe(url), std::nullopt,
                        QStringLiteral("The download is larger than the %1 bytes expected and "
                                       "was abandoned")
                            .arg(maxBytes));
    }
    if (*writeFailed) {
        const QString reason = file->errorString();
        file->cancelWriting();
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(target, reason).toStdString());
    }
    try {
        checkedStatus(*reply, watchdog, url);
    } catch (...) {
        file->cancelWriting();
        throw;
    }
    // Whatever was left unread when the reply finished.
    const QByteArray rest = reply->readAll();
    if (*received + rest.size() > maxBytes) {
        file->cancelWriting();
        throw HttpError(HttpError::Kind::badResponse, describe(url), std::nullopt,
                        QStringLiteral("The download is larger than the %1 bytes expected and "
                                       "was abandoned")
                            .arg(maxBytes));
    }
    if (!rest.isEmpty() && file->write(rest) != rest.size()) {
        file->cancelWriting();
        throw std::runtime_error(QStringLiteral("Cannot write %1").arg(target).toStdString());
    }
    *received += rest.size();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != *received) {
        file->cancelWriting();
        throw std::runtime_error(QStringLiteral("Download ended after %1 of %2 bytes")
                                     .arg(*received)
                                     .arg(announced.toLongLong())
                                     .toStdString());
    }
    if (!file->commit()) {
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(target, file->errorString()).toStdString());
    }
}

} // namespace lumetra
