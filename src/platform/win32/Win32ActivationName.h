#pragma once

#include <string>
#include <string_view>

namespace lumetra::win32 {

// The name under which a running agent listens for later starts (a named pipe) and guards
// that name (a named mutex). Pipe names are one namespace for the whole machine, so the name
// carries the user as well as the store folder.
class Win32ActivationName final {
public:
    Win32ActivationName() = delete;

    // "lumetra-agent-" and 24 hexadecimal digits of a SHA-256 over the user's security id and
    // the folder. Windows paths ignore case, so the folder's case does not count. Throws
    // Win32Error when the system cannot hash.
    static std::wstring forStore(std::wstring_view storeFolder, std::wstring_view userSid);
    // The same for the user this process runs as.
    static std::wstring forCurrentUser(std::wstring_view storeFolder);
};

} // namespace lumetra::win32
