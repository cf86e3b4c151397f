#include "QuitRequest.h"

#include "ActivationServer.h"

#include <QDebug>
#include <cstring>
#include <qcoro/qcorosignal.h>

namespace lumetra {

QuitRequest::QuitRequest(Clock& clock)
    : m_clock(clock) {}

QuitRequest::~QuitRequest() {
    m_limit.cancel();
}

bool QuitRequest::isRequested(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kArgument) == 0) {
            return true;
        }
    }
    return false;
}

QCoro::Task<QuitRequest::Outcome> QuitRequest::send(QString serverName, Clock& clock) {
    if (serverName.isEmpty()) {
        co_return Outcome::Unreachable;
    }
    QuitRequest request(clock);
    request.start(serverName);
    // A name nobody listens on fails at once, before there is anything to wait for.
    if (!request.m_outcome) {
        co_await qCoro(&request, &QuitRequest::finished);
    }
    co_return *request.m_outcome;
}

void QuitRequest::start(const QString& serverName) {
    connect(&m_socket, &QLocalSocket::connected, this,
            [this] { m_socket.write(ActivationServer::kQuitRequest); });
    connect(&m_socket, &QLocalSocket::readyRead, this, &QuitRequest::readReply);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, &QuitRequest::connectionFailed);
    // The agent holds the connection until its process ends: the system closing it is the
    // news that the agent is gone.
    connect(&m_socket, &QLocalSocket::disconnected, this,
            [this] { finish(m_accepted ? Outcome::Closed : Outcome::Refused); });
    m_limit = m_clock.singleShot(kAnswerLimitMs, this, [this] {
        finish(Outcome::NoAnswer);
        m_socket.abort();
    });
    m_socket.connectToServer(serverName);
}

void QuitRequest::readReply() {
    if (m_accepted) {
        // Nothing follows the answer; whatever does is not read.
        m_socket.skip(m_socket.bytesAvailable());
        return;
    }
    if (!m_socket.canReadLine()) {
        if (m_socket.bytesAvailable() >= ActivationServer::kMaxRequestBytes) {
            finish(Outcome::Refused);
            m_socket.abort();
        }
        return;
    }
    if (m_socket.readLine() != ActivationServer::kQuitReply) {
        finish(Outcome::Refused);
        m_socket.abort();
        return;
    }
    m_accepted = true;
    m_limit.cancel();
    m_limit = m_clock.singleShot(kCloseLimitMs, this, [this] {
        finish(Outcome::TimedOut);
        m_socket.abort();
    });
}

void QuitRequest::connectionFailed(QLocalSocket::LocalSocketError error) {
    // Once connected, the end of the connection says everything.
    if (m_socket.state() == QLocalSocket::ConnectedState || m_accepted) {
        return;
    }
    switch (error) {
    case QLocalSocket::ServerNotFoundError:
    // A socket file left by an agent that crashed.
    case QLocalSocket::ConnectionRefusedError:
        finish(Outcome::NoAgent);
        break;
    case QLocalSocket::PeerClosedError:
        break;
    default:
        finish(Outcome::Unreachable);
        break;
    }
}

void QuitRequest::finish(Outcome outcome) {
    if (m_outcome) {
        return;
    }
    m_outcome = outcome;
    m_limit.cancel();
    Q_EMIT finished();
}

int QuitRequest::exitStatus(Outcome outcome) {
    switch (outcome) {
    case Outcome::NoAgent:
        qInfo().noquote() << QStringLiteral("[Quit] No agent is running.");
        return 0;
    case Outcome::Closed:
        qInfo().noquote() << QStringLiteral("[Quit] The agent has closed.");
        return 0;
    case Outcome::Refused:
        qWarning().noquote() << QStringLiteral("[Quit] The running agent did not accept the "
                                               "request to close.");
        return 1;
    case Outcome::Unreachable:
        qWarning().noquote() << QStringLiteral("[Quit] The running agent cannot be reached.");
        return 1;
    case Outcome::NoAnswer:
        qWarning().noquote() << QStringLiteral("[Quit] The running agent does not answer.");
        return 1;
    case Outcome::TimedOut:
        qWarning().noquote() << QStringLiteral("[Quit] The agent did not close in time.");
        return 1;
    }
    return 1;
}

} // namespace lumetra
