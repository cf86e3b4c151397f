#include "RegistryMachineIdSource.h"

#include <string>
#include <vector>
#include <windows.h>

namespace lumetra {

std::unique_ptr<MachineIdSource> MachineIdSource::create() {
    return std::make_unique<RegistryMachineIdSource>();
}

namespace {

std::string toUtf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

} // namespace

std::string RegistryMachineIdSource::read() const {
    const wchar_t* key = L"SOFTWARE\\Microsoft\\SQMClient";
    const wchar_t* name = L"MachineId";
    DWORD bytes = 0;
    LSTATUS status =
        RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (status != ERROR_SUCCESS) {
        throw Unavailable("The device id cannot be read from the registry");
    }
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status =
        RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (status != ERROR_SUCCESS) {
        throw Unavailable("The device id cannot be read from the registry");
    }
    return toUtf8(buffer.data());
}

} // namespace lumetra
