// Stands in for an installer or a browser: writes the arguments it received, as Windows split
// its command line, to the file named by LUMETRA_RECORD_FILE (each one in UTF-16 followed by a
// zero), then stays until the event named by LUMETRA_RECORD_HOLD is set, if one is named.
#include <string>
#include <windows.h>
// The headers below build on windows.h.
#include <shellapi.h>

namespace {

std::wstring environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

bool record(const std::wstring& target) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return false;
    }
    std::wstring content;
    for (int i = 1; i < count; ++i) {
        content += arguments[i];
        content += L'\0';
    }
    LocalFree(arguments);
    // Written aside and renamed, so a reader never sees half a record.
    const std::wstring partial = target + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const auto bytes = static_cast<DWORD>(content.size() * sizeof(wchar_t));
    const bool ok = WriteFile(file, content.data(), bytes, &written, nullptr) && written == bytes;
    CloseHandle(file);
    return ok && MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

int main() {
    const std::wstring target = environment(L"LUMETRA_RECORD_FILE");
    if (target.empty() || !record(target)) {
        return 2;
    }
    const std::wstring hold = environment(L"LUMETRA_RECORD_HOLD");
    if (!hold.empty()) {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, hold.c_str());
        if (event == nullptr) {
            return 3;
        }
        const DWORD waited = WaitForSingleObject(event, 30000);
        CloseHandle(event);
        return waited == WAIT_OBJECT_0 ? 0 : 4;
    }
    return 0;
}
