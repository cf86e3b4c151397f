#include "ReplyWatchdog.h"

#include <QNetworkReply>

namespace lumetra {

ReplyWatchdog::ReplyWatchdog(QNetworkReply& reply, Clock& clock,
                             std::optional<qint64> connectTimeoutMs,
                             std::optional<qint64> receiveTimeoutMs,
                             std::optional<qint64> totalTimeoutMs)
    : m_reply(reply)
    , m_clock(clock)
    , m_connectTimeoutMs(connectTimeoutMs)
    , m_receiveTimeoutMs(receiveTimeoutMs) {
    if (totalTimeoutMs) {
        m_totalTimer = m_clock.singleShot(*totalTimeoutMs, &m_reply, [this, totalTimeoutMs] {
            if (!m_stopped) {
                m_expiredOverall = true;
                expire(m_connected ? HttpError::Kind::receiveTimeout
                                   : HttpError::Kind::connectionTimeout,
                       *totalTimeoutMs);
            }
        });
    }
    if (!m_connectTimeoutMs && !m_receiveTimeoutMs && !totalTimeoutMs) {
        return;
    }
    m_connections << QObject::connect(&reply, &QNetworkReply::encrypted, [this] { onConnected(); })
                  << QObject::connect(&reply, &QNetworkReply::metaDataChanged,
                                      [this] { onActivity(); })
                  << QObject::connect(&reply, &QNetworkReply::readyRead, [this] { onActivity(); })
                  << QObject::connect(&reply, &QNetworkReply::requestSent, [this] { onActivity(); })
                  << QObject::connect(&reply, &QNetworkReply::uploadProgress,
                                      [this](qint64 sent, qint64) {
                                          // Bytes on the wire mean the connection stands.
                                          if (sent > 0) {
                                              onActivity();
                                          }
                                      })
                  << QObject::connect(&reply, &QNetworkReply::finished, [this] { stop(); });
    if (m_connectTimeoutMs) {
        arm(m_clock.nowMs() + *m_connectTimeoutMs);
    }
}

ReplyWatchdog::~ReplyWatchdog() {
    for (const auto& connection : std::as_const(m_connections)) {
        QObject::disconnect(connection);
    }
    m_timer.cancel();
    m_totalTimer.cancel();
}

void ReplyWatchdog::onConnected() {
    if (m_connected || m_stopped) {
        return;
    }
    m_connected = true;
    m_timer.cancel();
    if (m_receiveTimeoutMs) {
        arm(m_clock.nowMs() + *m_receiveTimeoutMs);
    }
}

void ReplyWatchdog::onActivity() {
    if (!m_connected) {
        onConnected();
        return;
    }
    if (m_receiveTimeoutMs && !m_stopped) {
        // Moving the deadline is enough: the pending timer re-arms itself for the rest.
        m_deadlineMs = m_clock.nowMs() + *m_receiveTimeoutMs;
    }
}

void ReplyWatchdog::arm(qint64 deadlineMs) {
    m_deadlineMs = deadlineMs;
    m_timer.cancel();
    m_timer = m_clock.singleShot(deadlineMs - m_clock.nowMs(), &m_reply, [this] { onTimer(); });
}

void ReplyWatchdog::onTimer() {
    if (m_stopped) {
        return;
    }
    const qint64 now = m_clock.nowMs();
    if (now < m_deadlineMs) {
        arm(m_deadlineMs);
        return;
    }
    expire(m_connected ? HttpError::Kind::receiveTimeout : HttpError::Kind::connectionTimeout,
           m_connected ? m_receiveTimeoutMs.value_or(0) : m_connectTimeoutMs.value_or(0));
}

void ReplyWatchdog::expire(HttpError::Kind kind, qint64 afterMs) {
    m_expired = kind;
    m_expiredAfterMs = afterMs;
    stop();
    // May finish the reply (and resume its awaiting coroutine) before returning; nothing of this
    // object is touched afterwards.
    m_reply.abort();
}

void ReplyWatchdog::stop() {
    m_stopped = true;
    m_timer.cancel();
    m_totalTimer.cancel();
}

} // namespace lumetra
