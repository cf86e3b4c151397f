#pragma once

#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace lumetra {

// The second start's side of ActivationServer.
class ActivationClient final {
public:
    ActivationClient() = delete;

    // True once the running agent confirmed it came to the front; false when nobody listens
    // or answers in time.
    static QCoro::Task<bool> requestActivation(QString serverName,
                                               std::chrono::milliseconds timeout);
};

} // namespace lumetra
