#pragma once

#include <cstdint>

namespace lumetra {

// Whether a window message announces that the machine is about to sleep (WM_POWERBROADCAST
// with PBT_APMSUSPEND); resume and battery notices are not.
bool isSuspendAnnouncement(unsigned int message, std::uintptr_t wParam);
// Whether it announces the machine is awake again (either resume notice).
bool isResumeAnnouncement(unsigned int message, std::uintptr_t wParam);

} // namespace lumetra
