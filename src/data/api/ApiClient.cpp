#include "ApiClient.h"

#include "HttpTransport.h"
#include "core/config/AppConfig.h"
#include "interceptors/AuthInterceptor.h"
#include "interceptors/LoggingInterceptor.h"
#include "interceptors/RetryInterceptor.h"

#include <vector>

namespace lumetra {

struct ApiClient::Impl {
    Impl(QNetworkAccessManager& network, Clock& clock)
        : transport(network, clock,
                    {connectTimeoutMs, receiveTimeoutMs, totalTimeoutMs, maxReplyBytes}) {}

    QUrl baseUrl;
    HttpTransport transport;
    // In chain order: credentials first, so a retry or a log sees the request as sent.
    std::vector<std::unique_ptr<HttpInterceptor>> interceptors;
    AuthInterceptor* auth = nullptr;
};

ApiClient::ApiClient() = default;
ApiClient::~ApiClient() = default;

namespace {

// A null or absent body is sent as no body at all.
RequestOptions requestOptions(QByteArray method, QString path, QJsonValue body) {
    RequestOptions options;
    options.method = std::move(method);
    options.path = std::move(path);
    if (!body.isNull() && !body.isUndefined()) {
        options.body = std::move(body);
    }
    return options;
}

} // namespace

std::shared_ptr<ApiClient> ApiClient::create(std::optional<QString> accessToken,
                                             std::optional<QString> apiKey,
                                             RefreshCallback refreshCallback,
                                             QNetworkAccessManager& network, Clock& clock,
                                             QUrl baseUrl) {
    std::shared_ptr<ApiClient> client(new ApiClient());
    client->m_impl = std::make_unique<Impl>(network, clock);
    Impl& impl = *client->m_impl;
    impl.baseUrl = baseUrl.isEmpty() ? QUrl(AppConfig::apiBaseUrl()) : std::move(baseUrl);

    auto auth = std::make_unique<AuthInterceptor>(std::move(accessToken), std::move(apiKey),
                                                  std::move(refreshCallback));
    auth->attach(*client);
    auto retry = std::make_unique<RetryInterceptor>(clock);
    retry->attach(*client);
    impl.auth = auth.get();
    impl.interceptors.push_back(std::move(auth));
    impl.interceptors.push_back(std::move(retry));
    impl.interceptors.push_back(std::make_unique<LoggingInterceptor>());
    return client;
}

QCoro::Task<HttpResponse> ApiClient::get(QString path) {
    return send(requestOptions("GET", std::move(path), QJsonValue()));
}

QCoro::Task<HttpResponse> ApiClient::post(QString path, QJsonValue body) {
    return send(requestOptions("POST", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> ApiClient::put(QString path, QJsonValue body) {
    return send(requestOptions("PUT", std::move(path), std::move(body)));
}

QCoro::Task<HttpResponse> ApiClient::send(RequestOptions options) {
    // A rebuild of the client (new token) must not pull it out from under this request.
    const std::shared_ptr<ApiClient> self = shared_from_this();
    Impl& impl = *m_impl;

    if (options.baseUrl.isEmpty()) {
        options.baseUrl = impl.baseUrl;
    }
    if (!options.hasHeader("Content-Type")) {
        options.setHeader("Content-Type", "application/json");
    }
    if (!options.hasHeader("Accept")) {
        options.setHeader("Accept", "application/json");
    }
    for (const auto& interceptor : impl.interceptors) {
        interceptor->onRequest(options);
    }

    std::optional<HttpResponse> response;
    std::optional<HttpError> failure;
    try {
        response = co_await impl.transport.send(options);
    } catch (const HttpError& error) {
        failure = error;
    }

    if (response) {
        for (const auto& interceptor : impl.interceptors) {
            interceptor->onResponse(options, *response);
        }
        co_return std::move(*response);
    }
    for (const auto& interceptor : impl.interceptors) {
        std::optional<HttpResponse> resolved = co_await interceptor->onError(*failure);
        if (resolved) {
            co_return std::move(*resolved);
        }
    }
    throw std::move(*failure);
}

QUrl ApiClient::baseUrl() const {
    return m_impl->baseUrl;
}

const AuthInterceptor& ApiClient::authInterceptor() const {
    return *m_impl->auth;
}

} // namespace lumetra
