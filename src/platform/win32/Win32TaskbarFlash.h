#pragma once

#include <windows.h>

namespace lumetra::win32 {

// Makes the agent's taskbar button flash while tracking is stopped.
class Win32TaskbarFlash final {
public:
    // Flashes (or stops flashing) the first visible top-level window of this process. Nothing
    // happens when none is visible, and nothing is ever thrown.
    static void flash(bool on) noexcept;

    // The first visible top-level window of this process in Z order; null when none is.
    static HWND findOwnHwnd();
    // The structure handed to FlashWindowEx: the button flashes until the window comes to the
    // front, or stops.
    static FLASHWINFO flashInfo(HWND window, bool on);
    // False when FlashWindowEx is not there to call.
    static bool doFlash(HWND window, bool on);
};

} // namespace lumetra::win32
