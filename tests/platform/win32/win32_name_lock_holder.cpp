// Plays a running agent that holds its name: takes the name given as the first argument, sets
// the event named by the second once it holds it, and keeps it until the event named by the
// third is set (or 30 s pass). Exits 0 after letting go, 3 when another holds the name, 4 when
// the name is refused, 5 without the three arguments.
#include "Win32NameLock.h"

#include <windows.h>
// The headers below build on windows.h.
#include <shellapi.h>

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 4) {
        return 5;
    }
    const std::wstring name = arguments[1];
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[2]);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, arguments[3]);
    LocalFree(arguments);
    if (ready == nullptr || release == nullptr) {
        return 5;
    }
    lumetra::win32::Win32NameLock lock;
    switch (lock.take(name)) {
    case lumetra::win32::Win32NameLock::Result::Taken:
        break;
    case lumetra::win32::Win32NameLock::Result::HeldByAnother:
        return 3;
    case lumetra::win32::Win32NameLock::Result::Failed:
        return 4;
    }
    SetEvent(ready);
    WaitForSingleObject(release, 30000);
    lock.release();
    CloseHandle(ready);
    CloseHandle(release);
    return 0;
}
