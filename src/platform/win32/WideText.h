#pragma once

#include <string>
#include <string_view>

namespace lumetra::win32 {

// Conversions between the UTF-16 of the wide Win32 calls and the UTF-8 the rest of the agent
// speaks. Unpaired surrogates and invalid bytes become U+FFFD instead of failing.
class WideText final {
public:
    static std::string toUtf8(std::wstring_view text);
    static std::wstring fromUtf8(std::string_view text);
};

} // namespace lumetra::win32
