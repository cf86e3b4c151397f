#include "FakeNetworkAccessManager.h"

namespace lumetra::test {

namespace {

QByteArray methodOf(QNetworkAccessManager::Operation operation, const QNetworkRequest& request) {
    switch (operation) {
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

} // namespace

QNetworkReply* FakeNetworkAccessManager::createRequest(Operation operation,
                                                       const QNetworkRequest& request,
                                                       QIODevice* outgoingData) {
    const QByteArray method = methodOf(operation, request);
    auto* reply = new FakeReply(method, request, this);
    Sent sent{method, request, outgoingData ? outgoingData->readAll() : QByteArray(), reply};
    m_sent.append(sent);
    if (m_script) {
        m_script(*reply, sent, count());
    }
    return reply;
}

} // namespace lumetra::test
