#include "BeforeInstallHook.h"

#include "core/Clock.h"

#include <memory>
#include <qcoro/qcorosignal.h>

namespace lumetra {

namespace {

BeforeInstallHook::Action& slot() {
    static BeforeInstallHook::Action action;
    return action;
}

QCoro::Task<void> runHook(BeforeInstallHook::Action action, std::shared_ptr<HookOutcome> outcome) {
    try {
        co_await action();
        outcome->settle(true);
    } catch (...) {
        outcome->settle(true, std::current_exception());
    }
}

} // namespace

void BeforeInstallHook::set(Action action) {
    slot() = std::move(action);
}

const BeforeInstallHook::Action& BeforeInstallHook::get() {
    return slot();
}

QCoro::Task<bool> BeforeInstallHook::runWithin(Action action, Clock& clock, qint64 limitMs) {
    auto outcome = std::make_shared<HookOutcome>();
    // Not awaited here: a hook that overruns keeps running on its own frame.
    runHook(std::move(action), outcome);
    if (!outcome->settled) {
        TimerHandle timer =
            clock.singleShot(limitMs, outcome.get(), [outcome] { outcome->settle(false); });
        co_await qCoro(outcome.get(), &HookOutcome::done);
        timer.cancel();
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return outcome->completed;
}

} // namespace lumetra
