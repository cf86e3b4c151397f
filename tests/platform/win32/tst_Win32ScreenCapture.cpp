#include "TestWindow.h"
#include "Win32ScreenCapture.h"

#include <gtest/gtest.h>

namespace lumetra::win32 {
namespace {

TEST(Win32ScreenCapture, DeclaresPerMonitorDpiAwareness) {
    EXPECT_TRUE(Win32ScreenCapture::declarePerMonitorDpiAwareness());
    // Asking again, as a second capture service would, keeps it.
    EXPECT_TRUE(Win32ScreenCapture::declarePerMonitorDpiAwareness());
}

TEST(Win32ScreenCapture, CoversTheWholeVirtualScreen) {
    const std::optional<Win32ScreenCapture::Frame> frame = Win32ScreenCapture::grab();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->x, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(frame->y, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(frame->width, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(frame->height, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_EQ(frame->bgra.size(), static_cast<size_t>(frame->width) * frame->height * 4);
}

TEST(Win32ScreenCapture, FindsAPaintedWindowPixelForPixel) {
    const RECT bounds{137, 91, 137 + 64, 91 + 48};
    test::TestWindow window(L"pattern", bounds, true);
    window.bringToFront();
    test::TestWindow::pumpMessages(200);
    GdiFlush();

    const std::optional<Win32ScreenCapture::Frame> frame = Win32ScreenCapture::grab();
    ASSERT_TRUE(frame.has_value());
    int mismatches = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::optional<std::uint32_t> pixel =
                frame->pixelAt(bounds.left + x, bounds.top + y);
            ASSERT_TRUE(pixel.has_value());
            if (*pixel != test::TestWindow::patternAt(x, y) && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << *pixel
                              << ", painted " << test::TestWindow::patternAt(x, y);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Just outside the window the pattern does not go on.
    EXPECT_NE(frame->pixelAt(bounds.right, bounds.top), test::TestWindow::patternAt(64, 0));
}

// Not shown here: that every GDI object is released. The witness would be the process's GDI
// object count, and wine keeps none (GetGuiResources answers 0 whatever is made), so such a
// test could only skip; the scoped handles in the capture are what guard it.

TEST(Win32ScreenCaptureFrame, MapsScreenPointsWithANegativeOrigin) {
    // A monitor left of and above the primary one; wine under one X screen has none, so the
    // mapping is checked on a frame laid out as Windows gives it.
    Win32ScreenCapture::Frame frame;
    frame.x = -1280;
    frame.y = -200;
    frame.width = 3200;
    frame.height = 1280;
    frame.bgra.assign(static_cast<size_t>(frame.width) * frame.height * 4, 0);
    auto put = [&frame](int column, int row, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        const size_t at = (static_cast<size_t>(row) * frame.width + column) * 4;
        frame.bgra[at] = b;
        frame.bgra[at + 1] = g;
        frame.bgra[at + 2] = r;
    };
    put(0, 0, 1, 2, 3);
    put(1280, 200, 4, 5, 6);
    put(3199, 1279, 7, 8, 9);
    EXPECT_EQ(frame.pixelAt(-1280, -200), 0x030201u);
    EXPECT_EQ(frame.pixelAt(0, 0), 0x060504u);
    EXPECT_EQ(frame.pixelAt(1919, 1079), 0x090807u);
    EXPECT_FALSE(frame.pixelAt(-1281, 0).has_value());
    EXPECT_FALSE(frame.pixelAt(0, -201).has_value());
    EXPECT_FALSE(frame.pixelAt(1920, 0).has_value());
    EXPECT_FALSE(frame.pixelAt(0, 1080).has_value());
}

} // namespace
} // namespace lumetra::win32
