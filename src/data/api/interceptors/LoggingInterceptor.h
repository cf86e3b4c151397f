#pragma once

#include "HttpInterceptor.h"

#include <QStringList>

namespace lumetra {

// Prints a block per request, reply and failure: addresses, reply text and the error, never a
// header or a request body, since those carry the token, the API key and passwords.
class LoggingInterceptor final : public HttpInterceptor {
public:
    LoggingInterceptor() = default;

    void onRequest(RequestOptions& options) override;
    void onResponse(const RequestOptions& options, const HttpResponse& response) override;
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError error) override;

    static QStringList requestLines(const RequestOptions& options);
    static QStringList responseLines(const RequestOptions& options, const HttpResponse& response);
    static QStringList errorLines(const HttpError& error);
};

} // namespace lumetra
