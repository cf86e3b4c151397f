#include "SystemPages.h"

#include <sys/mman.h>

namespace lumetra {

char* SystemPages::take(std::size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

void SystemPages::release(char* pages, std::size_t size) {
    ::munmap(pages, size);
}

} // namespace lumetra
