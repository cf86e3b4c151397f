#include "HttpProbe.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace lumetra::test {

QJsonObject ProbeReply::object() const {
    return QJsonDocument::fromJson(body).object();
}

QJsonArray ProbeReply::array() const {
    return QJsonDocument::fromJson(body).array();
}

QCoro::Task<ProbeReply> HttpProbe::send(QByteArray method, QString url, QByteArray body,
                                        QString bearer, QByteArray contentType) {
    QNetworkRequest request{QUrl(url)};
    if (!body.isEmpty() || method != "GET") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    }
    if (!bearer.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    }
    if (m_timeoutMs > 0) {
        request.setTransferTimeout(m_timeoutMs);
    }
    // The coroutine resumes inside the reply's own finished signal: delete it from the loop.
    const auto later = [](QNetworkReply* r) { r->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(
        method == "GET" ? m_nam.get(request) : m_nam.sendCustomRequest(request, method, body),
        later);
    co_await reply.get();
    ProbeReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    if (reply->isOpen()) {
        result.body = reply->readAll();
    }
    co_return result;
}

QCoro::Task<ProbeReply> HttpProbe::post(QString url, QJsonObject body, QString bearer) {
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await send("POST", url, bytes, bearer);
}

QCoro::Task<ProbeReply> HttpProbe::put(QString url, QJsonObject body, QString bearer) {
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await send("PUT", url, bytes, bearer);
}

QCoro::Task<ProbeReply> HttpProbe::get(QString url, QString bearer) {
    co_return co_await send("GET", url, {}, bearer);
}

} // namespace lumetra::test
