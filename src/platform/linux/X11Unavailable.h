#pragma once

#include <stdexcept>
#include <string>

namespace lumetra {

// No X server to read the desktop from; what() says why in words a person can read.
class X11Unavailable final : public std::runtime_error {
public:
    explicit X11Unavailable(const std::string& reason)
        : std::runtime_error(reason) {}
};

} // namespace lumetra
