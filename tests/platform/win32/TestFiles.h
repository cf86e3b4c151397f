#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::win32::test {

// Files and folders the Windows backend tests work with.
class TestFiles final {
public:
    // The folder of the running test program, where the helper programs are built too.
    static std::filesystem::path ownDirectory();
    // A new empty folder under the temporary folder whose name starts with `prefix` (which may
    // hold spaces); the test removes it.
    static std::filesystem::path scratchDirectory(std::wstring_view prefix);
    // What win32_args_recorder wrote, once the file exists; none after `timeoutMs`.
    static std::optional<std::vector<std::wstring>>
    waitForRecordedArguments(const std::filesystem::path& file, unsigned timeoutMs);
};

} // namespace lumetra::win32::test
