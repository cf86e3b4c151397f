#pragma once

#include "HttpInterceptor.h"

#include <QtGlobal>

namespace lumetra {

class ApiClient;
class Clock;

// Re-sends requests of which not a byte left (refused, host not found, no connection in time,
// TLS set-up failed), after 2, 4 and 6 s; a request lost after sending goes to the caller. The
// count travels in the request's "retryCount", so a re-send that fails again is retried by its own
// pass.
class RetryInterceptor final : public HttpInterceptor {
public:
    static constexpr int maxRetries = 3;

    explicit RetryInterceptor(Clock& clock);

    void attach(ApiClient& client) { m_client = &client; }

    QCoro::Task<std::optional<HttpResponse>> onError(HttpError error) override;

    // The kinds that can mean the server was never reached.
    static bool isRetryable(HttpError::Kind kind);
    static bool isRetryable(const HttpError& error);
    // The wait before the retry that follows retryCount earlier ones.
    static qint64 delayMs(int retryCount) { return (retryCount + 1) * 2'000; }

private:
    Clock& m_clock;
    ApiClient* m_client = nullptr;
};

} // namespace lumetra
