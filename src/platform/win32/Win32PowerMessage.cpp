#include "Win32PowerMessage.h"

#include <windows.h>

namespace lumetra {

bool isSuspendAnnouncement(unsigned int message, std::uintptr_t wParam) {
    return message == WM_POWERBROADCAST && wParam == PBT_APMSUSPEND;
}

bool isResumeAnnouncement(unsigned int message, std::uintptr_t wParam) {
    return message == WM_POWERBROADCAST &&
           (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND);
}

} // namespace lumetra
