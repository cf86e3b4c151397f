#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra::test {

// Runs a task to completion in a test (tests may spin a local loop; product code never does).
template <class T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void>&& task) {
    QCoro::waitFor(std::move(task));
}

} // namespace lumetra::test
