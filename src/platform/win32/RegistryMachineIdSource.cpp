#include "RegistryMachineIdSource.h"

#include "ScopedHandles.h"
#include "WideText.h"
#include "Win32Error.h"

#include <vector>

namespace lumetra {

std::unique_ptr<MachineIdSource> MachineIdSource::create() {
    return std::make_unique<RegistryMachineIdSource>();
}

namespace {

[[noreturn]] void unreadable(LONG status) {
    throw MachineIdSource::Unavailable("The device id cannot be read from the registry: " +
                                       win32::Win32Error::describe(static_cast<DWORD>(status)));
}

} // namespace

RegistryMachineIdSource::RegistryMachineIdSource(HKEY root, std::wstring subKey)
    : m_root(root)
    , m_subKey(std::move(subKey)) {}

std::string RegistryMachineIdSource::read() const {
    win32::ScopedRegistryKey key;
    LONG status = RegOpenKeyExW(m_root, m_subKey.c_str(), 0, KEY_QUERY_VALUE, key.receive());
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (status != ERROR_SUCCESS) {
        unreadable(status);
    }
    DWORD type = 0;
    DWORD bytes = 0;
    status = RegQueryValueExW(key.get(), L"MachineId", nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (status != ERROR_SUCCESS) {
        unreadable(status);
    }
    if (type != REG_SZ) {
        unreadable(ERROR_INVALID_DATA);
    }
    // The stored text need not end with a terminator: read it by its size.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    status = RegQueryValueExW(key.get(), L"MachineId", nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status != ERROR_SUCCESS) {
        unreadable(status);
    }
    if (type != REG_SZ) {
        unreadable(ERROR_INVALID_DATA);
    }
    std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return win32::WideText::toUtf8(text);
}

} // namespace lumetra
