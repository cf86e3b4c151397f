#include "core/Clock.h"
#include "features/auth/PlainHttpAuthTransport.h"
#include "support/AuthFixture.h"
#include "support/TestCoro.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <map>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// Just enough HTTP/1.1 on 127.0.0.1 to see what goes over the wire: one request per
// connection, answered from a script by path, then closed.
class WireServer final : public QObject {
public:
    struct Seen {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    WireServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    void answer(const QByteArray& path, int status, const QByteArray& json) {
        m_script[path] = {status, json};
    }
    const QList<Seen>& seen() const { return m_seen; }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                m_buffers[socket] += socket->readAll();
                tryAnswer(socket);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void tryAnswer(QTcpSocket* socket) {
        const QByteArray& buffer = m_buffers[socket];
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        Seen seen;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        seen.method = requestLine.value(0);
        seen.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            seen.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = seen.headers[QByteArray("content-length")].toLongLong();
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        seen.body = buffer.mid(headerEnd + 4, length);
        m_seen.append(seen);

        const auto [status, json] = m_script.at(seen.path);
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " Scripted\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QByteArray, std::pair<int, QByteArray>> m_script;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    QList<Seen> m_seen;
};

} // namespace

class PlainTransportTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postsBareJsonAndDecodesTheReply() {
        WireServer server;
        server.answer("/api/mobile-token/", 200, R"({"token":"sso-1"})");
        QNetworkAccessManager network;
        PlainHttpAuthTransport transport(network, Clock::system());

        const QJsonObject body = jsonObject(R"({"username":"ann@x","password":"pw","app":"rari"})");
        const HttpResponse response = await(transport.post(server.baseUrl(), kPasswordCheck, body));

        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QJsonValue(jsonObject(R"({"token":"sso-1"})")));
        QCOMPARE(server.seen().size(), 1);
        const WireServer::Seen& seen = server.seen().first();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.path, QByteArray("/api/mobile-token/"));
        QCOMPARE(QJsonDocument::fromJson(seen.body).object(), body);
        QVERIFY(seen.headers.at("content-type").startsWith("application/json"));
        // Sign-in carries no credentials of an earlier session.
        QVERIFY(!seen.headers.contains("authorization"));
        QVERIFY(!seen.headers.contains("x-api-key"));
    }

    void errorStatusArrivesAsHttpError() {
        WireServer server;
        server.answer("/lumetra/token/refresh/", 401, R"({"detail":"Token is invalid"})");
        QNetworkAccessManager network;
        PlainHttpAuthTransport transport(network, Clock::system());
        const QJsonObject body = jsonObject(R"({"refresh":"r"})");

        try {
            await(transport.post(server.baseUrl(), kRefresh, body));
            QFAIL("a 401 came back as a reply");
        } catch (const HttpError& e) {
            QCOMPARE(e.kind(), HttpError::Kind::badResponse);
            QCOMPARE(e.status(), std::optional<int>(401));
            QCOMPARE(AuthController::extractError(e), QStringLiteral("Token is invalid"));
        }
    }
};

QTEST_GUILESS_MAIN(PlainTransportTest)
#include "tst_plain_transport.moc"
