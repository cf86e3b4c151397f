#pragma once

#include <string>
#include <windows.h>

namespace lumetra::win32 {

// Launch at log-on through the per-user Run key: one text value, named after the program,
// holding the quoted full path of the executable. Tests point it at a key of their own.
class Win32RunKey final {
public:
    explicit Win32RunKey(
        HKEY root = HKEY_CURRENT_USER,
        std::wstring subKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    // Throws std::invalid_argument for an empty name, or a path that is empty, relative or
    // holds a quote (no Windows path can).
    void configure(std::wstring valueName, std::wstring executablePath);
    // Writes the value; writing it again is harmless. Throws Win32Error when the key cannot
    // be written.
    void enable() const;
    // Deletes the value of that name; one that is not there is no error. Throws Win32Error
    // when the key cannot be changed.
    void disable(const std::wstring& valueName) const;

    // The command the Run key holds for this executable: its path in double quotes, so that a
    // path with spaces starts this program and not a prefix of it.
    static std::wstring commandFor(const std::wstring& executablePath);

private:
    HKEY m_root;
    std::wstring m_subKey;
    std::wstring m_valueName;
    std::wstring m_executablePath;
};

} // namespace lumetra::win32
