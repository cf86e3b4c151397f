#include "Win32NameLock.h"

#include <mutex>
#include <set>
#include <windows.h>

namespace lumetra::win32 {

namespace {

// A mutex lets the thread that owns it take it again: the names this process holds are
// refused here before the system is asked.
std::mutex heldNamesGuard;
std::set<std::wstring>& heldNames() {
    static std::set<std::wstring> names;
    return names;
}

} // namespace

Win32NameLock::~Win32NameLock() {
    release();
}

Win32NameLock::Result Win32NameLock::take(const std::wstring& name) {
    if (m_mutex || name.empty()) {
        return Result::Failed;
    }
    const std::lock_guard guard(heldNamesGuard);
    if (heldNames().contains(name)) {
        return Result::HeldByAnother;
    }
    // Local: the session's own namespace, out of reach of other sessions' users.
    const std::wstring objectName = L"Local\\" + name;
    ScopedHandle mutex(CreateMutexW(nullptr, FALSE, objectName.c_str()));
    if (!mutex) {
        return Result::Failed;
    }
    switch (WaitForSingleObject(mutex.get(), 0)) {
    case WAIT_OBJECT_0:
    // The last holder ended without letting go: its process is gone.
    case WAIT_ABANDONED:
        break;
    case WAIT_TIMEOUT:
        return Result::HeldByAnother;
    default:
        return Result::Failed;
    }
    heldNames().insert(name);
    m_mutex = std::move(mutex);
    m_name = name;
    return Result::Taken;
}

void Win32NameLock::release() {
    if (!m_mutex) {
        return;
    }
    ReleaseMutex(m_mutex.get());
    m_mutex.reset();
    const std::lock_guard guard(heldNamesGuard);
    heldNames().erase(m_name);
    m_name.clear();
}

} // namespace lumetra::win32
