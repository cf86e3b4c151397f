#include "TaskbarFlasherWin32.h"

#include "Win32TaskbarFlash.h"

namespace lumetra {

void TaskbarFlasherWin32::flash(bool on) {
    win32::Win32TaskbarFlash::flash(on);
}

} // namespace lumetra
