#include "Win32DetachedProcess.h"

#include "ScopedHandles.h"
#include "WideText.h"
#include "Win32CommandLine.h"
#include "Win32Error.h"

namespace lumetra::win32 {

std::uint32_t Win32DetachedProcess::start(const std::filesystem::path& program,
                                          const std::vector<std::wstring>& arguments) {
    const std::wstring path = program.wstring();
    const std::wstring folder = program.parent_path().wstring();
    std::wstring commandLine = Win32CommandLine::build(path, arguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    constexpr DWORD detached = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP |
                               CREATE_UNICODE_ENVIRONMENT | CREATE_DEFAULT_ERROR_MODE;
    // The program is named outright, so no search path or unquoted prefix can stand in for
    // it. A job that ends its processes with the agent would end the installer too: leave it
    // when the job allows that.
    auto create = [&](DWORD flags) {
        return CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                              nullptr, folder.empty() ? nullptr : folder.c_str(), &startup,
                              &process);
    };
    if (!create(detached | CREATE_BREAKAWAY_FROM_JOB)) {
        if (GetLastError() != ERROR_ACCESS_DENIED || !create(detached)) {
            Win32Error::throwLast("Cannot start " + WideText::toUtf8(path));
        }
    }
    const ScopedHandle processHandle(process.hProcess);
    const ScopedHandle threadHandle(process.hThread);
    return process.dwProcessId;
}

} // namespace lumetra::win32
