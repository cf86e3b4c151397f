#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>

namespace lumetra::test {

// A one-route HTTPS server on 127.0.0.1 with the given certificate: answers every request
// with 200 {"ok":true} and counts the handshakes clients start.
class TlsTestServer final : public QObject {
    Q_OBJECT

public:
    TlsTestServer(const QSslCertificate& certificate, const QSslKey& key);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    int handshakes() const { return m_handshakes; }
    int served() const { return m_served; }

private:
    void serve(QTcpSocket* socket);

    QSslServer m_server;
    int m_handshakes = 0;
    int m_served = 0;
};

} // namespace lumetra::test
