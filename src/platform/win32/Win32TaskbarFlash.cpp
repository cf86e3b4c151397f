#include "Win32TaskbarFlash.h"

#include <cstddef>

namespace lumetra::win32 {

// The 64-bit layout FlashWindowEx reads.
static_assert(sizeof(void*) != 8 || sizeof(FLASHWINFO) == 32);
static_assert(sizeof(void*) != 8 || offsetof(FLASHWINFO, hwnd) == 8);
static_assert(sizeof(void*) != 8 || offsetof(FLASHWINFO, dwFlags) == 16);
static_assert(sizeof(void*) != 8 || offsetof(FLASHWINFO, uCount) == 20);
static_assert(sizeof(void*) != 8 || offsetof(FLASHWINFO, dwTimeout) == 24);
static_assert(offsetof(FLASHWINFO, cbSize) == 0);
static_assert((FLASHW_TRAY | FLASHW_TIMERNOFG) == 14 && FLASHW_STOP == 0);

namespace {

using FlashFunction = BOOL(WINAPI*)(PFLASHWINFO);

// Looked up once and kept for the life of the process.
FlashFunction flashWindowEx() {
    static const FlashFunction function = [] {
        HMODULE user32 = LoadLibraryW(L"user32.dll");
        if (user32 == nullptr) {
            return FlashFunction{};
        }
        return reinterpret_cast<FlashFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "FlashWindowEx")));
    }();
    return function;
}

} // namespace

void Win32TaskbarFlash::flash(bool on) noexcept {
    try {
        HWND window = findOwnHwnd();
        if (window != nullptr) {
            doFlash(window, on);
        }
    } catch (...) {
        // A reminder that cannot be shown is no reason to disturb tracking.
    }
}

HWND Win32TaskbarFlash::findOwnHwnd() {
    const DWORD self = GetCurrentProcessId();
    for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, nullptr); window != nullptr;
         window = FindWindowExW(nullptr, window, nullptr, nullptr)) {
        if (!IsWindowVisible(window)) {
            continue;
        }
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == self) {
            return window;
        }
    }
    return nullptr;
}

FLASHWINFO Win32TaskbarFlash::flashInfo(HWND window, bool on) {
    FLASHWINFO info{};
    info.cbSize = sizeof(FLASHWINFO);
    info.hwnd = window;
    info.dwFlags = on ? FLASHW_TRAY | FLASHW_TIMERNOFG : FLASHW_STOP;
    info.uCount = 0;
    info.dwTimeout = 0; // the cursor's blink rate
    return info;
}

bool Win32TaskbarFlash::doFlash(HWND window, bool on) {
    const FlashFunction function = flashWindowEx();
    if (function == nullptr) {
        return false;
    }
    FLASHWINFO info = flashInfo(window, on);
    function(&info);
    return true;
}

} // namespace lumetra::win32
