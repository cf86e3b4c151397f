// Plays the agent in its last moments: starts the program named by its one argument as the
// updater starts an installer (its signature taken as good) and exits at once, with the
// started process's id as its exit code (0 when nothing started).
#include "AuthenticodeInstallerLauncher.h"
#include "Win32DetachedProcess.h"

#include <windows.h>
// The headers below build on windows.h.
#include <shellapi.h>

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) {
        return 0;
    }
    const std::filesystem::path program(arguments[1]);
    LocalFree(arguments);
    std::uint32_t started = 0;
    lumetra::AuthenticodeInstallerLauncher launcher(
        L"Lumetra Test Publisher",
        {[](const std::filesystem::path&) { return std::wstring(L"Lumetra Test Publisher"); },
         [&started](const std::filesystem::path& path, const std::vector<std::wstring>& args) {
             started = lumetra::win32::Win32DetachedProcess::start(path, args);
             return started;
         }});
    try {
        launcher.launch(program);
    } catch (...) {
        return 0;
    }
    return static_cast<int>(started);
}
