#include "SystemPages.h"

#include <windows.h>

namespace lumetra {

char* SystemPages::take(std::size_t size) {
    return static_cast<char*>(
        VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void SystemPages::release(char* pages, std::size_t) {
    // Released whole by its address alone.
    VirtualFree(pages, 0, MEM_RELEASE);
}

} // namespace lumetra
