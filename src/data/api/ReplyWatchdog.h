#pragma once

#include "HttpError.h"
#include "core/Clock.h"

#include <QMetaObject>
#include <QtGlobal>
#include <optional>

class QNetworkReply;

namespace lumetra {

// Times one reply on the injected clock. The connect wait ends at the first sign of the server
// (TLS up, headers, bytes in either direction); from then on the receive wait restarts with
// every byte. When a wait runs out the reply is aborted and the watchdog remembers which one.
class ReplyWatchdog final {
public:
    ReplyWatchdog(QNetworkReply& reply, Clock& clock, std::optional<qint64> connectTimeoutMs,
                  std::optional<qint64> receiveTimeoutMs);
    ~ReplyWatchdog();
    Q_DISABLE_COPY_MOVE(ReplyWatchdog)

    // connectionTimeout or receiveTimeout once a wait ran out.
    std::optional<HttpError::Kind> expired() const { return m_expired; }
    // The wait that ran out, in ms, for the error message.
    qint64 expiredAfterMs() const { return m_expiredAfterMs; }

private:
    void onConnected();
    void onActivity();
    void arm(qint64 deadlineMs);
    void onTimer();
    void stop();

    QNetworkReply& m_reply;
    Clock& m_clock;
    std::optional<qint64> m_connectTimeoutMs;
    std::optional<qint64> m_receiveTimeoutMs;
    bool m_connected = false;
    bool m_stopped = false;
    qint64 m_deadlineMs = 0;
    TimerHandle m_timer;
    std::optional<HttpError::Kind> m_expired;
    qint64 m_expiredAfterMs = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace lumetra
