#include "X11TaskbarFlasher.h"
#include "XdgActivationFlasher.h"
#include "platform/TaskbarFlasher.h"

namespace lumetra {

// The reminder of the platform Qt runs on.
std::unique_ptr<TaskbarFlasher> TaskbarFlasher::create() {
    if (X11TaskbarFlasher::isSupported()) {
        return std::make_unique<X11TaskbarFlasher>();
    }
    if (XdgActivationFlasher::isSupported()) {
        return std::make_unique<XdgActivationFlasher>();
    }
    return nullptr;
}

} // namespace lumetra
