#pragma once

#include "platform/TaskbarFlasher.h"

namespace lumetra {

// The reminder on Wayland, where a client cannot mark its own window: the agent's first
// visible top-level window asks for activation through xdg-activation, with a token that
// carries no input of the user's. A compositor does not hand focus over on such a request:
// it marks the window urgent (sway, Hyprland) or asks for attention (KWin). Nothing is
// withdrawn: the compositor clears the mark when the user comes to the window. Where the
// compositor offers no xdg-activation the reminder is skipped quietly.
class XdgActivationFlasher final : public TaskbarFlasher {
public:
    XdgActivationFlasher() = default;
    void flash(bool on) override;

    // True when Qt runs on Wayland.
    static bool isSupported();
};

} // namespace lumetra
