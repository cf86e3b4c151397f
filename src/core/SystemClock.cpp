#include "SystemClock.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace lumetra {

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

TimerHandle SystemClock::singleShot(qint64 delayMs, QObject* context, std::function<void()> fn) {
    auto alive = std::make_shared<bool>(true);
    const int delay =
        static_cast<int>(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max()));
    QTimer::singleShot(delay, context, [alive, fn = std::move(fn)] {
        if (*alive) {
            *alive = false;
            fn();
        }
    });
    return TimerHandle(alive);
}

} // namespace lumetra
