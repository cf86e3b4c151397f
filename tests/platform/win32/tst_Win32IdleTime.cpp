#include "TestWindow.h"
#include "Win32IdleTime.h"

#include <gtest/gtest.h>

namespace lumetra::win32 {
namespace {

struct TickCase {
    std::uint32_t now;
    std::uint32_t lastInput;
    std::int64_t expected;
};

class ElapsedMilliseconds : public ::testing::TestWithParam<TickCase> {};

TEST_P(ElapsedMilliseconds, IsTheSignedDifferenceOfTheTickCounters) {
    EXPECT_EQ(Win32IdleTime::elapsedMilliseconds(GetParam().now, GetParam().lastInput),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ElapsedMilliseconds,
    ::testing::Values(TickCase{1000, 400, 600}, TickCase{400, 400, 0},
                      // The counter wrapped between the input and now (49.7 days of uptime).
                      TickCase{5, 0xFFFFFFF0u, 21}, TickCase{0, 0xFFFFFFFFu, 1},
                      TickCase{300000, 0xFFFF0000u, 300000 + 0x10000},
                      // The longest distance the 32-bit difference can tell.
                      TickCase{0x7FFFFFFFu, 0, 0x7FFFFFFF},
                      // Input stamped after the tick was read is recent input, also across
                      // the wrap.
                      TickCase{100, 200, 0}, TickCase{0xFFFFFFF0u, 5, 0}));

TEST(Win32IdleTimeReading, GrowsWhileNoInputComes) {
    Win32IdleTime idle;
    const std::int64_t first = idle.read();
    Sleep(300);
    const std::int64_t second = idle.read();
    EXPECT_GE(first, 0);
    // GetTickCount moves in steps of the system timer (about 16 ms).
    EXPECT_GE(second - first, 250);
    EXPECT_LE(second - first, 2000);
}

TEST(Win32IdleTimeReading, FallsBackAfterInput) {
    Win32IdleTime idle;
    Sleep(300);
    ASSERT_GE(idle.read(), 250);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    input.mi.dx = 1;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
    test::TestWindow::pumpMessages(50);
    EXPECT_LT(idle.read(), 200);
}

} // namespace
} // namespace lumetra::win32
