#pragma once

#include <cstddef>

namespace lumetra {

// Memory taken from the system and given back to it whole, never kept by the allocator for
// the life of the process.
class SystemPages final {
public:
    // `size` bytes of fresh pages; null when the system has none.
    static char* take(std::size_t size);
    // Pages from take, with the size they were taken with.
    static void release(char* pages, std::size_t size);
};

} // namespace lumetra
