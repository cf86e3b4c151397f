#include "ActivationServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace lumetra {

ActivationServer::ActivationServer(QObject* parent)
    : QObject(parent) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ActivationServer::acceptConnections);
}

bool ActivationServer::listen(const QString& name) {
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

QString ActivationServer::nameForStore(const QString& storeFolder) {
    // The store folder lies in the user's own profile, so it names the user as well.
    const QString folder = QDir::cleanPath(QFileInfo(storeFolder).absoluteFilePath());
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("lumetra-agent-") + QString::fromLatin1(digest);
}

void ActivationServer::acceptConnections() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() != kRequest) {
                    socket->abort();
                    return;
                }
                Q_EMIT activationRequested();
                // Answer only after the window came forward, so the other start can leave.
                socket->write(kReply);
                socket->disconnectFromServer();
            }
        });
    }
}

} // namespace lumetra
