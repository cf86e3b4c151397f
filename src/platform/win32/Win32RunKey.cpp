#include "Win32RunKey.h"

#include "ScopedHandles.h"
#include "Win32Error.h"

#include <stdexcept>

namespace lumetra::win32 {

namespace {

bool isAbsolute(const std::wstring& path) {
    const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return drive || unc;
}

} // namespace

Win32RunKey::Win32RunKey(HKEY root, std::wstring subKey)
    : m_root(root)
    , m_subKey(std::move(subKey)) {}

void Win32RunKey::configure(std::wstring valueName, std::wstring executablePath) {
    if (valueName.empty()) {
        throw std::invalid_argument("a launch-at-log-on entry needs a name");
    }
    if (!isAbsolute(executablePath) || executablePath.find(L'"') != std::wstring::npos) {
        throw std::invalid_argument("a launch-at-log-on entry needs the executable's full path");
    }
    m_valueName = std::move(valueName);
    m_executablePath = std::move(executablePath);
}

std::wstring Win32RunKey::commandFor(const std::wstring& executablePath) {
    return L"\"" + executablePath + L"\"";
}

void Win32RunKey::enable() const {
    if (m_valueName.empty()) {
        throw std::logic_error("the launch-at-log-on entry is not configured");
    }
    ScopedRegistryKey key;
    LONG status = RegCreateKeyExW(m_root, m_subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, key.receive(), nullptr);
    if (status != ERROR_SUCCESS) {
        throw Win32Error("Cannot open the Run key", static_cast<std::uint32_t>(status));
    }
    const std::wstring command = commandFor(m_executablePath);
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key.get(), m_valueName.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(command.c_str()), bytes);
    if (status != ERROR_SUCCESS) {
        throw Win32Error("Cannot write the Run value", static_cast<std::uint32_t>(status));
    }
}

void Win32RunKey::disable(const std::wstring& valueName) const {
    if (valueName.empty()) {
        throw std::invalid_argument("a launch-at-log-on entry needs a name");
    }
    ScopedRegistryKey key;
    LONG status = RegOpenKeyExW(m_root, m_subKey.c_str(), 0, KEY_SET_VALUE, key.receive());
    if (status == ERROR_FILE_NOT_FOUND) {
        return;
    }
    if (status != ERROR_SUCCESS) {
        throw Win32Error("Cannot open the Run key", static_cast<std::uint32_t>(status));
    }
    status = RegDeleteValueW(key.get(), valueName.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        throw Win32Error("Cannot delete the Run value", static_cast<std::uint32_t>(status));
    }
}

} // namespace lumetra::win32
