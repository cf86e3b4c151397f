#pragma once

#include "HttpError.h"
#include "core/Clock.h"

#include <QMetaObject>
#include <QtGlobal>
#include <optional>

class QNetworkReply;

namespace lumetra {

// Times one reply on the injected clock. The connect wait ends at the first sign of the server
// (TLS up, the request written, headers, bytes in either direction); from then on the receive
// wait restarts with every byte. The overall wait never restarts, so a server that trickles a
// byte now and then cannot keep the reply open. When a wait runs out the reply is aborted and
// the watchdog remembers which one.
class ReplyWatchdog final {
public:
    ReplyWatchdog(QNetworkReply& reply, Clock& clock, std::optional<qint64> connectTimeoutMs,
                  std::optional<qint64> receiveTimeoutMs,
                  std::optional<qint64> totalTimeoutMs = {});
    ~ReplyWatchdog();
    Q_DISABLE_COPY_MOVE(ReplyWatchdog)

    // connectionTimeout or receiveTimeout once a wait ran out.
    std::optional<HttpError::Kind> expired() const { return m_expired; }
    // The wait that ran out, in ms, for the error message.
    qint64 expiredAfterMs() const { return m_expiredAfterMs; }
    // The overall wait ran out, not one of the others.
    bool expiredOverall() const { return m_expiredOverall; }

private:
    void onConnected();
    void onActivity();
    void arm(qint64 deadlineMs);
    void onTimer();
    void expire(HttpError::Kind kind, qint64 afterMs);
    void stop();

    QNetworkReply& m_reply;
    Clock& m_clock;
    std::optional<qint64> m_connectTimeoutMs;
    std::optional<qint64> m_receiveTimeoutMs;
    bool m_connected = false;
    bool m_stopped = false;
    qint64 m_deadlineMs = 0;
    TimerHandle m_timer;
    TimerHandle m_totalTimer;
    bool m_expiredOverall = false;
    std::optional<HttpError::Kind> m_expired;
    qint64 m_expiredAfterMs = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace lumetra
