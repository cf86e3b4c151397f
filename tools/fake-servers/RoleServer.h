#pragma once

#include "FakeReply.h"
#include "FakeRequest.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

namespace lumetra {
class Clock;
}

namespace lumetra::fake {

// One port of the fake. Qt HttpServer parses the requests; replies are written to the socket
// directly, because a fault may need to drop the connection, hang, or answer later.
class RoleServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const FakeRequest&)>;

    // The clock paces a drip; it must outlive the server.
    RoleServer(Handler handler, Clock& clock, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(RoleServer)

    // Sends every held reply whose connection is still open.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static FakeRequest copy(const QHttpServerRequest& request);
    static QByteArray head(const FakeReply& reply);
    static void write(QTcpSocket* socket, const FakeReply& reply);
    static void writeInPieces(const QPointer<QTcpSocket>& socket, const FakeReply& reply);
    static void writeEndlessly(const QPointer<QTcpSocket>& socket);
    static void drip(Clock& clock, const QPointer<QTcpSocket>& socket, int intervalMs);
    static void dripBody(Clock& clock, const QPointer<QTcpSocket>& socket, QByteArray rest,
                         int intervalMs);

    Handler m_handler;
    Clock& m_clock;
    // Kept-alive connections to close when the next request arrives on them.
    QList<QPointer<QTcpSocket>> m_closeOnNext;
    QList<QPair<QPointer<QTcpSocket>, FakeReply>> m_held;
};

} // namespace lumetra::fake
