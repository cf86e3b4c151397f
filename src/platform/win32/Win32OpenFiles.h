#pragma once

#include "Win32FileCalls.h"

#include <mutex>
#include <optional>
#include <vector>
#include <windows.h>

namespace lumetra::win32 {

// The files Win32FileCalls has open, by their numbers; a closed file's number is given again,
// lowest first, as POSIX descriptors are. The handles are used outside the lock: closing a
// number while another thread still uses it is the caller's error, as it is with descriptors.
class Win32OpenFiles final {
public:
    struct File {
        HANDLE handle = nullptr; // none: a free number
        bool directory = false;
        bool readable = false;
        bool writable = false;
        std::optional<Win32FileCalls::Lock> held; // never Release
    };

    static Win32OpenFiles& instance();

    int add(const File& file);
    std::optional<File> find(int fd);
    // Takes the file out; its number is free from then on.
    std::optional<File> take(int fd);
    // Notes the lock of `fd`, as long as it is still the file of `handle`.
    void setHeld(int fd, HANDLE handle, std::optional<Win32FileCalls::Lock> held);

private:
    Win32OpenFiles() = default;
    bool holds(int fd) const;

    std::mutex m_mutex;
    std::vector<File> m_files;
};

} // namespace lumetra::win32
