#pragma once

#include "platform/TaskbarFlasher.h"

namespace lumetra {

// Flashes the taskbar button of the agent's first visible top-level window with
// FlashWindowEx; a hidden agent flashes nothing.
class TaskbarFlasherWin32 final : public TaskbarFlasher {
public:
    TaskbarFlasherWin32() = default;
    void flash(bool on) override;
};

} // namespace lumetra
