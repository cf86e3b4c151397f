#include "Win32UserSid.h"

#include "ScopedHandles.h"
#include "Win32Error.h"

#include <vector>
#include <windows.h>
// The headers below build on windows.h.
#include <sddl.h>

namespace lumetra::win32 {

std::wstring Win32UserSid::current() {
    ScopedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) {
        Win32Error::throwLast("Reading the process's token");
    }
    DWORD bytes = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &bytes);
    if (bytes == 0) {
        Win32Error::throwLast("Reading the process's user");
    }
    // TOKEN_USER holds pointers into the buffer after it: keep the buffer pointer-aligned.
    std::vector<std::uintptr_t> buffer(bytes / sizeof(std::uintptr_t) + 1);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(),
                             static_cast<DWORD>(buffer.size() * sizeof(std::uintptr_t)), &bytes)) {
        Win32Error::throwLast("Reading the process's user");
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &text)) {
        Win32Error::throwLast("Writing the user's security id");
    }
    const ScopedLocalMemory owned(text);
    return std::wstring(text);
}

} // namespace lumetra::win32
