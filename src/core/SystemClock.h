#pragma once

#include "Clock.h"

namespace lumetra {

class SystemClock final : public Clock {
public:
    SystemClock() = default;
    qint64 nowMs() const override;
    TimerHandle singleShot(qint64 delayMs, QObject* context, std::function<void()> fn) override;
};

} // namespace lumetra
