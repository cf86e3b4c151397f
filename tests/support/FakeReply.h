#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace lumetra::test {

// A reply the test scripts: whole answers on the next turn of the event loop like a real one,
// or headers, bytes and the end one at a time from the test's clock. Never answers on its own.
class FakeReply final : public QNetworkReply {
    Q_OBJECT

public:
    FakeReply(const QByteArray& method, const QNetworkRequest& request, QObject* parent);

    void respondLater(int status, QByteArray body,
                      QByteArray contentType = QByteArrayLiteral("application/json"));
    void failLater(NetworkError error, QString text);

    void sendHeaders(int status, QByteArray contentType = QByteArrayLiteral("application/json"));
    void sendBytes(const QByteArray& chunk);
    void sendUploadProgress(qint64 sent, qint64 total);
    // The whole request has been written to the connection.
    void sendRequestSent() { Q_EMIT requestSent(); }
    void finishNow();
    void failNow(NetworkError error, QString text);

    bool wasAborted() const { return m_aborted; }

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    QByteArray m_buffer;
    bool m_aborted = false;
};

} // namespace lumetra::test
