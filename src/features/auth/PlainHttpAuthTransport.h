#pragma once

#include "AuthTransport.h"

class QNetworkAccessManager;

namespace lumetra {
class Clock;
}

namespace lumetra {

// Sign-in traffic over a fresh PlainHttpClient per request, with the API client's connect and
// receive time-outs and an overall deadline: a sign-in that never ends leaves the screen loading
// for ever, and a refresh that never ends holds every later request of the API client.
class PlainHttpAuthTransport final : public AuthTransport {
public:
    static constexpr qint64 kTotalTimeoutMs = 120'000;
    // Tokens, a name and a few settings.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    PlainHttpAuthTransport(QNetworkAccessManager& network, Clock& clock);
    Q_DISABLE_COPY_MOVE(PlainHttpAuthTransport)
    ~PlainHttpAuthTransport() override = default;

    QCoro::Task<HttpResponse> post(QString baseUrl, QString path, QJsonObject body) override;

private:
    QNetworkAccessManager& m_network;
    Clock& m_clock;
};

} // namespace lumetra
