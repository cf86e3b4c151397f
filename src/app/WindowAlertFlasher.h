#pragma once

#include "platform/TaskbarFlasher.h"

namespace lumetra {

// Asks the desktop to draw attention to the agent's window while tracking is stopped. Only a
// visible window is marked: the agent in the tray stays quiet. The desktop withdraws the mark
// when the user brings the window up.
class WindowAlertFlasher final : public TaskbarFlasher {
public:
    WindowAlertFlasher() = default;
    void flash(bool on) override;
};

} // namespace lumetra
