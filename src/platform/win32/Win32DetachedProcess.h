#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::win32 {

// Starts a program that does not depend on the agent: no console, no inherited handles, its
// own process group, out of the agent's job where the job allows it. No shell is involved.
class Win32DetachedProcess final {
public:
    // The new process's id. Throws Win32Error when it cannot be started.
    static std::uint32_t start(const std::filesystem::path& program,
                               const std::vector<std::wstring>& arguments);
};

} // namespace lumetra::win32
