#include "Win32CommandLine.h"

#include <stdexcept>

namespace lumetra::win32 {

std::wstring Win32CommandLine::quoteArgument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Each backslash before a quote is escaped, then the quote itself.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, backslashes would escape it: double them.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring Win32CommandLine::build(std::wstring_view program,
                                     const std::vector<std::wstring>& arguments) {
    if (program.empty() || program.find(L'"') != std::wstring_view::npos) {
        throw std::invalid_argument("a program path cannot hold a quote");
    }
    std::wstring line = L"\"";
    line += program;
    line += L'"';
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quoteArgument(argument);
    }
    return line;
}

} // namespace lumetra::win32
