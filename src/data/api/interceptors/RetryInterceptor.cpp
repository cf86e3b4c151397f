#include "RetryInterceptor.h"

#include "core/Clock.h"
#include "data/api/ApiClient.h"

namespace lumetra {

namespace {

const QString kRetryCount = QStringLiteral("retryCount");

} // namespace

RetryInterceptor::RetryInterceptor(Clock& clock)
    : m_clock(clock) {}

bool RetryInterceptor::isRetryable(HttpError::Kind kind) {
    // Only failures to reach the server; an answer, even a 5xx, is the server's word.
    return kind == HttpError::Kind::connectionTimeout || kind == HttpError::Kind::receiveTimeout ||
           kind == HttpError::Kind::connectionError;
}

bool RetryInterceptor::isRetryable(const HttpError& error) {
    // A request that left may have been applied: a create sent twice books a session twice.
    return !error.requestSent() && isRetryable(error.kind());
}

QCoro::Task<std::optional<HttpResponse>> RetryInterceptor::onError(HttpError error) {
    const int count = error.request().extra.value(kRetryCount, 0).toInt();
    if (!m_client || !isRetryable(error) || count >= maxRetries) {
        co_return std::nullopt;
    }
    RequestOptions again = error.request();
    again.extra.insert(kRetryCount, count + 1);

    // The client is kept alive by the request that is being retried.
    co_await m_clock.sleep(delayMs(count), nullptr);

    std::optional<HttpResponse> resolved;
    try {
        resolved = co_await m_client->send(std::move(again));
    } catch (const HttpError&) {
        // The caller hears about the first attempt, not the last.
        resolved.reset();
    }
    co_return resolved;
}

} // namespace lumetra
