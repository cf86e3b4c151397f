#include "AuthInterceptor.h"

namespace lumetra {

namespace {

QByteArray bearer(const QString& token) {
    return QByteArray("Bearer ") + token.toUtf8();
}

} // namespace

AuthInterceptor::AuthInterceptor(std::optional<QString> accessToken, std::optional<QString> apiKey,
                                 ApiClient::RefreshCallback refreshCallback)
    : m_accessToken(std::move(accessToken))
    , m_apiKey(std::move(apiKey))
    , m_refreshCallback(std::move(refreshCallback)) {}

void AuthInterceptor::onRequest(RequestOptions& options) {
    if (m_accessToken) {
        options.setHeader("Authorization", bearer(*m_accessToken));
    }
    if (m_apiKey) {
        options.setHeader("X-API-KEY", m_apiKey->toUtf8());
    }
}

QCoro::Task<std::optional<HttpResponse>> AuthInterceptor::onError(HttpError error) {
    // A 401 during a refresh, the re-send's own included, goes straight on: nothing queues
    // behind a refresh and no second one starts.
    if (error.status() != 401 || !m_client || m_isRefreshing || !m_refreshCallback) {
        co_return std::nullopt;
    }
    m_isRefreshing = true;
    std::optional<HttpResponse> resolved;
    try {
        std::optional<QString> token = co_await m_refreshCallback();
        if (token && !token->isEmpty()) {
            m_accessToken = token;
            RequestOptions again = error.request();
            again.setHeader("Authorization", bearer(*token));
            resolved = co_await m_client->send(std::move(again));
        }
    } catch (...) {
        // A refresh or re-send that fails leaves the caller with the 401 it would have had.
        resolved.reset();
    }
    m_isRefreshing = false;
    co_return resolved;
}

} // namespace lumetra
