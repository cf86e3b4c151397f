#pragma once

#include "data/api/HttpError.h"
#include "data/api/HttpResponse.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

// One link of ApiClient's chain. Requests pass onRequest in chain order; a reply passes
// onResponse; a failure passes onError in the same order until one resolves it with a reply.
class HttpInterceptor {
public:
    HttpInterceptor() = default;
    virtual ~HttpInterceptor() = default;
    Q_DISABLE_COPY_MOVE(HttpInterceptor)

    virtual void onRequest(RequestOptions& options) { Q_UNUSED(options) }
    virtual void onResponse(const RequestOptions& options, const HttpResponse& response) {
        Q_UNUSED(options)
        Q_UNUSED(response)
    }
    // A reply resolves the failure (the later hooks are skipped); none passes it on unchanged.
    virtual QCoro::Task<std::optional<HttpResponse>> onError(HttpError error);
};

} // namespace lumetra
