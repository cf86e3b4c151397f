#pragma once

#include <functional>
#include <qcoro/qcorotask.h>

namespace lumetra {

// What the updater runs, when set, before it hands over to an installer: the tracking
// controller stops the open session and synchronises there.
class BeforeInstallHook final {
public:
    using Action = std::function<QCoro::Task<void>()>;

    static void set(Action action);
    static const Action& get();
};

} // namespace lumetra
