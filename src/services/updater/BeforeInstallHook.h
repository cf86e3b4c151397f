#pragma once

#include <QObject>
#include <functional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class Clock;

// What the updater runs, when set, before it hands over to an installer: the tracking
// controller stops the open session and synchronises there.
class BeforeInstallHook final {
public:
    using Action = std::function<QCoro::Task<void>()>;

    static void set(Action action);
    static const Action& get();

    // Runs the action and waits for it at most limitMs on the clock: true when it completed,
    // false when the limit passed first (it goes on by itself). Rethrows the action's error.
    static QCoro::Task<bool> runWithin(Action action, Clock& clock, qint64 limitMs);
};

// Tells a waiting updater that the hook finished or its time ran out, whichever came first.
class HookOutcome final : public QObject {
    Q_OBJECT

public:
    HookOutcome() = default;

    bool settled = false;
    bool completed = false;
    std::exception_ptr error;

    void settle(bool hasCompleted, std::exception_ptr failure = {}) {
        if (settled) {
            return;
        }
        settled = true;
        completed = hasCompleted;
        error = std::move(failure);
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

} // namespace lumetra
