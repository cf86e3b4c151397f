// Systems without a foreground-window backend.
#include "ActiveWindowService.h"

#include <stdexcept>

namespace lumetra {

std::unique_ptr<ActiveWindowService> ActiveWindowService::create() {
    throw std::runtime_error("no foreground-window source on this system");
}

} // namespace lumetra
