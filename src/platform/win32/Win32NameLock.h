#pragma once

#include "ScopedHandles.h"

#include <string>

namespace lumetra::win32 {

// Keeps a name to one holder at a time: a mutex of this session owned by the holder, so the
// system lets go of it when the holder's process ends, however it ends. Within one process a
// name is refused to a second holder too, whichever thread asks.
class Win32NameLock final {
public:
    enum class Result { Taken, HeldByAnother, Failed };

    Win32NameLock() = default;
    ~Win32NameLock();
    Win32NameLock(const Win32NameLock&) = delete;
    Win32NameLock& operator=(const Win32NameLock&) = delete;
    Win32NameLock(Win32NameLock&&) = delete;
    Win32NameLock& operator=(Win32NameLock&&) = delete;

    // Takes `name` (any text without a backslash) unless someone holds it. Failed when this
    // lock already holds a name, or when the system refuses the name, as it does for a mutex
    // another user made.
    Result take(const std::wstring& name);
    bool isHeld() const { return static_cast<bool>(m_mutex); }
    // Must run on the thread that took the name; the destructor does it too.
    void release();

private:
    ScopedHandle m_mutex;
    std::wstring m_name;
};

} // namespace lumetra::win32
