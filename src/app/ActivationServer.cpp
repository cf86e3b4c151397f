#include "ActivationServer.h"

#include "platform/ActivationChannel.h"
#include "platform/ActivationNameLock.h"

#include <QLocalSocket>
#include <QPointer>

namespace lumetra {

ActivationServer::ActivationServer(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ActivationServer::acceptConnections);
}

ActivationServer::~ActivationServer() {
    m_server.close();
}

ActivationServer::Listen ActivationServer::listen(const QString& name) {
    if (name.isEmpty() || m_nameLock) {
        return Listen::Failed;
    }
    std::unique_ptr<ActivationNameLock> lock = ActivationNameLock::create();
    switch (lock->take(name)) {
    case ActivationNameLock::Result::Taken:
        break;
    case ActivationNameLock::Result::HeldByAnother:
        return Listen::HeldByAnother;
    case ActivationNameLock::Result::Failed:
        return Listen::Failed;
    }
    m_nameLock = std::move(lock);
    // Only the holder of the name's lock gets here, so a socket of that name is a crashed
    // agent's leftover.
    QLocalServer::removeServer(name);
    return m_server.listen(name) ? Listen::Listening : Listen::Failed;
}

QString ActivationServer::nameForStore(const QString& storeFolder) {
    return ActivationChannel::nameForStore(storeFolder);
}

void ActivationServer::acceptConnections() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const QPointer<QLocalSocket> silent(socket);
        // Cancelled with the socket, its context, or when the peer waits for this agent's end.
        TimerHandle silence = m_clock.singleShot(kSilenceLimitMs, socket, [silent] {
            if (silent && silent->state() == QLocalSocket::ConnectedState) {
                silent->abort();
            }
        });
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, silence]() mutable { readRequest(socket, silence); });
    }
}

void ActivationServer::readRequest(QLocalSocket* socket, TimerHandle& silence) {
    // Only a peer waiting for the end is past its silence limit and still connected: it has
    // said its one line.
    if (!silence.isActive() ||
        (!socket->canReadLine() && socket->bytesAvailable() >= kMaxRequestBytes)) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine()) {
        return;
    }
    const QByteArray line = socket->readLine();
    if (line == kRequest) {
        Q_EMIT activationRequested();
        // Answer only after the window came forward, so the other start can leave.
        socket->write(kReply);
        socket->disconnectFromServer();
    } else if (line == kQuitRequest) {
        silence.cancel();
        socket->write(kQuitReply);
        socket->flush();
        Q_EMIT quitRequested();
        // The peer then waits until this process ends and the system closes the connection.
    } else {
        socket->abort();
    }
}

} // namespace lumetra
