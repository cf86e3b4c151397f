#include "ActivationClient.h"

#include "ActivationServer.h"

#include <QLocalSocket>
#include <qcoro/qcorolocalsocket.h>

namespace lumetra {

QCoro::Task<bool> ActivationClient::requestActivation(QString serverName,
                                                      std::chrono::milliseconds timeout) {
    QLocalSocket socket;
    // A name nobody listens on fails at once; only a pending connection is worth waiting for.
    socket.connectToServer(serverName);
    if (socket.state() == QLocalSocket::ConnectingState) {
        co_await qCoro(socket).waitForConnected(timeout);
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        co_return false;
    }
    socket.write(ActivationServer::kRequest);
    while (!socket.canReadLine()) {
        const bool readable = co_await qCoro(socket).waitForReadyRead(timeout);
        if (!readable) {
            co_return false;
        }
    }
    co_return socket.readLine() == ActivationServer::kReply;
}

} // namespace lumetra
