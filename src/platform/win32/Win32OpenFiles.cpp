#include "Win32OpenFiles.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace lumetra::win32 {

Win32OpenFiles& Win32OpenFiles::instance() {
    static Win32OpenFiles files;
    return files;
}

int Win32OpenFiles::add(const File& file) {
    const std::lock_guard lock(m_mutex);
    const auto free = std::find_if(m_files.begin(), m_files.end(),
                                   [](const File& slot) { return slot.handle == nullptr; });
    if (free != m_files.end()) {
        *free = file;
        return static_cast<int>(free - m_files.begin());
    }
    m_files.push_back(file);
    return static_cast<int>(m_files.size() - 1);
}

std::optional<Win32OpenFiles::File> Win32OpenFiles::find(int fd) {
    const std::lock_guard lock(m_mutex);
    if (!holds(fd)) {
        return std::nullopt;
    }
    return m_files[static_cast<std::size_t>(fd)];
}

std::optional<Win32OpenFiles::File> Win32OpenFiles::take(int fd) {
    const std::lock_guard lock(m_mutex);
    if (!holds(fd)) {
        return std::nullopt;
    }
    return std::exchange(m_files[static_cast<std::size_t>(fd)], File{});
}

void Win32OpenFiles::setHeld(int fd, HANDLE handle, std::optional<Win32FileCalls::Lock> held) {
    const std::lock_guard lock(m_mutex);
    if (holds(fd) && m_files[static_cast<std::size_t>(fd)].handle == handle) {
        m_files[static_cast<std::size_t>(fd)].held = held;
    }
}

bool Win32OpenFiles::holds(int fd) const {
    return fd >= 0 && static_cast<std::size_t>(fd) < m_files.size() &&
           m_files[static_cast<std::size_t>(fd)].handle != nullptr;
}

} // namespace lumetra::win32
