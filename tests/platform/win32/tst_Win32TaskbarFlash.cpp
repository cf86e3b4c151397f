#include "TestWindow.h"
#include "Win32TaskbarFlash.h"

#include <gtest/gtest.h>

namespace lumetra::win32 {
namespace {

TEST(Win32TaskbarFlash, FindsTheVisibleWindowAfterAHiddenOne) {
    test::TestWindow hidden(L"hidden", RECT{10, 10, 60, 60}, false);
    test::TestWindow visible(L"visible", RECT{80, 10, 130, 60}, true);
    EXPECT_EQ(Win32TaskbarFlash::findOwnHwnd(), visible.hwnd());

    visible.hide();
    EXPECT_EQ(Win32TaskbarFlash::findOwnHwnd(), nullptr);

    hidden.show();
    EXPECT_EQ(Win32TaskbarFlash::findOwnHwnd(), hidden.hwnd());
}

TEST(Win32TaskbarFlash, FindsNoWindowWhenNoneIsVisible) {
    test::TestWindow hidden(L"hidden", RECT{10, 10, 60, 60}, false);
    EXPECT_EQ(Win32TaskbarFlash::findOwnHwnd(), nullptr);
}

TEST(Win32TaskbarFlash, FillsTheFlashStructure) {
    HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x1234));
    const FLASHWINFO on = Win32TaskbarFlash::flashInfo(window, true);
    EXPECT_EQ(on.cbSize, 32u);
    EXPECT_EQ(on.hwnd, window);
    EXPECT_EQ(on.dwFlags, 14u); // the taskbar button, until the window comes to the front
    EXPECT_EQ(on.uCount, 0u);
    EXPECT_EQ(on.dwTimeout, 0u);
    const FLASHWINFO off = Win32TaskbarFlash::flashInfo(window, false);
    EXPECT_EQ(off.dwFlags, 0u);
    EXPECT_EQ(off.hwnd, window);
}

TEST(Win32TaskbarFlash, FlashingNeverRaises) {
    // Wine draws no taskbar, so whether the button flashes cannot be seen here; what can be
    // checked is that FlashWindowEx is found and called for our window, and that flash() is
    // quiet with a window, without one, and with a window that is already gone.
    test::TestWindow visible(L"flashing", RECT{80, 10, 130, 60}, true);
    EXPECT_TRUE(Win32TaskbarFlash::doFlash(visible.hwnd(), true));
    EXPECT_TRUE(Win32TaskbarFlash::doFlash(visible.hwnd(), false));
    EXPECT_NO_THROW(Win32TaskbarFlash::flash(true));
    EXPECT_NO_THROW(Win32TaskbarFlash::flash(false));
    visible.hide();
    EXPECT_NO_THROW(Win32TaskbarFlash::flash(true));
    HWND gone = nullptr;
    {
        test::TestWindow shortLived(L"gone", RECT{80, 10, 130, 60}, true);
        gone = shortLived.hwnd();
    }
    EXPECT_TRUE(Win32TaskbarFlash::doFlash(gone, true));
    static_assert(noexcept(Win32TaskbarFlash::flash(true)));
}

} // namespace
} // namespace lumetra::win32
