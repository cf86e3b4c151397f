#pragma once

#include "HttpInterceptor.h"
#include "data/api/ApiClient.h"

#include <QString>
#include <optional>

namespace lumetra {

// Puts the credentials on every request and, when the server rejects an expired token, asks
// for a new one once and re-sends the request with it.
class AuthInterceptor final : public HttpInterceptor {
public:
    AuthInterceptor(std::optional<QString> accessToken, std::optional<QString> apiKey,
                    ApiClient::RefreshCallback refreshCallback);

    // The client re-sends go through; attached right after the client is built.
    void attach(ApiClient& client) { m_client = &client; }

    void onRequest(RequestOptions& options) override;
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError error) override;

    std::optional<QString> accessToken() const { return m_accessToken; }
    // True from the start of a refresh until its re-send has an answer.
    bool isRefreshing() const { return m_isRefreshing; }

private:
    std::optional<QString> m_accessToken;
    std::optional<QString> m_apiKey;
    ApiClient::RefreshCallback m_refreshCallback;
    ApiClient* m_client = nullptr;
    bool m_isRefreshing = false;
};

} // namespace lumetra
