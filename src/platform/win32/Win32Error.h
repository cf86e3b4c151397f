#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumetra::win32 {

// A failed Win32 call: what the agent was doing, then the system's own words for the code.
class Win32Error final : public std::runtime_error {
public:
    Win32Error(const std::string& what, std::uint32_t code);

    // Raised with GetLastError() of the call that just failed.
    [[noreturn]] static void throwLast(const std::string& what);
    // The system's message for a Win32 or HRESULT code, with the code in hexadecimal.
    static std::string describe(std::uint32_t code);

    std::uint32_t code() const { return m_code; }

private:
    std::uint32_t m_code;
};

} // namespace lumetra::win32
