#pragma once

#include "data/api/HttpResponse.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace lumetra {

// How sign-in, token exchange and refresh reach the servers: a fresh client per request with
// only the base URL, the JSON content type and its time-outs; no interceptors or retries.
class AuthTransport {
public:
    virtual ~AuthTransport() = default;

    // Resolves with a 2xx reply; throws HttpError otherwise.
    virtual QCoro::Task<HttpResponse> post(QString baseUrl, QString path, QJsonObject body) = 0;

protected:
    AuthTransport() = default;
    Q_DISABLE_COPY_MOVE(AuthTransport)
};

} // namespace lumetra
