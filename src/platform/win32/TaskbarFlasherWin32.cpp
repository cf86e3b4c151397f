#include "TaskbarFlasherWin32.h"

#include "Win32TaskbarFlash.h"

namespace lumetra {

std::unique_ptr<TaskbarFlasher> TaskbarFlasher::create() {
    return std::make_unique<TaskbarFlasherWin32>();
}

void TaskbarFlasherWin32::flash(bool on) {
    win32::Win32TaskbarFlash::flash(on);
}

} // namespace lumetra
