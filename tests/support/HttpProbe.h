#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <qcoro/qcorotask.h>

namespace lumetra::test {

// A reply as a client saw it.
struct ProbeReply {
    int status = 0; // 0 when no HTTP reply arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;

    QJsonObject object() const;
    QJsonArray array() const;
    QString detail() const { return object().value(QStringLiteral("detail")).toString(); }
};

// Talks to the fake servers over real sockets, the way the agent will.
class HttpProbe final {
public:
    HttpProbe() = default;
    Q_DISABLE_COPY_MOVE(HttpProbe)

    // Gives up on a request after ms (0: never).
    void setTransferTimeoutMs(int ms) { m_timeoutMs = ms; }

    QCoro::Task<ProbeReply> send(QByteArray method, QString url, QByteArray body = {},
                                 QString bearer = {}, QByteArray contentType = "application/json");
    QCoro::Task<ProbeReply> post(QString url, QJsonObject body, QString bearer = {});
    QCoro::Task<ProbeReply> put(QString url, QJsonObject body, QString bearer = {});
    QCoro::Task<ProbeReply> get(QString url, QString bearer = {});

private:
    QNetworkAccessManager m_nam;
    int m_timeoutMs = 0;
};

} // namespace lumetra::test
