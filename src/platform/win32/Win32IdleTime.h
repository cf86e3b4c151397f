#pragma once

#include <cstdint>
#include <windows.h>

namespace lumetra::win32 {

// Time since the last keyboard or mouse input of this Windows session, from the input stamp
// of GetLastInputInfo against GetTickCount. Both are 32-bit millisecond counters that wrap
// after 49.7 days, so the difference is taken in 32 bits.
class Win32IdleTime final {
public:
    Win32IdleTime();

    // Milliseconds since the last input. Throws Win32Error when the session gives no stamp.
    std::int64_t read();

    // The signed 32-bit difference; input stamped after `now` (a race with the reading) is
    // recent input and reads as 0.
    static std::int64_t elapsedMilliseconds(std::uint32_t nowTicks, std::uint32_t lastInputTicks);

private:
    // Filled by every reading; allocated once with the reader.
    LASTINPUTINFO m_info{};
};

} // namespace lumetra::win32
