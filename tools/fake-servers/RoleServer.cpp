#include "RoleServer.h"

#include "core/Clock.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace lumetra::fake {

namespace {

QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

} // namespace

RoleServer::RoleServer(Handler handler, Clock& clock, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
    , m_clock(clock) {}

FakeRequest RoleServer::copy(const QHttpServerRequest& request) {
    FakeRequest copy;
    copy.method = methodName(request.method());
    copy.path = request.url().path();
    copy.query = request.url().query(QUrl::FullyEncoded);
    copy.headers = request.headers();
    copy.body = request.body();
    return copy;
}

bool RoleServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Everything below runs after Qt HttpServer has finished with this request: closing the
    // socket under it would free the request it still reads.
    QPointer<QTcpSocket> guarded(socket);
    if (m_closeOnNext.removeAll(guarded) > 0) {
        // The server gave up on the idle connection just as the client reused it: the request
        // is never read.
        QTimer::singleShot(0, socket, [guarded] {
            if (QTcpSocket* open = guarded.data()) {
                open->abort();
            }
        });
        return true;
    }
    const FakeReply reply = m_handler(copy(request));
    switch (reply.delivery) {
    case FakeReply::Delivery::Hang:
        break;
    case FakeReply::Delivery::Hold:
        m_held.append({guarded, reply});
        break;
    case FakeReply::Delivery::Drop:
        QTimer::singleShot(0, socket, [guarded] {
            if (QTcpSocket* open = guarded.data()) {
                open->abort();
            }
        });
        break;
    case FakeReply::Delivery::Cut:
        QTimer::singleShot(0, socket, [guarded] {
            if (QTcpSocket* open = guarded.data()) {
                // The head promises a body that never comes.
                open->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                            "Content-Length: 64\r\nConnection: close\r\n\r\n{");
                open->disconnectFromHost();
            }
        });
        break;
    case FakeReply::Delivery::Trickle:
        writeInPieces(guarded, reply);
        break;
    case FakeReply::Delivery::Short:
        QTimer::singleShot(0, socket, [guarded, reply] {
            if (QTcpSocket* open = guarded.data()) {
                open->write(head(reply) + reply.body.left(reply.body.size() / 2));
                open->disconnectFromHost();
            }
        });
        break;
    case FakeReply::Delivery::Endless:
        writeEndlessly(guarded);
        break;
    case FakeReply::Delivery::Drip:
        QTimer::singleShot(0, socket, [guarded] {
            if (QTcpSocket* open = guarded.data()) {
                open->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                            "Content-Length: 10000\r\nConnection: close\r\n\r\n");
            }
        });
        drip(m_clock, guarded, reply.delayMs);
        break;
    case FakeReply::Delivery::DripBody:
        QTimer::singleShot(0, socket, [guarded, reply] {
            if (QTcpSocket* open = guarded.data()) {
                open->write(head(reply));
            }
        });
        dripBody(m_clock, guarded, reply.body, reply.delayMs);
        break;
    case FakeReply::Delivery::KeepAliveThenClose: {
        QByteArray text = head(reply);
        text.replace("Connection: close", "Connection: keep-alive");
        m_closeOnNext.append(guarded);
        QTimer::singleShot(0, socket, [guarded, text, body = reply.body] {
            if (QTcpSocket* open = guarded.data()) {
                open->write(text + body);
            }
        });
        break;
    }
    case FakeReply::Delivery::Send:
        // A real timer: the delay is the server's, not the client's notion of time.
        QTimer::singleShot(reply.delayMs, socket, [guarded, reply] {
            QTcpSocket* open = guarded.data();
            if (open != nullptr && open->state() == QAbstractSocket::ConnectedState) {
                write(open, reply);
            }
        });
        break;
    }
    return true;
}

void RoleServer::releaseHeld() {
    for (const auto& [socket, reply] : std::exchange(m_held, {})) {
        QTcpSocket* open = socket.data();
        if (open != nullptr && open->state() == QAbstractSocket::ConnectedState) {
            write(open, reply);
        }
    }
}

void RoleServer::missingHandler(const QHttpServerRequest& /*request*/, QTcpSocket* /*socket*/) {
    // handleRequest answers every request itself.
}

QByteArray RoleServer::head(const FakeReply& reply) {
    QByteArray text =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.body.isEmpty()) {
        text += "Content-Type: " + reply.contentType + "\r\n";
    }
    if (!reply.location.isEmpty()) {
        text += "Location: " + reply.location + "\r\n";
    }
    text += "Content-Length: " + QByteArray::number(reply.body.size()) +
            "\r\nConnection: close\r\n\r\n";
    return text;
}

void RoleServer::write(QTcpSocket* socket, const FakeReply& reply) {
    socket->write(head(reply) + reply.body);
    socket->disconnectFromHost();
}

void RoleServer::writeInPieces(const QPointer<QTcpSocket>& socket, const FakeReply& reply) {
    constexpr int kPieces = 10;
    const qsizetype piece = (reply.body.size() + kPieces - 1) / kPieces;
    for (int i = 0; i <= kPieces; ++i) {
        QTimer::singleShot(i * reply.delayMs, socket.data(), [socket, reply, i, piece] {
            QTcpSocket* open = socket.data();
            if (open == nullptr || open->state() != QAbstractSocket::ConnectedState) {
                return;
            }
            if (i == 0) {
                open->write(head(reply));
            }
            if (i > 0) {
                open->write(reply.body.mid((i - 1) * piece, piece));
            }
            if (i == kPieces) {
                open->disconnectFromHost();
            }
        });
    }
}

void RoleServer::writeEndlessly(const QPointer<QTcpSocket>& socket) {
    // Bounded all the same, so a client without a limit ends the test instead of the machine.
    constexpr qint64 kGiveUpAfter = qint64(1) << 30;
    const QByteArray chunk(64 * 1024, ' ');
    auto written = std::make_shared<qint64>(0);
    const auto refill = [socket, chunk, written] {
        QTcpSocket* open = socket.data();
        if (open == nullptr) {
            return;
        }
        while (open->state() == QAbstractSocket::ConnectedState &&
               open->bytesToWrite() < 4 * chunk.size() && *written < kGiveUpAfter) {
            open->write(chunk);
            *written += chunk.size();
        }
        if (*written >= kGiveUpAfter) {
            open->disconnectFromHost();
        }
    };
    QTimer::singleShot(0, socket.data(), [socket, refill] {
        QTcpSocket* open = socket.data();
        if (open == nullptr) {
            return;
        }
        // No length: the body ends only when the connection does.
        open->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                    "Connection: close\r\n\r\n[");
        QObject::connect(open, &QTcpSocket::bytesWritten, open, refill);
        refill();
    });
}

void RoleServer::drip(Clock& clock, const QPointer<QTcpSocket>& socket, int intervalMs) {
    clock.singleShot(intervalMs, socket.data(), [&clock, socket, intervalMs] {
        QTcpSocket* open = socket.data();
        if (open == nullptr || open->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        open->write(" ");
        drip(clock, socket, intervalMs);
    });
}

void RoleServer::dripBody(Clock& clock, const QPointer<QTcpSocket>& socket, QByteArray rest,
                          int intervalMs) {
    clock.singleShot(intervalMs, socket.data(), [&clock, socket, rest, intervalMs] {
        QTcpSocket* open = socket.data();
        if (open == nullptr || open->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        if (rest.isEmpty()) {
            open->disconnectFromHost();
            return;
        }
        open->write(rest.left(1));
        dripBody(clock, socket, rest.mid(1), intervalMs);
    });
}

} // namespace lumetra::fake
