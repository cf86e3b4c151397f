#pragma once

#include "platform/TaskbarFlasher.h"

namespace lumetra {

// Marks the agent's first visible top-level window as wanting attention through the window
// manager (_NET_WM_STATE_DEMANDS_ATTENTION), and withdraws the mark, which Qt alone cannot do.
// A hidden window is never marked and nothing is raised.
class X11TaskbarFlasher final : public TaskbarFlasher {
public:
    X11TaskbarFlasher() = default;
    void flash(bool on) override;

    // True when Qt runs on xcb.
    static bool isSupported();
};

} // namespace lumetra
