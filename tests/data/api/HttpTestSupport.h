#pragma once

#include "data/api/HttpError.h"
#include "support/TestCoro.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra::test {

// The HttpError a finished request threw, or none when it succeeded.
template <class T>
std::optional<HttpError> errorOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const HttpError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace lumetra::test
