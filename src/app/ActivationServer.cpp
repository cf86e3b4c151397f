#include "ActivationServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumetra {

ActivationServer::ActivationServer(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ActivationServer::acceptConnections);
}

ActivationServer::~ActivationServer() {
    m_server.close();
    if (m_nameLock >= 0) {
        // The lock file stays: deleting it would let a start that opened it meanwhile lock a
        // file nobody else sees. The runtime folder is emptied at log-out.
        ::close(m_nameLock);
    }
}

ActivationServer::Listen ActivationServer::listen(const QString& name) {
    if (name.isEmpty() || m_nameLock >= 0) {
        return Listen::Failed;
    }
    const QByteArray lockPath = QFile::encodeName(name + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Listen::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Listen::HeldByAnother : Listen::Failed;
    }
    m_nameLock = fd;
    // Only the holder of the name's lock gets here, so a socket of that name is a crashed
    // agent's leftover.
    QLocalServer::removeServer(name);
    return m_server.listen(name) ? Listen::Listening : Listen::Failed;
}

QString ActivationServer::nameForStore(const QString& storeFolder) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return {};
    }
    const QString folder = QDir::cleanPath(QFileInfo(storeFolder).absoluteFilePath());
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return runtime + QStringLiteral("/lumetra-agent-") + QString::fromLatin1(digest);
}

void ActivationServer::acceptConnections() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const QPointer<QLocalSocket> silent(socket);
        // Cancelled with the socket, its context.
        m_clock.singleShot(kSilenceLimitMs, socket, [silent] {
            if (silent && silent->state() == QLocalSocket::ConnectedState) {
                silent->abort();
            }
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine() && socket->bytesAvailable() >= kMaxRequestBytes) {
                socket->abort();
                return;
            }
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
