#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumetra::win32 {

// Builds the one command-line string a Windows program receives, so that the program's
// CommandLineToArgvW (or its C runtime) splits it back into exactly the given arguments.
class Win32CommandLine final {
public:
    // The program path in quotes (the first token is read by simpler rules, without
    // backslash escapes), then each argument quoted where it needs it. Throws
    // std::invalid_argument for a program path holding a quote.
    static std::wstring build(std::wstring_view program,
                              const std::vector<std::wstring>& arguments);
    // One argument: unchanged when it has no blank or quote; otherwise in quotes, with the
    // backslashes before a quote (or before the closing quote) doubled and the quote escaped.
    static std::wstring quoteArgument(std::wstring_view argument);
};

} // namespace lumetra::win32
