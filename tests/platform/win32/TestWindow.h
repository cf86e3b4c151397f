#pragma once

#include <cstdint>
#include <string>
#include <windows.h>

namespace lumetra::win32::test {

// A borderless top-level window of the test program, painted with a known pattern.
class TestWindow final {
public:
    TestWindow(const std::wstring& caption, RECT bounds, bool visible);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND hwnd() const { return m_window; }
    void show();
    void hide();
    // Shows the window and asks for the foreground; true when it has it.
    bool bringToFront();

    // The colour (0x00RRGGBB) the window paints at client position (x, y).
    static std::uint32_t patternAt(int x, int y);
    // Handles this thread's pending messages for `milliseconds`.
    static void pumpMessages(unsigned milliseconds);

private:
    HWND m_window = nullptr;
};

} // namespace lumetra::win32::test
