#pragma once

#include "HomeState.h"

#include <functional>

namespace lumetra {

// How a part of the controller reads and changes the one state the home screen shows.
struct HomeStateAccess {
    std::function<const HomeState&()> current;
    std::function<void(const HomeStateChange&)> change;
    // False once the controller is disposed: nothing is published after that.
    std::function<bool()> isMounted;
};

} // namespace lumetra
