#include "TestFiles.h"

#include <fstream>
#include <iterator>
#include <windows.h>

namespace lumetra::win32::test {

std::filesystem::path TestFiles::ownDirectory() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return std::filesystem::path(path).parent_path();
}

std::filesystem::path TestFiles::scratchDirectory(std::wstring_view prefix) {
    static unsigned counter = 0;
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        (std::wstring(prefix) + L" " + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    return directory;
}

std::optional<std::vector<std::wstring>>
TestFiles::waitForRecordedArguments(const std::filesystem::path& file, unsigned timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!std::filesystem::exists(file)) {
        if (GetTickCount64() > deadline) {
            return std::nullopt;
        }
        Sleep(20);
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * 2),
              reinterpret_cast<char*>(text.data()));
    std::vector<std::wstring> arguments;
    size_t start = 0;
    for (size_t at = text.find(L'\0'); at != std::wstring::npos; at = text.find(L'\0', start)) {
        arguments.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return arguments;
}

} // namespace lumetra::win32::test
