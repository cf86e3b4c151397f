#pragma once

#include "HttpError.h"
#include "HttpResponse.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace lumetra {

class AuthInterceptor;
class Clock;

// The configured client through which the endpoint classes talk to the API server: base URL of
// the environment, 30 s connect and 60 s receive time-outs (and 5 min for a whole request, so a
// trickling server cannot hold one for ever), replies of at most 8 MiB (the session list is the
// largest), same-origin redirects only, JSON headers, and the interceptor
// chain (credentials and one refresh on 401, retries of lost connections, logging).
// Always held by shared_ptr: a request under way keeps its client alive after a rebuild.
class ApiClient final : public std::enable_shared_from_this<ApiClient> {
public:
    // Yields a new access token, or none when the refresh failed.
    using RefreshCallback = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr qint64 connectTimeoutMs = 30'000;
    static constexpr qint64 receiveTimeoutMs = 60'000;
    // Long enough for a screenshot over a slow line.
    static constexpr qint64 totalTimeoutMs = 300'000;
    static constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;

    // baseUrl defaults to AppConfig::apiBaseUrl(); tests and demos point it at a local server.
    static std::shared_ptr<ApiClient> create(std::optional<QString> accessToken,
                                             std::optional<QString> apiKey,
                                             RefreshCallback refreshCallback,
                                             QNetworkAccessManager& network, Clock& clock,
                                             QUrl baseUrl = {});
    ~ApiClient();
    Q_DISABLE_COPY_MOVE(ApiClient)

    // Each resolves with the reply of a 2xx status, or throws HttpError.
    QCoro::Task<HttpResponse> get(QString path);
    QCoro::Task<HttpResponse> post(QString path, QJsonValue body);
    QCoro::Task<HttpResponse> put(QString path, QJsonValue body);
    // The whole chain for prepared options; the interceptors re-send through it.
    QCoro::Task<HttpResponse> send(RequestOptions options);

    QUrl baseUrl() const;
    // Its current token and the refresh flag, for tests.
    const AuthInterceptor& authInterceptor() const;

private:
    ApiClient();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace lumetra
