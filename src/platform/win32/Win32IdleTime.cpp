#include "Win32IdleTime.h"

#include "Win32Error.h"

namespace lumetra::win32 {

Win32IdleTime::Win32IdleTime() {
    m_info.cbSize = sizeof(m_info);
}

std::int64_t Win32IdleTime::read() {
    if (!GetLastInputInfo(&m_info)) {
        Win32Error::throwLast("GetLastInputInfo failed");
    }
    return elapsedMilliseconds(GetTickCount(), m_info.dwTime);
}

std::int64_t Win32IdleTime::elapsedMilliseconds(std::uint32_t nowTicks,
                                                std::uint32_t lastInputTicks) {
    // Unsigned subtraction is exact modulo 2^32; its signed reading is the true distance as
    // long as the two stamps are less than 24.8 days apart.
    const auto difference = static_cast<std::int32_t>(nowTicks - lastInputTicks);
    return difference < 0 ? 0 : difference;
}

} // namespace lumetra::win32
