#include "HttpInterceptor.h"

namespace lumetra {

QCoro::Task<std::optional<HttpResponse>> HttpInterceptor::onError(HttpError error) {
    Q_UNUSED(error)
    co_return std::nullopt;
}

} // namespace lumetra
