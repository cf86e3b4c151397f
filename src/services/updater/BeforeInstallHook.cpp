#include "BeforeInstallHook.h"

namespace lumetra {

namespace {
BeforeInstallHook::Action& slot() {
    static BeforeInstallHook::Action action;
    return action;
}
} // namespace

void BeforeInstallHook::set(Action action) {
    slot() = std::move(action);
}

const BeforeInstallHook::Action& BeforeInstallHook::get() {
    return slot();
}

} // namespace lumetra
