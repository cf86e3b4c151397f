#pragma once

#include <stdexcept>
#include <string>

namespace lumetra {

// No Wayland compositor to talk to, or it lacks what was asked; what() says why in words a
// person can read.
class WaylandUnavailable final : public std::runtime_error {
public:
    explicit WaylandUnavailable(const std::string& reason)
        : std::runtime_error(reason) {}
};

} // namespace lumetra
