#include "FakeReply.h"

#include <QMetaObject>
#include <algorithm>

namespace lumetra::test {

namespace {

// What the real manager reports beside an error status.
QNetworkReply::NetworkError errorForStatus(int status) {
    switch (status) {
    case 400:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status >= 500) {
        return QNetworkReply::UnknownServerError;
    }
    if (status >= 400) {
        return QNetworkReply::UnknownContentError;
    }
    return QNetworkReply::NoError;
}

} // namespace

FakeReply::FakeReply(const QByteArray& method, const QNetworkRequest& request, QObject* parent)
    : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::CustomOperation);
    setAttribute(QNetworkRequest::CustomVerbAttribute, method);
    open(QIODevice::ReadOnly);
}

void FakeReply::respondLater(int status, QByteArray body, QByteArray contentType) {
    QMetaObject::invokeMethod(
        this,
        [this, status, body, contentType] {
            sendHeaders(status, contentType);
            sendBytes(body);
            finishNow();
        },
        Qt::QueuedConnection);
}

void FakeReply::failLater(NetworkError error, QString text) {
    QMetaObject::invokeMethod(
        this, [this, error, text] { failNow(error, text); }, Qt::QueuedConnection);
}

void FakeReply::sendHeaders(int status, QByteArray contentType) {
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    if (!contentType.isEmpty()) {
        setRawHeader("Content-Type", contentType);
    }
    const NetworkError error = errorForStatus(status);
    if (error != NoError) {
        setError(error, QStringLiteral("Server replied with status %1").arg(status));
    }
    Q_EMIT metaDataChanged();
}

void FakeReply::sendBytes(const QByteArray& chunk) {
    if (chunk.isEmpty()) {
        return;
    }
    m_buffer += chunk;
    Q_EMIT readyRead();
}

void FakeReply::sendUploadProgress(qint64 sent, qint64 total) {
    Q_EMIT uploadProgress(sent, total);
}

void FakeReply::finishNow() {
    if (isFinished()) {
        return;
    }
    setFinished(true);
    if (error() != NoError) {
        Q_EMIT errorOccurred(error());
    }
    Q_EMIT finished();
}

void FakeReply::failNow(NetworkError error, QString text) {
    if (isFinished()) {
        return;
    }
    setError(error, text);
    finishNow();
}

void FakeReply::abort() {
    if (isFinished()) {
        return;
    }
    m_aborted = true;
    failNow(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 FakeReply::bytesAvailable() const {
    return m_buffer.size() + QNetworkReply::bytesAvailable();
}

qint64 FakeReply::readData(char* data, qint64 maxSize) {
    const qint64 n = qMin<qint64>(maxSize, m_buffer.size());
    std::copy_n(m_buffer.constData(), n, data);
    m_buffer.remove(0, n);
    return n;
}

} // namespace lumetra::test
