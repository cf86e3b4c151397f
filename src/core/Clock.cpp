#include "Clock.h"

#include "SystemClock.h"

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

namespace lumetra {

namespace {

void scheduleNext(Clock* clock, qint64 periodMs, QPointer<QObject> context,
                  std::shared_ptr<std::function<void()>> fn, std::shared_ptr<bool> alive) {
    clock->singleShot(periodMs, context, [=] {
        if (!*alive) {
            return;
        }
        (*fn)();
        if (*alive && context) {
            scheduleNext(clock, periodMs, context, fn, alive);
        }
    });
}

} // namespace

TimerHandle Clock::every(qint64 periodMs, QObject* context, std::function<void()> fn) {
    auto alive = std::make_shared<bool>(true);
    scheduleNext(this, periodMs, context, std::make_shared<std::function<void()>>(std::move(fn)),
                 alive);
    return TimerHandle(alive);
}

QCoro::Task<void> Clock::sleep(qint64 ms, QObject* context) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    singleShot(ms, context, [promise] { promise->finish(); });
    // A context that dies first leaves the promise to be finished (cancelled) when released.
    co_await future;
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace lumetra
