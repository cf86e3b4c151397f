#pragma once

#include <string>

namespace lumetra::win32 {

// The account the process runs as, in the system's text form of its security id (S-1-5-21-…):
// the one name of a user that no other account on the machine can have.
class Win32UserSid final {
public:
    Win32UserSid() = delete;

    // Throws Win32Error when the process's token cannot be read.
    static std::wstring current();
};

} // namespace lumetra::win32
