#pragma once

#include "AuthTransport.h"

class QNetworkAccessManager;

namespace lumetra {

// Sign-in traffic over a fresh PlainHttpClient per request.
class PlainHttpAuthTransport final : public AuthTransport {
public:
    explicit PlainHttpAuthTransport(QNetworkAccessManager& network);
    Q_DISABLE_COPY_MOVE(PlainHttpAuthTransport)
    ~PlainHttpAuthTransport() override = default;

    QCoro::Task<HttpResponse> post(QString baseUrl, QString path, QJsonObject body) override;

private:
    QNetworkAccessManager& m_network;
};

} // namespace lumetra
