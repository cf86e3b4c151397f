// Stands in for the agent in the installer's tests, packed as lumetra-agent.exe. Every start
// appends a line to the file named by LUMETRA_STANDIN_LOG: "start" and its arguments, then
// what it did.
//   (no arguments)       records the start and exits, as an agent the installer starts
//   --stay               runs until another start asks it to close (--quit), like the agent
//   --stay --stubborn    runs and ignores being asked, like a hung agent (60 s at most)
//   --quit               asks a staying stand-in to close and waits for it to leave, as the
//                        agent's --quit does: 0 when none is left running, 1 after 5 s
#include <string>
#include <windows.h>
// The headers below build on windows.h.
#include <shellapi.h>

namespace {

constexpr wchar_t kQuitEvent[] = L"Local\\lumetra-standin-quit";
constexpr wchar_t kRunningMutex[] = L"Local\\lumetra-standin-running";

void record(const std::wstring& line) {
    wchar_t path[1024] = {};
    const DWORD length = GetEnvironmentVariableW(L"LUMETRA_STANDIN_LOG", path, 1024);
    if (length == 0 || length >= 1024) {
        return;
    }
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    std::string bytes;
    for (const wchar_t c : line + L"\n") {
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    }
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

int stay(bool stubborn) {
    HANDLE running = CreateMutexW(nullptr, TRUE, kRunningMutex);
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, kQuitEvent);
    record(L"running");
    if (stubborn) {
        Sleep(60000);
        return 0;
    }
    const DWORD waited = WaitForSingleObject(quit, 60000);
    record(waited == WAIT_OBJECT_0 ? L"closed" : L"gave up waiting");
    ReleaseMutex(running);
    return 0;
}

int quit() {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kQuitEvent);
    HANDLE running = OpenMutexW(SYNCHRONIZE, FALSE, kRunningMutex);
    if (event == nullptr || running == nullptr) {
        record(L"quit: none running");
        return 0;
    }
    SetEvent(event);
    const DWORD waited = WaitForSingleObject(running, 5000);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        ReleaseMutex(running);
        record(L"quit: closed");
        return 0;
    }
    record(L"quit: timed out");
    return 1;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring line = L"start";
    bool stays = false;
    bool stubborn = false;
    bool quits = false;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        const std::wstring argument = arguments[i];
        line += L" " + argument;
        stays = stays || argument == L"--stay";
        stubborn = stubborn || argument == L"--stubborn";
        quits = quits || argument == L"--quit";
    }
    LocalFree(arguments);
    record(line);
    if (quits) {
        return quit();
    }
    return stays ? stay(stubborn) : 0;
}
