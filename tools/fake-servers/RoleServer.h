#pragma once

#include "FakeReply.h"
#include "FakeRequest.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

namespace lumetra::fake {

// One port of the fake. Qt HttpServer parses the requests; replies are written to the socket
// directly, because a fault may need to drop the connection, hang, or answer later.
class RoleServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const FakeRequest&)>;

    explicit RoleServer(Handler handler, QObject* parent = nullptr);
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

    Handler m_handler;
    QList<QPair<QPointer<QTcpSocket>, FakeReply>> m_held;
};

} // namespace lumetra::fake
