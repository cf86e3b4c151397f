#include "RegistryMachineIdSource.h"

#include <string>
#include <vector>
#include <windows.h>

namespace lumetra {

std::unique_ptr<MachineIdSource> MachineIdSource::create() {
    return std::make_unique<RegistryMachineIdSource>();
}

namespace {

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

// Closes the key on every way out.
class KeyHandle final {
public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (m_key) {
            RegCloseKey(m_key);
        }
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

std::string RegistryMachineIdSource::read() const {
    KeyHandle key;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\SQMClient", 0,
                                KEY_QUERY_VALUE, key.out());
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (status != ERROR_SUCCESS) {
        throw Unavailable("The device id cannot be read from the registry");
    }
    DWORD type = 0;
    DWORD bytes = 0;
    status = RegQueryValueExW(key.get(), L"MachineId", nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        throw Unavailable("The device id cannot be read from the registry");
    }
    // The stored text need not end with a terminator: read it by its size.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    status = RegQueryValueExW(key.get(), L"MachineId", nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        throw Unavailable("The device id cannot be read from the registry");
    }
    std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return toUtf8(text);
}

} // namespace lumetra
