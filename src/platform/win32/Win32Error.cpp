#include "Win32Error.h"

#include "ScopedHandles.h"
#include "WideText.h"

#include <cstdio>

namespace lumetra::win32 {

Win32Error::Win32Error(const std::string& what, std::uint32_t code)
    : std::runtime_error(what + ": " + describe(code))
    , m_code(code) {}

void Win32Error::throwLast(const std::string& what) {
    throw Win32Error(what, GetLastError());
}

std::string Win32Error::describe(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const ScopedLocalMemory owned(buffer);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    if (text.empty()) {
        return std::string("error ") + hex;
    }
    return WideText::toUtf8(text) + " (" + hex + ")";
}

} // namespace lumetra::win32
